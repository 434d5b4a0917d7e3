// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Memory and power status, with the meanings of the documented records.
#include <QtGlobal>

namespace platform {

struct MEMORYSTATUSEX {
    quint32 dwLength = 64;
    quint32 dwMemoryLoad = 0;       // percent of physical memory in use
    quint64 ullTotalPhys = 0;
    quint64 ullAvailPhys = 0;
    quint64 ullTotalPageFile = 0;
    quint64 ullAvailPageFile = 0;
    quint64 ullTotalVirtual = 0;
    quint64 ullAvailVirtual = 0;
    quint64 ullAvailExtendedVirtual = 0;
};

struct SYSTEM_POWER_STATUS {
    quint8 ACLineStatus = 255;      // 0 offline, 1 online, 255 unknown
    quint8 BatteryFlag = 255;       // 1 high, 2 low, 4 critical, 8 charging, 128 none, 255 unknown
    quint8 BatteryLifePercent = 255;// 0..100, 255 unknown
    quint8 SystemStatusFlag = 0;
    quint32 BatteryLifeTime = 0xFFFFFFFFu;      // seconds left, all bits set when unknown
    quint32 BatteryFullLifeTime = 0xFFFFFFFFu;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual bool GlobalMemoryStatusEx(MEMORYSTATUSEX* status) = 0;
    virtual bool GetSystemPowerStatus(SYSTEM_POWER_STATUS* status) = 0;
    // Gives the pages of freed heap memory back to the system, after a burst
    // of temporaries (start-up, a rebuild of the gauge set). A port may do
    // nothing.
    virtual void ReleaseFreeHeap() {}
};

SystemInfo& systemInfo();
void setSystemInfo(SystemInfo* fake);   // nullptr restores the system's

} // namespace platform
