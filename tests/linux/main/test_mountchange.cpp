// SPDX-License-Identifier: GPL-3.0-or-later
// A real mount-table change reaches the window as a device change, and the
// rebuild gives the new drive its gauge. Runs in a private mount namespace.
#include "../devmon/PrivateMountNamespace.h"
#include "main/Principal.h"
#include "settings/Config.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Mounts and unmounts a small tmpfs and checks how the main window, built inside the test,
// responds. The mount change must first raise DeviceChangePending through the event loop; a call
// to Timer1s() then acts on it, adding or removing a gauge only if that kind of drive is shown.
// Each test creates Princ, sets the mask before building the gauges, and deletes it at the end.
class TestMountChange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testns::inPrivateMountNamespace())
            QSKIP("no private mount namespace here (needs root and unshare)");
    }

    void mountedDriveGetsAGauge()
    {
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/stick-XXXXXX"));
        QVERIFY(dir.isValid());
        Princ = new TPrinc;
        Princ->FormCreate();
        Configuration = new TConfiguration(Princ);
        Princ->StatusBarTimer->SetEnabled(false);   // passes are run by hand
        // The tmpfs counts as a RAM disk, so without ShowRamDisk it would get no gauge.
        Princ->Settings.DisplayMask = ShowHardDisk | ShowRamDisk;
        Princ->ClearGaugeSet();
        Princ->BuildGaugeSet();
        const int gauges = int(Princ->GaugeList.size());
        const int height = Princ->Height();

        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {"-t", "tmpfs", "-o", "size=1m", "dorvanetest", dir.path()}), 0);
        // QTRY keeps the event loop running while it waits, which lets the notification arrive.
        QTRY_VERIFY_WITH_TIMEOUT(Princ->DeviceChangePending, 5000);
        Princ->Timer1s();
        QCOMPARE(int(Princ->GaugeList.size()), gauges + 1);
        // One more gauge makes the window 32 pixels taller.
        QCOMPARE(Princ->Height(), height + 32);

        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {dir.path()}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Princ->DeviceChangePending, 5000);
        Princ->Timer1s();
        QCOMPARE(int(Princ->GaugeList.size()), gauges);
        QCOMPARE(Princ->Height(), height);

        // Configuration was built on Princ, so it goes first.
        delete Configuration;
        Configuration = nullptr;
        delete Princ;
        Princ = nullptr;
    }

    void mountNotShownDoesNotRebuild()
    {
        // A RAM disk mounted while RAM disks are not shown: the table
        // changed, the window did not.
        QTemporaryDir dir(QDir::homePath() + QStringLiteral("/ram-XXXXXX"));
        QVERIFY(dir.isValid());
        Princ = new TPrinc;
        Princ->FormCreate();
        Princ->StatusBarTimer->SetEnabled(false);
        Princ->Settings.DisplayMask = ShowHardDisk;
        Princ->ClearGaugeSet();
        Princ->BuildGaugeSet();
        const QList<TJaugeRix*> before = Princ->GaugeList;

        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {"-t", "tmpfs", "-o", "size=1m", "dorvanetest", dir.path()}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Princ->DeviceChangePending, 5000);
        Princ->Timer1s();
        // The pending change is used up even though nothing was rebuilt.
        QVERIFY(!Princ->DeviceChangePending);
        // Compares pointers, so the very same gauge objects must still be there, not just as many.
        QCOMPARE(Princ->GaugeList, before);
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {dir.path()}), 0);

        delete Princ;
        Princ = nullptr;
    }
};

int main(int argc, char** argv)
{
    // Comes before QApplication is made; initTestCase() later asks whether it worked and skips
    // otherwise.
    testns::enterPrivateMountNamespace(argc, argv);
    QApplication app(argc, argv);
    TestMountChange t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_mountchange.moc"
