// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte counts and durations as the short texts the gauges show.
#include <QChar>
#include <QString>
#include <QtGlobal>

// The size text with an explicit decimal separator.
QString ConvertTailleSep(qint64 bytes, QChar decimalSeparator);

// The duration text; all hours are shown, so a day or more reads "25 h  ".
QString ConvertHeureText(qint64 seconds);

// The size text with the user's decimal separator: what ConvertTaille shows.
QString ConvertTailleLocal(qint64 bytes);
