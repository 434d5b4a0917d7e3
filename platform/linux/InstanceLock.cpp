// Single-instance guard: an flock on a file in a per-user folder. The
// kernel drops the lock when the process ends, however it ends.
#include "platform/Desktop.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// $XDG_RUNTIME_DIR, else a folder of our own under the temporary folder.
// Empty when no folder can be trusted.
QString lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;

    const uid_t uid = ::getuid();
    const QString folder = QDir::tempPath() + QStringLiteral("/dorvane-%1").arg(uid);
    const QByteArray p = QFile::encodeName(folder);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    // Someone else's folder or a symlink planted there could redirect or
    // steal the lock.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(p.constData(), 0700) != 0)
        return {};
    return folder;
}

QString lockFileName(const QString& name)
{
    QString n = name;
    n.replace(u'/', u'_');
    if (n.startsWith(u'.'))
        n.prepend(u'_');
    return n + QLatin1String(".lock");
}

} // namespace

bool AcquireSingleInstance(const QString& name)
{
    static QHash<QString, int> held;
    if (held.contains(name))
        return true;

    const QString folder = lockFolder();
    if (folder.isEmpty())
        return true;    // no guard rather than no program
    const QByteArray path = QFile::encodeName(folder + u'/' + lockFileName(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return !busy;
    }
    held.insert(name, fd);      // kept open for the life of the process
    return true;
}

} // namespace platform
