// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading small text files that the user may have replaced by anything.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The first maxBytes bytes of path when it is a regular file; nothing when
// it is missing, unreadable or not a regular file. A FIFO or a device in
// the file's place never blocks the caller.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes);

} // namespace platform
