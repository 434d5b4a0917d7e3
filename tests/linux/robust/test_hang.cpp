// SPDX-License-Identifier: GPL-3.0-or-later
// A network share whose space query never returns: the window keeps
// turning its event loop, repaints, and shows the share as an empty drive.
// The hang is a FUSE filesystem of the test's own whose statfs waits for a
// gate (where /dev/fuse can be used and mounting is allowed), and in any
// case a statvfs that blocks, put in through the drive layer's seam.
#include "main/Principal.h"
#include "platform/Drives.h"
#include "platform/linux/DrivesLinux.h"
#include "tests/linux/devmon/PrivateMountNamespace.h"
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

// Root plus count network shares, at folder + "/share<n>".
QString writeManySharesTable(const QTemporaryDir& tmp, const QString& folder, int count, const char* type)
{
    const QString table = tmp.filePath("mountinfo");
    QFile f(table);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("20 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
    for (int n = 0; n < count; ++n)
        f.write(QByteArray::number(30 + n) + " 20 0:" + QByteArray::number(50 + n) + " / "
                + QFile::encodeName(folder) + "/share" + QByteArray::number(n) + " rw,relatime - " + type
                + " server:/export rw\n");
    return table;
}

// Opens the gate after a while, or at once when asked to.
class LateRelease {
public:
    LateRelease(std::shared_ptr<Gate> gate, std::chrono::seconds after)
        : m_thread([this, gate, after] {
              std::unique_lock<std::mutex> lock(m_m);
              m_cv.wait_for(lock, after, [&] { return m_now; });
              gate->release();
          })
    {
    }
    ~LateRelease() { now(); }
    void now()
    {
        {
            std::lock_guard<std::mutex> lock(m_m);
            m_now = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_now = false;
    std::thread m_thread;
};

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
            return GatedStatvfs(*gate, QFile::decodeName(path) == share, out);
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

    // Many shares that hang at once: the window is built and painted while
    // every query still hangs, each share reading as an empty drive. Each
    // used to cost the whole query limit in turn, so the gate opened (after
    // far less than 24 limits) before the window was built.
    void manyHungSharesAtStart_data()
    {
        QTest::addColumn<bool>("fuse");
        QTest::newRow("blocking statvfs") << false;
        QTest::newRow("FUSE shares") << true;
    }

    void manyHungSharesAtStart()
    {
        QFETCH(bool, fuse);
        constexpr int kShares = 23;   // every letter from D to Z
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.filePath("mnt");
        auto gate = std::make_shared<Gate>();
        LinuxDrives::Options o;
        o.root.clear();
        o.probeDevices = false;
        o.timeout = std::chrono::milliseconds(1000);
#ifdef DORVANE_HAVE_FUSE
        std::vector<std::unique_ptr<HangingShare>> shares;
#endif
        if (fuse) {
#ifndef DORVANE_HAVE_FUSE
            QSKIP("built without libfuse3");
#else
            for (int n = 0; n < kShares; ++n) {
                const QString dir = folder + QStringLiteral("/share%1").arg(n);
                QVERIFY(QDir().mkpath(dir));
                shares.push_back(std::make_unique<HangingShare>(gate));
                if (!shares.back()->start(dir))
                    QSKIP("no FUSE mount possible here (/dev/fuse or mount permission missing)");
            }
            o.mountInfoPath = writeManySharesTable(tmp, folder, kShares, "fuse.sshfs");
#endif
        } else {
            o.mountInfoPath = writeManySharesTable(tmp, folder, kShares, "nfs4");
            o.statvfs = [gate](const char* path, struct statvfs* out) {
                return GatedStatvfs(*gate, QByteArray(path).contains("/share"), out);
            };
        }
        // Far less than the 24 limits the old start took, far more than one.
        LateRelease release(gate, std::chrono::seconds(10));
        LinuxDrives drives(o);
        setDrives(&drives);
        {
            QElapsedTimer t;
            t.start();
            TPrinc p;
            p.LoadMainTexts();
            p.LoadDriveIcons();
            p.Settings.DisplayMask = ShowHardDisk | ShowNetwork;
            p.BuildGaugeSet();
            p.show();
            QVERIFY(QTest::qWaitForWindowExposed(&p));
            QCOMPARE(p.GaugeList.size(), qsizetype(kShares + 1));
            PaintCounter painted;
            p.GaugeList.last()->installEventFilter(&painted);
            p.GaugeList.last()->update();
            QTRY_VERIFY(painted.paints >= 1);
            {
                std::lock_guard<std::mutex> lock(gate->m);
                QVERIFY2(!gate->open, "the window was built only once the shares answered");
            }
            qInfo("built and painted after %lld ms", qint64(t.elapsed()));
            QCOMPARE(gate->calls.load(), kShares);
            for (TJaugeRix* g : p.GaugeList.sliced(1))
                QCOMPARE(g->Label(), QStringLiteral("( %1 ) - Lecteur vide -").arg(QChar::fromLatin1(g->Lettre)));
            QVERIFY(p.GaugeList.first()->Pourcentage());   // "/" answered as usual
        }
        setDrives(nullptr);
        release.now();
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

int main(int argc, char** argv)
{
    // The FUSE shares are mounted where nothing outside the test sees them.
    testns::enterPrivateMountNamespace(argc, argv);
    QApplication app(argc, argv);
    HangTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_hang.moc"
