// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals when drives come and go (mount table changes, media changes).
#include <QObject>

namespace platform {

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // After a signal, further changes are held, so a storm of them costs
    // one signal; the consumer resumes once it is about to look at the
    // drives, and what came in between is in what it reads.
    virtual void Resume() {}
signals:
    void deviceChanged();
};

// Makes the monitors: one per window that follows the drives.
class DeviceMonitors {
public:
    virtual ~DeviceMonitors() = default;
    // A new monitor, owned by parent.
    virtual DeviceMonitor* Create(QObject* parent) = 0;
};

DeviceMonitors& deviceMonitors();
void setDeviceMonitors(DeviceMonitors* fake);   // nullptr restores the system's

} // namespace platform
