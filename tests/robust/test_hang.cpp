// A network share whose space query never returns: the window keeps
// turning its event loop, repaints, and shows the share as an empty drive.
// The hang is a statvfs that blocks, put in through the drive layer's seam.
#include "main/Principal.h"
#include "platform/Drives.h"
#include "platform/linux/DrivesLinux.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>

using namespace platform;

namespace {

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> calls{0};
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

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

} // namespace

class HangTest : public QObject {
    Q_OBJECT

private slots:
    void hangingShareKeepsTheWindowAlive()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString table = tmp.filePath("mountinfo");
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("20 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
                "30 20 0:50 / /mnt/share rw,relatime - nfs4 server:/export rw,addr=127.0.0.1\n");
        f.close();

        auto gate = std::make_shared<Gate>();
        LinuxDrives::Options o;
        o.root.clear();
        o.mountInfoPath = table;
        o.probeDevices = false;
        o.statvfs = [gate](const char* path, struct statvfs* out) {
            if (std::strcmp(path, "/mnt/share") == 0) {
                ++gate->calls;
                std::unique_lock<std::mutex> lock(gate->m);
                gate->cv.wait(lock, [&] { return gate->open; });
                errno = EIO;
                return -1;
            }
            std::memset(out, 0, sizeof *out);
            out->f_bsize = out->f_frsize = 4096;
            out->f_blocks = 1000;
            out->f_bfree = out->f_bavail = 500;
            return 0;
        };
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
                if (drives.MountPoint(QChar::fromLatin1(g->Lettre)) == QLatin1String("/mnt/share"))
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
        gate->release();
        setDrives(nullptr);
    }
};

QTEST_MAIN(HangTest)
#include "test_hang.moc"
