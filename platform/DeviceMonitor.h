// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals when drives come and go (mount table changes, media changes).
#include <QObject>

namespace platform {

class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void deviceChanged();
};

// The system's monitor; owned by parent.
DeviceMonitor* CreateDeviceMonitor(QObject* parent);

} // namespace platform
