// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DeviceMonitorLinux.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr unsigned kKernelUeventGroup = 1;

int openMountTable()
{
    return ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

// The kernel flags a change until the file is read again from the start.
void drainMountTable(int fd)
{
    char buf[4096];
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

int openUeventSocket()
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = kKernelUeventGroup;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

LinuxDeviceMonitor::LinuxDeviceMonitor(QObject* parent) : DeviceMonitor(parent)
{
    mountFd_ = openMountTable();
    if (mountFd_ >= 0) {
        drainMountTable(mountFd_);
        mountNotifier_ = new QSocketNotifier(mountFd_, QSocketNotifier::Exception, this);
        connect(mountNotifier_, &QSocketNotifier::activated, this, &LinuxDeviceMonitor::mountsChanged);
    }
    ueventFd_ = openUeventSocket();
    if (ueventFd_ >= 0) {
        ueventNotifier_ = new QSocketNotifier(ueventFd_, QSocketNotifier::Read, this);
        connect(ueventNotifier_, &QSocketNotifier::activated, this, &LinuxDeviceMonitor::ueventsReady);
    }
}

LinuxDeviceMonitor::~LinuxDeviceMonitor()
{
    delete mountNotifier_;
    delete ueventNotifier_;
    if (mountFd_ >= 0)
        ::close(mountFd_);
    if (ueventFd_ >= 0)
        ::close(ueventFd_);
}

void LinuxDeviceMonitor::mountsChanged()
{
    drainMountTable(mountFd_);
    emit deviceChanged();
}

bool LinuxDeviceMonitor::isMediaEvent(const QByteArray& message)
{
    const QList<QByteArray> fields = message.split('\0');
    if (fields.isEmpty())
        return false;
    // Messages from udevd on other groups start with "libudev"; the
    // kernel's start with "ACTION@devpath".
    const QByteArray& head = fields.first();
    const qsizetype at = head.indexOf('@');
    if (at <= 0)
        return false;
    const QByteArray action = head.left(at);
    if (action != "add" && action != "remove" && action != "change" && action != "move")
        return false;
    return fields.contains(QByteArrayLiteral("SUBSYSTEM=block"));
}

void LinuxDeviceMonitor::ueventsReady()
{
    // Bursts (a disk and its partitions) make one signal.
    bool relevant = false;
    char buf[8192];
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(ueventFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;   // EAGAIN: drained; ENOBUFS: overrun, treat as a change
        }
        if (from.nl_pid != 0)
            continue;   // only the kernel speaks on this group
        if (isMediaEvent(QByteArray(buf, n)))
            relevant = true;
    }
    if (errno == ENOBUFS)
        relevant = true;
    if (relevant)
        emit deviceChanged();
}

} // namespace platform
