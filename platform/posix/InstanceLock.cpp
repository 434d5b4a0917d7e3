// SPDX-License-Identifier: GPL-3.0-or-later
// Single-instance guard: an flock on a file in a per-user folder. The
// kernel drops the lock when the process ends, however it ends.
#include "platform/posix/InstanceLock.h"

#include "platform/DataPaths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A folder of ours: made with mode 0700 when missing, refused when it is a
// link or someone else's, since either could redirect or steal the lock.
bool ownFolder(const QString& folder)
{
    const uid_t uid = ::getuid();
    const QByteArray p = QFile::encodeName(folder);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    return (st.st_mode & 0077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

// $XDG_RUNTIME_DIR; else a folder of ours under the temporary folder; when
// another user took that name first, one in our own cache folder, where no
// one else can make it (the host in the file name, for a home shared by
// several machines). Empty when no folder can be trusted.
QString lockFolder(DataPaths& paths, bool* perHost)
{
    *perHost = false;
    const QString runtime = paths.UserRuntimeFolder();
    if (!runtime.isEmpty())
        return runtime;

    const QString temp = QDir::tempPath() + QStringLiteral("/dorvane-%1").arg(::getuid());
    if (ownFolder(temp))
        return temp;

    const QString cache = paths.UserCacheBase();
    const QByteArray c = QFile::encodeName(cache);
    ::mkdir(c.constData(), 0700);
    struct stat st;
    if (::lstat(c.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    const QString folder = cache + QLatin1String("/dorvane");
    if (!ownFolder(folder))
        return {};
    *perHost = true;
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

InstanceLocks::InstanceLocks(DataPaths& paths) : paths_(paths) {}

InstanceLocks::~InstanceLocks()
{
    ReleaseAll();
}

bool InstanceLocks::Acquire(const QString& name)
{
    QHash<QString, int>& held = held_;
    if (held.contains(name))
        return true;

    bool perHost = false;
    const QString folder = lockFolder(paths_, &perHost);
    if (folder.isEmpty())
        return true;    // no guard rather than no program
    QString file = lockFileName(name);
    if (perHost)
        file.prepend(QSysInfo::machineHostName().replace(u'/', u'_') + u'-');
    const QByteArray path = QFile::encodeName(folder + u'/' + file);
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
    held.insert(name, fd);      // kept open until released or the process ends
    return true;
}

void InstanceLocks::ReleaseAll()
{
    // Explicitly: a thread stuck in the kernel (a share that stopped
    // answering) keeps the process's files open after exit, lock included.
    QHash<QString, int>& held = held_;
    for (int fd : std::as_const(held)) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    held.clear();
}

} // namespace platform
