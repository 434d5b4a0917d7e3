// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local files of a drop: text/uri-list from the file manager.
#include <QByteArray>
#include <QStringList>

class QMimeData;

// Local file paths of a text/uri-list (RFC 2483): one URI a line, '#'
// lines are comments; anything that is not a local file is left out.
QStringList LocalFilesFromUriList(const QByteArray& uriList);
QStringList LocalFilesOfDrop(const QMimeData* mime);
