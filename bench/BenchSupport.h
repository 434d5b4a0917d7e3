// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bench binaries share: a headless start, private settings and
// runtime folders, tmpfs drives in a private mount namespace, and the run of
// Google Benchmark.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace bench {

// An explicit QT_QPA_PLATFORM is kept, so the passes can also be timed on a
// real display.
inline void HeadlessByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Nothing a pass saves may land in the user's settings.
inline void UsePrivateFolders(const QString& root)
{
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
}

inline bool WriteFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
    return n == ssize_t(std::strlen(text));
}

// base/drive0 .. drive<count-1>, tmpfs of sizeMb(i) MB each, in a mount
// namespace of the process's own. Call before any thread exists: a namespace
// applies to the calling thread, and the query workers must see the same
// mounts. On failure, *why says what was refused.
template <typename SizeMb>
bool MakeTmpfsDrives(const QString& base, int count, SizeMb sizeMb, QString* why)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *why = QStringLiteral("no private mount namespace here");
            return false;
        }
        char map[64];
        std::snprintf(map, sizeof map, "0 %u 1", unsigned(uid));
        WriteFile("/proc/self/setgroups", "deny");
        if (!WriteFile("/proc/self/uid_map", map))
            return false;
        std::snprintf(map, sizeof map, "0 %u 1", unsigned(gid));
        WriteFile("/proc/self/gid_map", map);
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("cannot make the mounts private");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QString dir = base + QStringLiteral("/drive%1").arg(i);
        QDir().mkpath(dir);
        const QByteArray opts = QByteArray("size=") + QByteArray::number(sizeMb(i)) + "m";
        if (mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, opts.constData()) != 0) {
            *why = QStringLiteral("tmpfs mount refused");
            return false;
        }
    }
    return true;
}

// Unmounted so the temporary folder can go; the namespace goes with the process.
inline void UnmountDrives(const QString& base, int count)
{
    for (int i = 0; i < count; ++i)
        umount2(QFile::encodeName(base + QStringLiteral("/drive%1").arg(i)).constData(), MNT_DETACH);
}

inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
