// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Files.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return std::nullopt;
    // Opened without waiting, so that a FIFO without a writer cannot hold
    // the open; the type is checked on what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Only what is there: reading the cap at once would reserve all of it.
    const qint64 size = st.st_size > 0 ? qMin<qint64>(st.st_size, maxBytes) : maxBytes;
    QByteArray data = f.read(size);
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace platform
