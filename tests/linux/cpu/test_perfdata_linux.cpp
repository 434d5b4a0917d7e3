// SPDX-License-Identifier: GPL-3.0-or-later
// Processor performance data built from /proc/stat: the block's layout on
// fixture files, the load through the sampler, and the real file.
#include "measure/CpuUsage.h"
#include "platform/linux/PerfDataLinux.h"
#include "tests/support/PerfBlock.h"

#include <QtTest>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <chrono>
#include <memory>
#include <unistd.h>

namespace {

// The offset counts bytes from the start of the block and is not checked against the size of b, so
// a wrong offset read from the block leads straight to a read past its end.
quint32 u32(const QByteArray& b, qint64 at) { return platform::perfRead<quint32>(b.constData() + at); }
qint64 i64(const QByteArray& b, qint64 at) { return platform::perfRead<qint64>(b.constData() + at); }
quint16 u16(const QByteArray& b, qint64 at) { return platform::perfRead<quint16>(b.constData() + at); }

// The path hangs off DORVANE_SOURCE_DIR, which must name the source tree; a file that does not
// open ends the whole run through qFatal, not just one test.
QByteArray fixture(const QString& name)
{
    QFile f(qEnvironmentVariable("DORVANE_SOURCE_DIR") + "/tests/linux/cpu/fixtures/" + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Rewrites the file in place: the source keeps it open.
void writeStat(const QString& dir, const QByteArray& text)
{
    // A failed QVERIFY in here returns from this helper only: the test is marked failed, but its
    // caller runs on.
    QFile f(dir + "/stat");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(text), text.size());
}

using cputest::errorOf;

// With 100 ticks a second this is 100000, so 3930 idle ticks are expected as 393000000 units in
// the block.
const qint64 kTickUnits = 10000000 / sysconf(_SC_CLK_TCK);   // 100-ns per tick

} // namespace

// Each test writes its own stat file into the shared temporary folder and points a LinuxPerfData
// at it. Some tests query that source directly and walk the raw block; the others register it with
// setPerfDataSource and go through CpuUsageInitialize and CollectCPUData. realProcStat registers
// none and reads what the machine gives.
class TestPerfDataLinux : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Qt Test runs this after every test function and data row. The sources are locals of the
    // tests, so the registration must not outlive one; realProcStat also counts on the null set
    // here.
    void cleanup()
    {
        CpuUsageFinalize();
        platform::setPerfDataSource(nullptr);
    }

    void blockLayout_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("idleTicks");   // idle + iowait; the total divided by the count
        // The total is an average: 3930 + 4110 = 8040 ticks over two processors gives 4020.
        QTest::newRow("two processors") << "stat_two_cpus" << QStringList{"0", "1", "_Total"}
                                        << QList<qint64>{3930, 4110, 8040 / 2};
        // Instances are named by the number in the file, not by position, so the gap at 1 stays
        // visible and the total is divided by three.
        QTest::newRow("processor 1 offline") << "stat_offline_cpu" << QStringList{"0", "2", "3", "_Total"}
                                             << QList<qint64>{4100, 4100, 4100, 12300 / 3};
    }

    void blockLayout()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, idleTicks);
        writeStat(dir.path(), fixture(file));
        platform::LinuxPerfData source(dir.path().toUtf8());

        QByteArray b(8192, '\0');
        // Goes in as the room in the buffer and comes back as the bytes used.
        quint32 size = quint32(b.size());
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(source.QueryPerformanceData("238", reinterpret_cast<quint8*>(b.data()), &size), 0L);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const int n = int(names.size());
        QCOMPARE(size, platform::LinuxPerfData::blockSize(n));

        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), 4), "PERF");
        QCOMPARE(u32(b, 20), size);                  // TotalByteLength
        QCOMPARE(u32(b, 28), 1u);                    // NumObjectTypes
        platform::SYSTEMTIME st;
        // The time is copied out of the byte buffer, since offset 36 there promises no alignment
        // for a struct.
        std::memcpy(&st, b.constData() + 36, sizeof st);
        qint64 ft = 0;
        QVERIFY(platform::SystemTimeToFileTime(st, &ft));
        // Dividing by 10000 turns 100-ns units into milliseconds, and the subtraction moves the
        // start from 1601 to 1970.
        const qint64 ms = ft / 10000 - 11644473600000LL;
        QVERIFY2(ms >= before - 1 && ms <= after + 1, qPrintable(QString::number(ms - before)));
        // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, as SYSTEMTIME has
        // it.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date().dayOfWeek() % 7, int(u16(b, 40)));

        const qint64 obj = u32(b, 24);
        QCOMPARE(u32(b, obj + 12), 238u);
        QCOMPARE(qint32(u32(b, obj + 40)), n);
        // The object's length must reach exactly to the end of the block, as it is the only one.
        QCOMPARE(qint64(u32(b, obj)), qint64(size) - obj);
        const qint64 def = obj + u32(b, obj + 8);
        QCOMPARE(u32(b, obj + 32), 1u);
        QCOMPARE(u32(b, def + 4), 6u);
        const quint32 counterOffset = u32(b, def + 36);

        // Instances follow the object's definitions. Each is a definition with its name, then a
        // counter block; both begin with their own length, which is what moves the walk forward.
        qint64 inst = obj + u32(b, obj + 4);
        for (int i = 0; i < n; ++i) {
            // The name length is in bytes and includes the terminator: "0" takes 4 bytes, and 4 /
            // 2 - 1 leaves one character.
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(b.constData() + inst + u32(b, inst + 16)),
                u32(b, inst + 20) / 2 - 1);
            QCOMPARE(name, names[i]);
            const qint64 block = inst + u32(b, inst);
            QCOMPARE(i64(b, block + counterOffset), idleTicks[i] * kTickUnits);
            inst = block + u32(b, block);
        }
        // Landing on the end proves that the lengths add up, with no gap or leftover bytes.
        QCOMPARE(inst, qint64(size));
    }

    void tooSmallBufferAsksForMore()
    {
        writeStat(dir.path(), fixture("stat_two_cpus"));
        platform::LinuxPerfData source(dir.path().toUtf8());
        const quint32 need = platform::LinuxPerfData::blockSize(3);
        // One byte short on purpose; the fill pattern shows below that a refused query writes
        // nothing into the buffer.
        QByteArray b(int(need) - 1, '\xAB');
        quint32 size = need - 1;
        QCOMPARE(source.QueryPerformanceData("238", reinterpret_cast<quint8*>(b.data()), &size), 234L);
        QCOMPARE(size, need);
        QCOMPARE(b, QByteArray(int(need) - 1, '\xAB'));
        QCOMPARE(source.QueryPerformanceData("Global", reinterpret_cast<quint8*>(b.data()), &size), 2L);
    }

    // Idle never grows faster than the clock nor goes back, whatever the
    // file says, so loads stay within 0..1.
    void loadsStayInRange()
    {
        writeStat(dir.path(), fixture("stat_two_cpus"));
        platform::LinuxPerfData source(dir.path().toUtf8());
        platform::setPerfDataSource(&source);
        CpuUsageInitialize();
        CollectCPUData();
        QCOMPARE(GetCPUCount(), 3);
        // Lets the clock move on, as a load is idle growth measured against elapsed time.
        QTest::qWait(30);
        // cpu0: no idle and iowait stepping back; cpu1 and total: far more
        // idle than time has passed.
        writeStat(dir.path(), "cpu  1000 20 300 900000 40 5 6 0 0 0\n"
                              "cpu0 600 10 150 3900 20 2 3 0 0 0\n"
                              "cpu1 500 10 150 900000 10 3 3 0 0 0\n");
        // For cpu0 idle plus iowait falls from 3930 to 3920, which counts as no idle time and
        // gives load 1. For cpu1 it jumps from 4110 to 900010, which is held to the elapsed time
        // and gives load 0.
        CollectCPUData();
        QCOMPARE(GetCPUUsage(0), 1.0);
        QCOMPARE(GetCPUUsage(1), 0.0);
        QCOMPARE(GetCPUUsage(2), 0.0);
    }

    void manyProcessorsGrowTheBuffer()
    {
        QByteArray text = "cpu  1 2 3 4 5 6 7 8 9 10\n";
        for (int i = 0; i < 600; ++i)
            text += "cpu" + QByteArray::number(i) + " 1234567 0 7654321 123456789 12345 0 987 0 0 0\n";
        // Adds a line of 40000 characters after the processors, so that reading copes with more
        // than the cpu lines.
        text += "intr " + QByteArray(20000, '0').replace('0', "0 ") + "\n";
        writeStat(dir.path(), text);
        platform::LinuxPerfData source(dir.path().toUtf8());
        platform::setPerfDataSource(&source);
        CpuUsageInitialize();
        QCOMPARE(GetCPUCount(), 601);
        // 192 + 601 * 56 = 33848 bytes
        QCOMPARE(CpuUsage::BufferSize(), 36864u);
        CollectCPUData();
        QCOMPARE(CpuUsage::BufferSize(), 36864u);
    }

    void unreadableOrEmptyFile()
    {
        platform::LinuxPerfData missing(QByteArray(dir.path().toUtf8() + "/absent"));
        platform::setPerfDataSource(&missing);
        // Initialising without processor data must pass quietly; the error is expected from the
        // collection that follows.
        CpuUsageInitialize();
        QCOMPARE(errorOf([] { CollectCPUData(); }), "Unable to locate the \"Processor\" performance object");

        writeStat(dir.path(), fixture("stat_no_cpu"));
        platform::LinuxPerfData noCpu(dir.path().toUtf8());
        platform::setPerfDataSource(&noCpu);
        CpuUsageInitialize();
        QCOMPARE(errorOf([] { CollectCPUData(); }), "Unable to locate the \"Processor\" performance object");
    }

    void realProcStat()
    {
        QFile stat("/proc/stat");
        if (!stat.open(QIODevice::ReadOnly))
            QSKIP("/proc/stat is not readable here");
        int cpus = 0;
        // Counts "cpu0", "cpu1" and so on; the fourth character leaves out the summary line, where
        // it is a space.
        for (const QByteArray& line : stat.readAll().split('\n'))
            cpus += line.startsWith("cpu") && line.size() > 3 && line[3] != ' ';

        platform::OSVERSIONINFOA version;
        QVERIFY(platform::perfDataSource().GetVersionEx(&version));
        QCOMPARE(version.dwPlatformId, platform::VER_PLATFORM_WIN32_NT);
        platform::DynKey key = 1;
        QVERIFY(platform::perfDataSource().OpenDynDataKey("PerfStats\\StartStat", true, &key) != 0);

        CpuUsageInitialize();
        CollectCPUData();
        QCOMPARE(GetCPUCount(), cpus + 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // Keeps one processor busy between the samples; volatile stops the compiler from dropping
        // the loop. Only the range is checked, since other processes affect the load.
        volatile quint64 spin = 0;
        while (std::chrono::steady_clock::now() < until)
            spin = spin + 1;
        CollectCPUData();
        for (int i = 0; i < GetCPUCount(); ++i) {
            const double load = GetCPUUsage(i);
            QVERIFY2(load >= 0.0 && load <= 1.0, qPrintable(QString("instance %1: %2").arg(i).arg(load)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPerfDataLinux)
#include "test_perfdata_linux.moc"
