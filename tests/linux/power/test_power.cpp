// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SystemInfoLinux.h"

#include <QtTest>

using namespace platform;

namespace {

// Runs LinuxSystemInfo against small recorded directory trees and checks that it fills the
// Windows-style power and memory structures with the expected values. Each data function lists a
// tree name with its expected fields, and the test of the same name builds a fresh object on that
// tree for every row. Two further tests cover an unreadable tree and the real machine.
QString fixtureRoot(const QString& name)
{
    // DORVANE_SOURCE_DIR must hold the source root; unset, it reads as empty and the path starts
    // at /tests.
    return QString::fromLocal8Bit(qgetenv("DORVANE_SOURCE_DIR")) + "/tests/linux/power/fixtures/" + name;
}

} // namespace

class TestPower : public QObject {
    Q_OBJECT

private slots:
    void powerStatus_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("acLine");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("percent");
        QTest::addColumn<quint32>("lifeTime");
        QTest::addColumn<quint32>("fullLifeTime");
        // All bits set is how the Windows structure marks a lifetime as unknown.
        const quint32 unknown = 0xFFFFFFFFu;
        // a peripheral's battery (scope Device) is not the system's
        QTest::newRow("desktop, mouse battery") << "desktop" << 1 << 128 << 255 << unknown << unknown;
        QTest::newRow("no power supply folder") << "no-such-tree" << 1 << 128 << 255 << unknown << unknown;
        QTest::newRow("battery bay empty") << "empty-bay" << 1 << 128 << 255 << unknown << unknown;
        QTest::newRow("on mains, charging 40 %") << "charging40" << 1 << 8 << 40 << unknown << unknown;
        // The full lifetime is the remaining one scaled by the charge: 5400 s at 50 % gives 10800
        // s, as 360 s at 3 % gives 12000 s below.
        QTest::newRow("on battery 50 %, energy/power") << "battery50" << 0 << 0 << 50 << 5400u << 10800u;
        QTest::newRow("critical 3 %, charge/current") << "critical3" << 0 << 4 << 3 << 360u << 12000u;
        QTest::newRow("two batteries as one") << "two" << 0 << 0 << 50 << 7200u << 14400u;
        QTest::newRow("unknown status") << "unknown" << 0 << 255 << 80 << unknown << unknown;
        QTest::newRow("full, on USB-C power") << "usbc-full" << 1 << 1 << 100 << unknown << unknown;
        // Flags combine: 8 is charging and 2 is low, so 20 % while charging gives 10.
        QTest::newRow("charging, no mains listed") << "nomains-charging" << 1 << (8 | 2) << 20 << unknown << unknown;
    }

    void powerStatus()
    {
        QFETCH(QString, tree);
        QFETCH(int, acLine);
        QFETCH(int, flags);
        QFETCH(int, percent);
        QFETCH(quint32, lifeTime);
        QFETCH(quint32, fullLifeTime);
        LinuxSystemInfo info(fixtureRoot(tree));
        SYSTEM_POWER_STATUS s;
        s.BatteryLifeTime = 1;   // every field is written, whatever it held
        QVERIFY(info.GetSystemPowerStatus(&s));
        // The casts match the int columns, since QCOMPARE needs both sides to be of one type.
        QCOMPARE(int(s.ACLineStatus), acLine);
        QCOMPARE(int(s.BatteryFlag), flags);
        QCOMPARE(int(s.BatteryLifePercent), percent);
        QCOMPARE(s.BatteryLifeTime, lifeTime);
        QCOMPARE(s.BatteryFullLifeTime, fullLifeTime);
    }

    void memoryStatus_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<quint32>("load");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("avail");
        // Load is the used share in whole percent: (2097152 - 878907) / 2097152 is 58.09 %, so 58.
        // The ull suffix matters, as 2097152 * 1024 is one more than a 32-bit int holds.
        QTest::newRow("MemAvailable") << "meminfo" << 58u << 2097152ull * 1024 << 878907ull * 1024;
        // older kernels: free memory plus what the caches give back
        QTest::newRow("no MemAvailable") << "meminfo-old" << 50u << 1000000ull * 1024 << 500000ull * 1024;
    }

    void memoryStatus()
    {
        QFETCH(QString, tree);
        QFETCH(quint32, load);
        QFETCH(quint64, total);
        QFETCH(quint64, avail);
        LinuxSystemInfo info(fixtureRoot(tree));
        MEMORYSTATUSEX m;
        QVERIFY(info.GlobalMemoryStatusEx(&m));
        QCOMPARE(m.dwMemoryLoad, load);
        QCOMPARE(m.ullTotalPhys, total);
        QCOMPARE(m.ullAvailPhys, avail);
        QVERIFY(m.ullTotalPageFile >= m.ullTotalPhys);
    }

    void memoryUnreadable()
    {
        LinuxSystemInfo info(fixtureRoot("no-such-tree"));
        MEMORYSTATUSEX m;
        // A marker value, to show that a failed call leaves the load untouched.
        m.dwMemoryLoad = 7;
        QVERIFY(!info.GlobalMemoryStatusEx(&m));
        QCOMPARE(m.dwMemoryLoad, 7u);
    }

    // Real values vary by machine, so only ranges and relations are checked.
    void thisMachine()
    {
        MEMORYSTATUSEX m;
        QVERIFY(systemInfo().GlobalMemoryStatusEx(&m));
        QVERIFY(m.ullTotalPhys > 0 && m.ullAvailPhys <= m.ullTotalPhys && m.dwMemoryLoad <= 100);
        SYSTEM_POWER_STATUS s;
        QVERIFY(systemInfo().GetSystemPowerStatus(&s));
        // Rules out 255, the unknown mains state.
        QVERIFY(s.ACLineStatus <= 1);
    }
};

// Needs no display, as only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestPower)
#include "test_power.moc"
