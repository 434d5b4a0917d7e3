// SPDX-License-Identifier: GPL-3.0-or-later
// The processor load sampler on hand-built data through a fake source.
#include "measure/CpuUsage.h"
#include "tests/support/PerfBlock.h"

#include <QtTest>
#include <functional>

using namespace cputest;

namespace {

// The load sampler is driven through its public functions while a FakeSource supplies performance
// blocks, failures and statistic values in place of the system. A test calls reset() to install a
// new source and initialise the sampler, sets the source's fields, then collects and compares
// loads, error texts or the calls the source logged. Two platform families are covered: one whose
// counters come in a binary block, and one that reads single named statistics. The sampler's state
// is global, so cleanup() shuts it down and removes the source after each test.
constexpr const char* kNoObject = "Unable to locate the \"Processor\" performance object";
constexpr const char* kNoCounter = "Unable to locate the \"% of CPU usage\" performance counter";
constexpr const char* kBadBlock = "The performance data block is truncated or inconsistent";
constexpr const char* kBadIndex = "CPU index out of bounds";

constexpr qint64 kSecond = 10000000;    // 100-ns units


} // namespace

class TestCpuUsage : public QObject {
    Q_OBJECT

    FakeSource* src = nullptr;

    void reset(quint32 platformId = platform::VER_PLATFORM_WIN32_NT)
    {
        // Null after cleanup(), and deleting null does nothing.
        delete src;
        src = new FakeSource;
        src->platformId = platformId;
        // The source must be in place before CpuUsageInitialize(), which asks it for the platform
        // version.
        platform::setPerfDataSource(src);
        CpuUsageInitialize();
    }

private slots:
    void cleanup()
    {
        // Finalize comes before the source is removed, because shutting down may still read from
        // it: consumerFamily() sees StopStat read at that point.
        CpuUsageFinalize();
        platform::setPerfDataSource(nullptr);
        delete src;
        src = nullptr;
    }

    void loadsFromKnownCounters()
    {
        reset();
        // Two processors and their total; idle counter 6 in 100-ns units.
        src->block = processors({5 * kSecond, 9 * kSecond, 7 * kSecond}, 0);
        // Asking for the count takes the first sample by itself. The total is counted as an
        // instance, so two processors give 3.
        QCOMPARE(GetCPUCount(), 3);
        // The first sample has nothing to compare with.
        QCOMPARE(GetCPUUsage(0), 0.0);
        QCOMPARE(GetCPUUsage(2), 0.0);

        // One second later: 0.7 s, 0.5 s and 0.6 s idle.
        src->block = processors({5 * kSecond + 7000000, 9 * kSecond + 5000000, 7 * kSecond + 6000000}, 1000);
        CollectCPUData();
        // Load is one minus idle time over elapsed time: 7000000 idle units in 10000000 give 0.3,
        // or 300 thousandths. Rounding keeps floating-point noise out of the comparison.
        QCOMPARE(qRound(GetCPUUsage(0) * 1000), 300);
        QCOMPARE(qRound(GetCPUUsage(1) * 1000), 500);
        QCOMPARE(qRound(GetCPUUsage(2) * 1000), 400);

        // Same SystemTime again (within the millisecond): no interval.
        CollectCPUData();
        // With no time elapsed there is nothing to divide by, and the load must come out as 0.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(GetCPUUsage(i), 0.0);

        // Three queries in all: one from GetCPUCount() and one from each CollectCPUData(). Reading
        // a load after that queries nothing.
        QCOMPARE(src->querySizes, QList<quint32>({8192, 8192, 8192}));
    }

    void oneProcessorHasTwoInstances()
    {
        reset();
        src->block = processors({100, 100}, 0);
        QCOMPARE(GetCPUCount(), 2);
        // The count is fixed by the first sample.
        src->block = processors({100, 100, 100, 100}, 10);
        CollectCPUData();
        // The larger block is accepted without an error, but its two extra instances are not
        // counted.
        QCOMPARE(GetCPUCount(), 2);
    }

    void indexBounds()
    {
        reset();
        src->block = processors({1, 2, 3}, 0);
        QCOMPARE(errorOf([] { GetCPUUsage(-1); }), kBadIndex);
        // With three instances the valid indexes are 0 to 2, so 3 is the first one past the end.
        QCOMPARE(errorOf([] { GetCPUUsage(3); }), kBadIndex);
        QCOMPARE(errorOf([] { GetCPUUsage(2); }), "no error");
    }

    void bufferGrowsBy4096AndKeepsItsSize()
    {
        reset();
        Object filler;                 // another object before the processors
        filler.title = 2;
        // Pushes the processors' object beyond 16384 bytes, so the first three buffer sizes are
        // too small.
        filler.padding = 17000;
        Object cpu;
        cpu.instances = {{0, 10}, {0, 20}};
        src->block = build({filler, cpu}, 0);
        // Guards the test's own data: outside this range the number of growth steps expected below
        // would be different.
        QVERIFY2(src->block.size() > 16384 && src->block.size() <= 20480, qPrintable(QString::number(src->block.size())));

        CollectCPUData();
        // One collection retries until the block fits: 8192 plus three steps of 4096 makes 20480.
        QCOMPARE(src->querySizes, QList<quint32>({8192, 12288, 16384, 20480}));
        QCOMPARE(CpuUsage::BufferSize(), 20480u);
        QCOMPARE(GetCPUCount(), 2);

        src->querySizes.clear();
        src->block = build({filler, cpu}, 500);
        CollectCPUData();
        // The enlarged buffer is kept, so the second collection succeeds at its first query.
        QCOMPARE(src->querySizes, QList<quint32>({20480}));
        QCOMPARE(CpuUsage::BufferSize(), 20480u);
    }

    void missingObjectOrCounter()
    {
        reset();
        // Failed query into the zero-filled buffer.
        src->result = platform::PERF_ERROR_FILE_NOT_FOUND;
        QCOMPARE(errorOf([] { CollectCPUData(); }), kNoObject);
        // There is still no sample, so the count tries to collect again and meets the same error.
        QCOMPARE(errorOf([] { GetCPUCount(); }), kNoObject);

        src->result = platform::PERF_ERROR_SUCCESS;
        Object other;
        // A well-formed object under another title must not be taken for the processors.
        other.title = 230;
        other.instances = {{1, 2}};
        src->block = build({other}, 0);
        QCOMPARE(errorOf([] { CollectCPUData(); }), kNoObject);

        Object noCounter;
        // The object is found this time, but counter 6, the idle time, is not among its
        // definitions.
        noCounter.counters = {4, 5};
        noCounter.instances = {{1, 2}, {3, 4}};
        src->block = build({noCounter}, 0);
        QCOMPARE(errorOf([] { CollectCPUData(); }), kNoCounter);
    }

    // A failed query must not hand back the previous block as a new sample.
    void failedQueryAfterGoodSample()
    {
        reset();
        src->block = processors({0, 0}, 0);
        CollectCPUData();
        // The source still holds the good block, so only the result code tells the sampler that
        // this query failed.
        src->result = platform::PERF_ERROR_INVALID_DATA;
        QCOMPARE(errorOf([] { CollectCPUData(); }), kNoObject);
    }

    // A faulty or hostile source: every case must end in an error, within
    // the data the query reported.
    void malformedBlocks_data()
    {
        // The number selects the case of the switch in malformedBlocks(), so rows and cases must
        // be kept in step.
        QTest::addColumn<int>("corruption");
        QTest::addColumn<QString>("message");
        QTest::newRow("reported size shorter than the header") << 0 << kNoObject;
        QTest::newRow("reported size cuts the last instance") << 1 << kBadBlock;
        QTest::newRow("first object outside the data") << 2 << kNoObject;
        QTest::newRow("zero-length objects, huge count") << 3 << kNoObject;
        QTest::newRow("zero-length definitions, huge count") << 4 << kNoCounter;
        QTest::newRow("huge instance count") << 5 << kBadBlock;
        QTest::newRow("negative instance count") << 6 << kBadBlock;
        QTest::newRow("zero-length instance definition") << 7 << kBadBlock;
        QTest::newRow("zero-length counter block") << 8 << kBadBlock;
        QTest::newRow("counter offset outside its block") << 9 << kBadBlock;
        QTest::newRow("instances outside the object") << 10 << kBadBlock;
        QTest::newRow("counter definitions outside the data") << 11 << kNoCounter;
        QTest::newRow("invalid SystemTime") << 12 << kBadBlock;
        QTest::newRow("counter block runs past the object") << 13 << kBadBlock;
    }

    void malformedBlocks()
    {
        QFETCH(int, corruption);
        QFETCH(QString, message);
        reset();
        Layout at;
        // Taken after reset(), which replaces the source. Being a reference, it lets the put calls
        // below alter the very block the source will deliver.
        QByteArray& b = src->block;
        b = processors({1, 2, 3}, 0, &at);
        const qsizetype lastCounter = b.size() - 24;   // last instance's counter block
        switch (corruption) {
        case 0: src->reportedSize = 60; break;
        // The block itself stays whole; only the size the query reports is 4 bytes short.
        case 1: src->reportedSize = b.size() - 4; break;
        case 2: put32(b, 24, 0xFFFFFFF0u); break;
        // The new title keeps the object from matching, and its length of 0 keeps a walk on the
        // same spot. Trusting the count would mean 4294967295 rounds there.
        case 3: put32(b, 28, 0xFFFFFFFFu); put32(b, at.object + 12, 1); put32(b, at.object, 0); break;
        // The same trap among the counter definitions: a length of 0, a title that does not match
        // and a huge count.
        case 4: put32(b, at.object + 32, 0xFFFFFFFFu); put32(b, at.firstDefinition, 0);
                put32(b, at.firstDefinition + 4, 1); break;
        case 5: put32(b, at.object + 40, 0x7FFFFFFF); break;
        // All bits set read as -1 in a signed count.
        case 6: put32(b, at.object + 40, 0xFFFFFFFFu); break;
        case 7: put32(b, at.firstInstance, 0); break;
        case 8: put32(b, at.firstCounterBlock, 0); break;
        // Changes the second definition, 40 bytes after the first. Added to a position in 32 bits,
        // this offset would wrap round to 8 bytes before it.
        case 9: put32(b, at.firstDefinition + 40 + 36, 0xFFFFFFF8u); break;
        case 10: put32(b, at.object + 4, 0x7FFFFFF0); break;
        case 11: put32(b, at.object + 8, 0xFFFFFF00u); break;
        // The second 16-bit field of a SYSTEMTIME is the month, and 13 is none.
        case 12: put16(b, 36 + 2, 13); break;
        // Claims 4096 bytes where 24 are left.
        case 13: put32(b, lastCounter, 0x1000); break;
        }
        QCOMPARE(errorOf([] { CollectCPUData(); }), message);
    }

    // A rejected block leaves the samples as they were.
    void rejectedBlockKeepsSamples()
    {
        reset();
        src->block = processors({0, 0}, 0);
        CollectCPUData();
        Layout at;
        src->block = processors({kSecond, kSecond}, 500, &at);
        // Spoils the first instance, the one whose load is checked at the end.
        put32(src->block, at.firstCounterBlock, 0);
        QCOMPARE(errorOf([] { CollectCPUData(); }), kBadBlock);
        src->block = processors({kSecond / 2, kSecond / 2}, 1000);
        CollectCPUData();
        // Measured from the sample at 0 ms: half a second idle in one second is 50 %. Had the
        // rejected block's time been stored, the interval would be 500 ms and the load 0.
        QCOMPARE(qRound(GetCPUUsage(0) * 100), 50);
    }

    void versionFailure()
    {
        // reset() is not used because it would call CpuUsageInitialize() outside errorOf(), where
        // the expected error would not be caught.
        delete src;
        src = new FakeSource;
        src->versionFails = true;
        platform::setPerfDataSource(src);
        QCOMPARE(errorOf([] { CpuUsageInitialize(); }), "Can't get the Windows version");
    }

    void consumerFamily()
    {
        reset(platform::VER_PLATFORM_WIN32_WINDOWS);
        src->usage = 37;
        QCOMPARE(GetCPUCount(), 1);
        QCOMPARE(GetCPUUsage(0), 0.37);      // collects first
        // StartStat is opened, read and closed to start the statistic, while StatData stays open
        // for later reads.
        QCOMPARE(src->log, QStringList({"open PerfStats\\StartStat", "read PerfStats\\StartStat",
                                        "close PerfStats\\StartStat", "open PerfStats\\StatData",
                                        "read PerfStats\\StatData"}));
        QCOMPARE(errorOf([] { GetCPUUsage(1); }), kBadIndex);
        QCOMPARE(errorOf([] { GetCPUUsage(-1); }), kBadIndex);

        src->usage = 80;
        CollectCPUData();
        QCOMPARE(GetCPUUsage(0), 0.8);
        // This family never asks for a performance block.
        QVERIFY(src->querySizes.isEmpty());

        src->log.clear();
        ReleaseCPUData();
        // The open data key is closed first, then reading StopStat ends the statistic.
        QCOMPARE(src->log, QStringList({"close PerfStats\\StatData", "open PerfStats\\StopStat",
                                        "read PerfStats\\StopStat", "close PerfStats\\StopStat"}));
        src->log.clear();
        ReleaseCPUData();                    // not collecting: nothing
        QVERIFY(src->log.isEmpty());

        // A later collection starts the statistic again.
        CollectCPUData();
        QCOMPARE(src->log.first(), "open PerfStats\\StartStat");
        // Shut-down stops it.
        src->log.clear();
        // cleanup() calls this once more after the test, so a second shut-down has to be harmless.
        CpuUsageFinalize();
        QVERIFY(src->log.contains("read PerfStats\\StopStat"));
    }

    void consumerFamilyFailures()
    {
        reset(platform::VER_PLATFORM_WIN32_WINDOWS);
        src->startFails = true;
        QCOMPARE(errorOf([] { CollectCPUData(); }), "Unable to start performance monitoring");
        src->startFails = false;
        src->dataFails = true;
        // The failed start left no sample behind, so reading a load collects again and gets as far
        // as the data.
        QCOMPARE(errorOf([] { GetCPUUsage(0); }), "Unable to read performance data");
        src->dataFails = false;
        src->usage = 5;
        // Works without a new initialisation: earlier failures must not block later collections.
        QCOMPARE(GetCPUUsage(0), 0.05);
    }
};

// Runs the tests on a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestCpuUsage)
#include "test_cpuusage.moc"
