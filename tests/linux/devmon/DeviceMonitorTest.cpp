// SPDX-License-Identifier: GPL-3.0-or-later
// Mount-table changes and block uevents reaching deviceChanged().
#include "platform/DeviceMonitor.h"
#include "platform/linux/DeviceMonitorLinux.h"
#include "tests/linux/devmon/PrivateMountNamespace.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using platform::LinuxDeviceMonitor;

// Drives the Linux device monitor at two levels. The mount test makes real tmpfs mounts and counts
// the signals that come out through the event loop, so it needs the namespace that main() enters
// before the application object exists. The uevent tests need no mounts: one checks that a fresh
// monitor is listening, the other feeds hand-built messages straight to the static classifier, one
// per data row.
class DeviceMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void mountAndUnmountSignal()
    {
        // Only this test mounts anything, so only this one is skipped; the uevent tests still run.
        if (!testns::inPrivateMountNamespace())
            QSKIP("needs a private mount namespace: unshare -m as root is not available here");
        QObject owner;
        platform::DeviceMonitor* monitor = platform::deviceMonitors().Create(&owner);
        QVERIFY(monitor);
        // The cast is unchecked and relies on the factory building a LinuxDeviceMonitor here.
        // Without a mount watch, the first wait below would just time out, so this is checked
        // first.
        QVERIFY(static_cast<LinuxDeviceMonitor*>(monitor)->watchesMounts());
        QSignalSpy changed(monitor, &platform::DeviceMonitor::deviceChanged);
        QTemporaryDir tmp;
        const QByteArray dir = QFile::encodeName(tmp.path());

        // A change signals once and holds the rest: a storm costs one
        // signal until the consumer resumes, and each change after the
        // resume wakes the monitor again.
        auto* lm = static_cast<LinuxDeviceMonitor*>(monitor);
        // The second round shows that Resume() rearms the watch: its first mount must signal again
        // from a cleared spy.
        for (int round = 0; round < 2; ++round) {
            changed.clear();
            QVERIFY2(::mount("tmpfs", dir.constData(), "tmpfs", 0, "size=64k") == 0, strerror(errno));
            QTRY_COMPARE(changed.size(), 1);
            QVERIFY(lm->holding());
            // Three more changes while held, ending unmounted, so the next round can start with
            // the same mount.
            QCOMPARE(::umount2(dir.constData(), 0), 0);
            QVERIFY2(::mount("tmpfs", dir.constData(), "tmpfs", 0, "size=64k") == 0, strerror(errno));
            QCOMPARE(::umount2(dir.constData(), 0), 0);
            // Runs the event loop, so that a wrongly sent signal would arrive; comparing at once
            // would pass without testing anything.
            QTest::qWait(100);
            QCOMPARE(changed.size(), 1);
            // What came while held is in the table the consumer now reads.
            monitor->Resume();
            QTest::qWait(100);
            // Still one: Resume() does not replay the three held changes as a late signal.
            QCOMPARE(changed.size(), 1);
            QVERIFY(!lm->holding());
        }
        // Quiet afterwards: no change, no signal.
        changed.clear();
        QTest::qWait(200);
        QCOMPARE(changed.size(), 0);
    }

    void watchesKernelUevents()
    {
        // The kernel group needs no privilege and no udev daemon.
        LinuxDeviceMonitor monitor;
        QVERIFY(monitor.watchesUevents());
    }

    void classifiesUevents_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("media");
        // Ends each field with a NUL, the last one too: {"a", "b"} becomes the four bytes a, NUL,
        // b, NUL. The NUL is added as a char, since a "\0" string would append nothing.
        const auto msg = [](std::initializer_list<const char*> fields) {
            QByteArray m;
            for (const char* f : fields)
                m += QByteArray(f) + '\0';
            return m;
        };
        QTest::newRow("disk added") << msg({"add@/devices/pci0000:00/usb1/1-1/block/sdb", "ACTION=add",
                                            "DEVPATH=/devices/pci0000:00/usb1/1-1/block/sdb",
                                            "SUBSYSTEM=block", "DEVNAME=sdb", "DEVTYPE=disk"}) << true;
        QTest::newRow("partition removed") << msg({"remove@/devices/x/block/sdb/sdb1", "ACTION=remove",
                                                   "SUBSYSTEM=block", "DEVTYPE=partition"}) << true;
        QTest::newRow("disc changed") << msg({"change@/devices/x/block/sr0", "ACTION=change",
                                              "SUBSYSTEM=block", "DISK_MEDIA_CHANGE=1"}) << true;
        QTest::newRow("usb device, not a disk") << msg({"add@/devices/pci0000:00/usb1/1-1", "ACTION=add",
                                                        "SUBSYSTEM=usb", "DEVTYPE=usb_device"}) << false;
        // The right subsystem is not enough: the action counts too.
        QTest::newRow("driver bound to a disk") << msg({"bind@/devices/x/block/sdb", "ACTION=bind",
                                                        "SUBSYSTEM=block"}) << false;
        // A plain search for SUBSYSTEM=block would match here; the key must stand at the start of
        // a field.
        QTest::newRow("subsystem only in a value") << msg({"add@/devices/x", "ACTION=add",
                                                           "NAME=SUBSYSTEM=block"}) << false;
        // A mount of a filesystem with its own backing device (FUSE, NFS),
        // in this or any other namespace.
        QTest::newRow("bdi added") << msg({"add@/devices/virtual/bdi/0:63", "ACTION=add",
                                           "DEVPATH=/devices/virtual/bdi/0:63", "SUBSYSTEM=bdi"}) << false;
        // The length is given because the text holds a NUL: 8 bytes up to and including it, then 4
        // more. Without it the array would stop after "libudev".
        QTest::newRow("udev daemon message") << QByteArray("libudev\0\xfe\xed\xca\xfe", 12) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void classifiesUevents()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, media);
        QCOMPARE(LinuxDeviceMonitor::isMediaEvent(message), media);
    }
};

int main(int argc, char** argv)
{
    // Linux keeps the mount namespace per thread and new threads inherit it, so this comes before
    // anything that could start one.
    testns::enterPrivateMountNamespace(argc, argv);
    QCoreApplication app(argc, argv);
    DeviceMonitorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DeviceMonitorTest.moc"
