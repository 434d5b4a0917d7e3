// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory and power status read under a root folder (fixture trees in tests).
#include "platform/System.h"

#include <QByteArray>
#include <QString>

namespace platform {

class LinuxSystemInfo : public SystemInfo {
public:
    explicit LinuxSystemInfo(QString root = QStringLiteral("/"));
    bool GlobalMemoryStatusEx(MEMORYSTATUSEX* status) override;
    bool GetSystemPowerStatus(SYSTEM_POWER_STATUS* status) override;
    void ReleaseFreeHeap() override;

private:
    QString path(const QString& rel) const;
    QString root_;
    QByteArray meminfo_;   // encoded once: a read allocates nothing
};

} // namespace platform
