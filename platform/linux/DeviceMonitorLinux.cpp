// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DeviceMonitorLinux.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

// The kernel reports a change of the table once per poll that sees it; a
// poll of our own takes in what came while the notifier was off. Nothing
// is read: the reader of the drives reads the table itself.
void takeMountEvent(int fd)
{
    pollfd p{fd, POLLPRI, 0};
    while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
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
        takeMountEvent(mountFd_);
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

void LinuxDeviceMonitor::hold()
{
    holding_ = true;
    if (mountNotifier_)
        mountNotifier_->setEnabled(false);
    if (ueventNotifier_)
        ueventNotifier_->setEnabled(false);
}

void LinuxDeviceMonitor::Resume()
{
    if (!holding_)
        return;
    holding_ = false;
    if (mountNotifier_) {
        takeMountEvent(mountFd_);
        mountNotifier_->setEnabled(true);
    }
    if (ueventNotifier_) {
        // Uevents that piled up while held: a media event among them is a
        // change the consumer has yet to see.
        const bool relevant = drainUevents();
        ueventNotifier_->setEnabled(true);
        if (relevant) {
            hold();
            emit deviceChanged();
        }
    }
}

void LinuxDeviceMonitor::mountsChanged()
{
    hold();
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

bool LinuxDeviceMonitor::drainUevents()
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
            // EAGAIN: drained. ENOBUFS: some were lost, one of them may have
            // been a disk; the consumer looks and finds out.
            if (errno == ENOBUFS) {
                relevant = true;
                continue;
            }
            break;
        }
        if (from.nl_pid != 0)
            continue;   // only the kernel speaks on this group
        if (isMediaEvent(QByteArray(buf, n)))
            relevant = true;
    }
    return relevant;
}

void LinuxDeviceMonitor::ueventsReady()
{
    // Other devices (bdi, network, input) wake us but change no drive.
    if (drainUevents()) {
        hold();
        emit deviceChanged();
    }
}

} // namespace platform
