// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The performance data block of the processor object, written the same way
// on every port. A port supplies only the processors' idle ticks: one
// instance per online processor and the total last, counter 6 holding the
// cumulative idle time in 100-ns units. The total's idle is divided by the
// processor count, so that it is the average.
//
// A warm query allocates nothing: the port fills kept vectors.
#include "platform/PerfData.h"

#include <memory>
#include <vector>

namespace platform {

struct ProcessorTicks {
    std::vector<int> ids;           // online processors, as the system numbers them
    std::vector<qint64> idle;       // cumulative idle ticks, one per entry of ids
    qint64 totalIdle = -1;          // of all processors together; -1: the sum of idle
    qint64 ticksPerSecond = 100;
};

class ProcessorTickReader {
public:
    virtual ~ProcessorTickReader() = default;
    // Fills ticks afresh (keep its vectors' capacity); false when the
    // system gives nothing readable.
    virtual bool Read(ProcessorTicks& ticks) = 0;
};

class PerfBlockWriter : public PerfDataSource {
public:
    explicit PerfBlockWriter(std::unique_ptr<ProcessorTickReader> reader);
    ~PerfBlockWriter() override;
    PerfBlockWriter(const PerfBlockWriter&) = delete;
    PerfBlockWriter& operator=(const PerfBlockWriter&) = delete;

    long QueryPerformanceData(const char* valueName, quint8* data, quint32* size) override;
    // The platform family, and the kernel's major and minor version.
    bool GetVersionEx(OSVERSIONINFOA* info) override;
    // The consumer family's statistic exists on no port.
    long OpenDynDataKey(const char* subKey, bool allAccess, DynKey* key) override;
    long QueryDynDataValue(DynKey key, const char* valueName, quint32* value) override;
    void CloseDynDataKey(DynKey key) override;

    // Layout of the block, for tests.
    static constexpr quint32 kInstanceBytes = 56;     // definition + name + counter block
    static constexpr quint32 kHeadBytes = 88 + 64 + 40;
    static quint32 blockSize(int instances) { return kHeadBytes + quint32(instances) * kInstanceBytes; }

private:
    bool sample();
    void write(quint8* data, qint64 now) const;

    std::unique_ptr<ProcessorTickReader> m_reader;
    ProcessorTicks m_ticks;
    // Per instance (processors, then the total): id, idle read now, idle reported.
    std::vector<int> m_ids;
    std::vector<qint64> m_idle;
    std::vector<qint64> m_reported;
    int m_instances = 0;
    bool m_started = false;             // m_reported holds a previous query's values
    qint64 m_lastTime = 0;              // file time of that query
};

} // namespace platform
