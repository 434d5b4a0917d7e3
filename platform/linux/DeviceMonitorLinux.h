// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device changes on Linux: the mount table (poll on /proc/self/mountinfo)
// and block-device uevents from the kernel (a NETLINK_KOBJECT_UEVENT socket
// on the kernel group, so no udev daemon is needed).
#include "platform/DeviceMonitor.h"

#include <QByteArray>

class QSocketNotifier;

namespace platform {

class LinuxDeviceMonitor : public DeviceMonitor {
    Q_OBJECT
public:
    explicit LinuxDeviceMonitor(QObject* parent = nullptr);
    ~LinuxDeviceMonitor() override;

    bool watchesMounts() const { return mountFd_ >= 0; }
    bool watchesUevents() const { return ueventFd_ >= 0; }
    bool holding() const { return holding_; }

    void Resume() override;

    // True for a kernel uevent (NUL-separated "ACTION@path" then KEY=value)
    // that adds, removes or changes a disk, a partition or its medium.
    static bool isMediaEvent(const QByteArray& message);

private:
    void mountsChanged();
    void ueventsReady();
    bool drainUevents();   // true when a media event or an overrun was among them
    void hold();

    int mountFd_ = -1;
    int ueventFd_ = -1;
    bool holding_ = false;
    QSocketNotifier* mountNotifier_ = nullptr;
    QSocketNotifier* ueventNotifier_ = nullptr;
};

} // namespace platform
