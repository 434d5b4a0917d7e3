// SPDX-License-Identifier: GPL-3.0-or-later
// The gauge-kind table: each kind is found again from what a gauge carries,
// and the drive types build the kinds the window has always shown.
#include "measure/DisplayBits.h"
#include "measure/GaugeKinds.h"
#include "platform/Drives.h"

#include <QtTest>

class TestKinds : public QObject {
    Q_OBJECT

private slots:
    void everyKindFoundFromItsGauge()
    {
        // Two rows that a gauge could not tell apart would take each other's
        // updater and warning.
        for (const measure::GaugeKind& k : measure::GaugeKinds()) {
            const char code = k.IsDrive ? 'E' : k.Code;
            QCOMPARE(&measure::KindOf(code, k.IconIndex), &k);
            QVERIFY2(k.Update, k.Name);
            QVERIFY2(k.ShowBit != 0, k.Name);
            QVERIFY2(k.Warning != measure::GaugeKind::TextWarning || k.WarningText, k.Name);
        }
    }

    void driveTypes_data()
    {
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<int>("icon");        // -1: no gauge
        QTest::addColumn<quint32>("bit");
        QTest::addColumn<bool>("warns");
        QTest::newRow("removable") << unsigned(platform::DRIVE_REMOVABLE) << 1 << quint32(ShowFloppy) << true;
        QTest::newRow("fixed") << unsigned(platform::DRIVE_FIXED) << 2 << quint32(ShowHardDisk) << true;
        QTest::newRow("network") << unsigned(platform::DRIVE_REMOTE) << 3 << quint32(ShowNetwork) << true;
        QTest::newRow("cd/dvd") << unsigned(platform::DRIVE_CDROM) << 4 << quint32(ShowCdDvd) << false;
        QTest::newRow("ram disk") << unsigned(platform::DRIVE_RAMDISK) << 5 << quint32(ShowRamDisk) << true;
        QTest::newRow("unknown") << unsigned(platform::DRIVE_UNKNOWN) << -1 << quint32(0) << false;
        QTest::newRow("no root") << unsigned(platform::DRIVE_NO_ROOT_DIR) << -1 << quint32(0) << false;
    }

    void driveTypes()
    {
        QFETCH(unsigned, type);
        QFETCH(int, icon);
        QFETCH(quint32, bit);
        QFETCH(bool, warns);
        const measure::GaugeKind* k = measure::KindOfDriveType(int(type));
        if (icon < 0) {
            QVERIFY(!k);
            return;
        }
        QVERIFY(k);
        QVERIFY(k->IsDrive);
        QCOMPARE(k->IconIndex, icon);
        QCOMPARE(k->ShowBit, bit);
        QCOMPARE(k->Warning == measure::GaugeKind::LetterWarning, warns);
    }

    void memoryAndBatteryAreNoDrives()
    {
        // The memory gauge shares the RAM disk's icon; its code decides.
        QVERIFY(!measure::KindOf('@', 5).IsDrive);
        QVERIFY(measure::KindOf('R', 5).IsDrive);
        QVERIFY(!measure::KindOf('#', 0).IsDrive);
        // A letter with an icon of no drive row is still a drive.
        QVERIFY(measure::KindOf('C', 0).IsDrive);
    }
};

QTEST_MAIN(TestKinds)
#include "test_kinds.moc"
