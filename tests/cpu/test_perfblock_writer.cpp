// SPDX-License-Identifier: GPL-3.0-or-later
// The portable block writer on ticks a port hands it: the counters and
// names it writes, what it refuses, and the loads the sampler reads from it.
#include "measure/CpuUsage.h"
#include "platform/common/PerfBlockWriter.h"
#include "tests/support/PerfBlock.h"

#include <QtTest>

namespace {

using cputest::FakeTicks;
using cputest::errorOf;

// Feeds tick counts through a fake reader into the block writer and checks what comes out. A test
// fills the reader, queries a block and walks it by the lengths stored inside it, or installs the
// writer as the sampler's data source and reads loads back. The reader, the installed source and
// the sampler's state carry over between steps, so the source is installed before the sampler
// starts, and both are reset after each test.
struct Instance {
    QString name;
    qint64 idle;    // counter 6, 100-ns units
};

quint32 u32(const QByteArray& b, qint64 at) { return platform::perfRead<quint32>(b.constData() + at); }

// The instances of the block's processor object, walked by its own lengths.
QList<Instance> instances(const QByteArray& b)
{
    QList<Instance> out;
    const qint64 obj = u32(b, 24);
    const qint64 def = obj + u32(b, obj + 8);
    // The value's place comes from the first counter definition; it is an offset into an
    // instance's counter block, not into the instance itself.
    const quint32 counterOffset = u32(b, def + 36);
    qint64 inst = obj + u32(b, obj + 4);
    // Read as signed, so a count with its top bit set gives an empty list instead of a very long
    // walk.
    for (qint32 i = 0; i < qint32(u32(b, obj + 40)); ++i) {
        // The stored length is in bytes and includes the closing null: "_Total" takes 14 bytes,
        // and 14 / 2 - 1 gives 6 characters.
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + inst + u32(b, inst + 16)),
                                                u32(b, inst + 20) / 2 - 1);
        const qint64 block = inst + u32(b, inst);
        out.append({name, platform::perfRead<qint64>(b.constData() + block + counterOffset)});
        // The next instance starts after this one's counter block, whose first field is its own
        // length.
        inst = block + u32(b, block);
    }
    return out;
}

// A writer that owns ticks; the test keeps a pointer to change them.
struct Writer {
    // Declared before source, which takes ownership of it: members are initialised in this order,
    // and the raw pointer stays usable as long as source lives.
    FakeTicks* ticks = new FakeTicks;
    platform::PerfBlockWriter source{std::unique_ptr<platform::ProcessorTickReader>(ticks)};

    long query(QByteArray& b)
    {
        b = QByteArray(8192, '\0');
        // Goes in as the buffer's capacity and comes back as the length used, to which the buffer
        // is then cut.
        quint32 size = quint32(b.size());
        const long rc = source.QueryPerformanceData("238", reinterpret_cast<quint8*>(b.data()), &size);
        b.truncate(size);
        return rc;
    }
};

} // namespace

Q_DECLARE_METATYPE(platform::ProcessorTicks)

class TestPerfBlockWriter : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after each data row, even one that stopped at a failed check. The installed writer
        // was a local of that test, so its pointer must not stay behind.
        CpuUsageFinalize();
        platform::setPerfDataSource(nullptr);
    }

    void counters_data()
    {
        QTest::addColumn<platform::ProcessorTicks>("ticks");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("idle");   // 100-ns units; the total is the average
        // 300 ticks at 100 Hz are 3 s, or 30,000,000 units. The total of 900 over two processors
        // is 450 ticks, or 45,000,000.
        QTest::newRow("two processors, 100 Hz, total given")
            << platform::ProcessorTicks{{0, 1}, {300, 500}, 900, 100} << QStringList{"0", "1", "_Total"}
            << QList<qint64>{30'000'000, 50'000'000, 45'000'000};
        QTest::newRow("no total: the processors' sum")
            << platform::ProcessorTicks{{0, 1}, {300, 500}, -1, 100} << QStringList{"0", "1", "_Total"}
            << QList<qint64>{30'000'000, 50'000'000, 40'000'000};
        // 2501 ticks at 1000 Hz are 25,010,000 units; a third of that is cut to 8,336,666.
        QTest::newRow("gaps in the numbering, 1000 Hz")
            << platform::ProcessorTicks{{0, 2, 3}, {1, 1000, 1500}, 2501, 1000} << QStringList{"0", "2", "3", "_Total"}
            << QList<qint64>{10'000, 10'000'000, 15'000'000, 25'010'000 / 3};
        // 129 / 64 s is 2.015625 s, so scaling must multiply before it divides to keep the
        // fraction.
        QTest::newRow("a rate that does not divide a second")
            << platform::ProcessorTicks{{7}, {129}, 129, 64} << QStringList{"7", "_Total"}
            << QList<qint64>{20'156'250, 20'156'250};
    }

    void counters()
    {
        QFETCH(platform::ProcessorTicks, ticks);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, idle);
        Writer w;
        w.ticks->next = ticks;
        QByteArray b;
        QCOMPARE(w.query(b), platform::PERF_ERROR_SUCCESS);
        QCOMPARE(quint32(b.size()), platform::PerfBlockWriter::blockSize(int(names.size())));
        QCOMPARE(u32(b, 20), quint32(b.size()));
        QCOMPARE(u32(b, u32(b, 24) + 12), 238u);
        const QList<Instance> got = instances(b);
        // A failed comparison leaves the function, so the loop cannot index past the expected
        // lists.
        QCOMPARE(got.size(), names.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].name, names[i]);
            QCOMPARE(got[i].idle, idle[i]);
        }
    }

    void refused_data()
    {
        QTest::addColumn<platform::ProcessorTicks>("ticks");
        QTest::addColumn<bool>("fails");
        QTest::newRow("the port reads nothing") << platform::ProcessorTicks{} << true;
        QTest::newRow("no processor") << platform::ProcessorTicks{{}, {}, 10, 100} << false;
        QTest::newRow("fewer idle counts than processors") << platform::ProcessorTicks{{0, 1}, {5}, 10, 100} << false;
        QTest::newRow("no tick rate") << platform::ProcessorTicks{{0}, {5}, 5, 0} << false;
    }

    void refused()
    {
        QFETCH(platform::ProcessorTicks, ticks);
        QFETCH(bool, fails);
        Writer w;
        w.ticks->next = ticks;
        w.ticks->fails = fails;
        QByteArray b;
        QCOMPARE(w.query(b), platform::PERF_ERROR_INVALID_DATA);
        platform::setPerfDataSource(&w.source);
        CpuUsageInitialize();
        QCOMPARE(errorOf([] { CollectCPUData(); }), "Unable to locate the \"Processor\" performance object");
    }

    // Idle never grows faster than the clock nor goes back, whatever the
    // port says, so loads stay within 0..1.
    void loadsStayInRange()
    {
        Writer w;
        w.ticks->next = {{0, 1}, {3900, 4100}, 8000, 100};
        platform::setPerfDataSource(&w.source);
        CpuUsageInitialize();
        CollectCPUData();
        QCOMPARE(GetCPUCount(), 3);
        // Lets the clock move on, so the second sample has an interval to divide by.
        QTest::qWait(30);
        // Processor 0 goes back from 3900 to 3800 and counts as fully busy. Processor 1 gains
        // 895,900 ticks, nearly 9000 s, in about 30 ms; that is cut to the elapsed time and gives
        // load 0.
        w.ticks->next = {{0, 1}, {3800, 900000}, 903800, 100};
        CollectCPUData();
        QCOMPARE(GetCPUUsage(0), 1.0);
        QCOMPARE(GetCPUUsage(1), 0.0);
        QCOMPARE(GetCPUUsage(2), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestPerfBlockWriter)
#include "test_perfblock_writer.moc"
