// SPDX-License-Identifier: GPL-3.0-or-later
// A network share whose space query never returns: the window keeps
// turning its event loop, repaints, and shows the share as an empty drive.
// The hang is a FUSE filesystem of the test's own whose statfs waits for a
// gate (where /dev/fuse can be used and mounting is allowed), and in any
// case a statvfs that blocks, put in through the drive layer's seam.
#include "main/Principal.h"
#include "platform/Drives.h"
#include "platform/linux/DrivesLinux.h"
#include "tests/support/HangingShare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>


using namespace platform;

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};


// Root plus one network share on folder.
QString writeTable(const QTemporaryDir& tmp, const QString& share, const char* type)
{
    const QString table = tmp.filePath("mountinfo");
    QFile f(table);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("20 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
    f.write("30 20 0:50 / " + QFile::encodeName(share) + " rw,relatime - " + type + " server:/export rw\n");
    return table;
}

} // namespace

class HangTest : public QObject {
    Q_OBJECT

private slots:
    void hangingFakeShare()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString share = QStringLiteral("/mnt/share");
        auto gate = std::make_shared<Gate>();
        LinuxDrives::Options o;
        o.root.clear();
        o.mountInfoPath = writeTable(tmp, share, "nfs4");
        o.probeDevices = false;
        o.statvfs = [gate, share](const char* path, struct statvfs* out) {
            if (QFile::decodeName(path) == share) {
                gate->wait();
                errno = EIO;
                return -1;
            }
            std::memset(out, 0, sizeof *out);
            out->f_bsize = out->f_frsize = 4096;
            out->f_blocks = 1000;
            out->f_bfree = out->f_bavail = 500;
            return 0;
        };
        windowStaysAlive(o, share, gate);
        gate->release();
        QVERIFY(!QTest::currentTestFailed());
    }

    void hangingFuseShare()
    {
#ifndef DORVANE_HAVE_FUSE
        QSKIP("built without libfuse3");
#else
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString share = tmp.filePath("share");
        QVERIFY(QDir().mkdir(share));
        auto gate = std::make_shared<Gate>();
        HangingShare fs(gate);
        if (!fs.start(share))
            QSKIP("no FUSE mount possible here (/dev/fuse or mount permission missing)");
        LinuxDrives::Options o;
        o.root.clear();
        o.mountInfoPath = writeTable(tmp, share, "fuse.sshfs");
        o.probeDevices = false;
        windowStaysAlive(o, share, gate);
        if (QTest::currentTestFailed())
            return;
        // Once the server answers again, so does the drive.
        gate->release();
        LinuxDrives drives(o);
        drives.GetLogicalDrives();
        QChar letter;
        for (char c = 'A'; c <= 'Z'; ++c)
            if (drives.MountPoint(QChar::fromLatin1(c)) == share)
                letter = QChar::fromLatin1(c);
        quint64 avail = 0, total = 0, free = 0;
        QTRY_VERIFY(drives.GetDiskFreeSpaceEx(QString(letter) + QStringLiteral(":\\"), avail, total, free));
        QCOMPARE(total, 1000ull * 4096);
        fs.stop();
#endif
    }

private:
    void windowStaysAlive(const LinuxDrives::Options& o, const QString& shareFolder, const std::shared_ptr<Gate>& gate)
    {
        LinuxDrives drives(o);
        setDrives(&drives);

        {
            TPrinc p;
            p.LoadMainTexts();
            p.LoadDriveIcons();
            p.Settings.DisplayMask = ShowHardDisk | ShowNetwork;
            p.BuildGaugeSet();
            TJaugeRix* share = nullptr;
            for (TJaugeRix* g : p.GaugeList)
                if (drives.MountPoint(QChar::fromLatin1(g->Lettre)) == shareFolder)
                    share = g;
            QVERIFY(share);
            p.show();
            QVERIFY(QTest::qWaitForWindowExposed(&p));

            PaintCounter painted;
            share->installEventFilter(&painted);
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
            ticker.start(20);
            p.Timer1->SetInterval(100);
            p.Timer1->SetEnabled(true);
            share->update();

            const QString failed = QStringLiteral("( %1 ) - Lecteur vide -").arg(QChar::fromLatin1(share->Lettre));
            QElapsedTimer t;
            t.start();
            // Several refresh passes while the share hangs; only that the loop
            // turns is checked, not how fast.
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5 && painted.paints >= 1 && share->Label() == failed, 1500);
            const int before = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks > before + 3, 1500);
            QCOMPARE(share->Label(), failed);
            // The hanging query is not started again on every refresh.
            QCOMPARE(gate->calls.load(), 1);
            p.Timer1->SetEnabled(false);
        }
        setDrives(nullptr);
    }
};

QTEST_MAIN(HangTest)
#include "test_hang.moc"
