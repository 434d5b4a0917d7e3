// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/CpuUsage.h"

#include "platform/PerfData.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace CpuUsage {

namespace {

constexpr const char* kNoVersion = "Can't get the Windows version";
constexpr const char* kNoObject = "Unable to locate the \"Processor\" performance object";
constexpr const char* kNoCounter = "Unable to locate the \"% of CPU usage\" performance counter";
constexpr const char* kBadBlock = "The performance data block is truncated or inconsistent";
constexpr const char* kNoStart = "Unable to start performance monitoring";
constexpr const char* kNoData = "Unable to read performance data";
constexpr const char* kBadIndex = "CPU index out of bounds";

constexpr quint32 kInitialBufferSize = 8192;
constexpr quint32 kBufferStep = 4096;
// A source that keeps asking for more is faulty; stop before memory runs out.
constexpr quint32 kMaxBufferSize = 64u << 20;
constexpr quint32 kProcessorObject = 238;
constexpr quint32 kIdleCounter = 6;
constexpr const char* kStatValue = "KERNEL\\CPUUsage";

struct State {
    bool initialized = false;
    bool isNT = true;
    std::vector<quint8> buffer;
    quint32 bufferSize = kInitialBufferSize;
    qint32 processorCount = -1;
    // Three arrays so that a sample is taken into `next` and only becomes
    // current once the whole block has been read.
    std::vector<qint64> current, previous, next;
    qint64 currentTime = 0, previousTime = 0;
    int samples = 0;            // 0, 1, or 2 for "two or more"
    bool collecting = false;
    quint32 consumerUsage = 0;
    platform::DynKey statKey = 0;
};

State g;

void ensureInitialized()
{
    if (!g.initialized)
        CpuUsageInitialize();
}

// Bounds of the data returned by the query; every read is checked against
// them, whatever the counts and offsets inside the block say.
struct Span {
    const quint8* base;
    quint64 length;
    bool fits(quint64 offset, quint64 size, quint64 limit) const
    {
        return offset <= limit && size <= limit - offset;
    }
    quint32 u32(quint64 offset) const { return platform::perfRead<quint32>(base + offset); }
    qint64 i64(quint64 offset) const { return platform::perfRead<qint64>(base + offset); }
};

void collectNT()
{
    platform::PerfDataSource& source = platform::perfDataSource();
    quint32 size = g.bufferSize;
    long result = source.QueryPerformanceData("238", g.buffer.data(), &size);
    while (result == platform::PERF_ERROR_MORE_DATA && g.bufferSize < kMaxBufferSize) {
        g.bufferSize += kBufferStep;
        g.buffer.resize(g.bufferSize);
        size = g.bufferSize;
        result = source.QueryPerformanceData("238", g.buffer.data(), &size);
    }
    // A failed query returned no data: the buffer may still hold an earlier
    // block, which must not pass for a new sample.
    const Span data{g.buffer.data(), result == platform::PERF_ERROR_SUCCESS ? std::min(size, g.bufferSize) : 0};
    const quint64 end = data.length;

    // Processor object.
    constexpr quint64 kBlockHeader = sizeof(platform::PERF_DATA_BLOCK);
    constexpr quint64 kObjectHeader = sizeof(platform::PERF_OBJECT_TYPE);
    if (!data.fits(0, kBlockHeader, end))
        throw ECpuUsage(kNoObject);
    const quint32 objectCount = data.u32(offsetof(platform::PERF_DATA_BLOCK, NumObjectTypes));
    quint64 object = data.u32(offsetof(platform::PERF_DATA_BLOCK, HeaderLength));
    bool found = false;
    for (quint32 i = 0; i < objectCount && data.fits(object, kObjectHeader, end); ++i) {
        if (data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, ObjectNameTitleIndex)) == kProcessorObject) {
            found = true;
            break;
        }
        const quint32 step = data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, TotalByteLength));
        if (step < kObjectHeader)
            break;      // would not move past this object
        object += step;
    }
    if (!found)
        throw ECpuUsage(kNoObject);
    const quint64 objectEnd =
        object + std::min<quint64>(data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, TotalByteLength)),
                                   end - object);

    if (g.processorCount == -1) {
        const qint32 instances = qint32(data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, NumInstances)));
        // Each instance takes at least its definition and a counter block.
        constexpr quint64 kMinInstance = sizeof(platform::PERF_INSTANCE_DEFINITION) + sizeof(platform::PERF_COUNTER_BLOCK);
        if (instances < 0 || quint64(instances) * kMinInstance > objectEnd - object)
            throw ECpuUsage(kBadBlock);
        g.processorCount = instances;
        g.current.assign(size_t(instances), 0);
        g.previous.assign(size_t(instances), 0);
        g.next.assign(size_t(instances), 0);
    }

    // Idle time counter definition.
    constexpr quint64 kDefinition = sizeof(platform::PERF_COUNTER_DEFINITION);
    const quint32 counterCount = data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, NumCounters));
    quint64 definition = object + data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, HeaderLength));
    found = false;
    for (quint32 i = 0; i < counterCount && data.fits(definition, kDefinition, objectEnd); ++i) {
        if (data.u32(definition + offsetof(platform::PERF_COUNTER_DEFINITION, CounterNameTitleIndex)) == kIdleCounter) {
            found = true;
            break;
        }
        const quint32 step = data.u32(definition + offsetof(platform::PERF_COUNTER_DEFINITION, ByteLength));
        if (step < kDefinition)
            break;
        definition += step;
    }
    if (!found)
        throw ECpuUsage(kNoCounter);
    const quint64 counterOffset = data.u32(definition + offsetof(platform::PERF_COUNTER_DEFINITION, CounterOffset));

    // Instances: definition, then its counter block, then the next one.
    quint64 instance = object + data.u32(object + offsetof(platform::PERF_OBJECT_TYPE, DefinitionLength));
    for (qint32 i = 0; i < g.processorCount; ++i) {
        if (!data.fits(instance, sizeof(platform::PERF_INSTANCE_DEFINITION), objectEnd))
            throw ECpuUsage(kBadBlock);
        const quint32 definitionLength = data.u32(instance);
        if (definitionLength < sizeof(platform::PERF_INSTANCE_DEFINITION))
            throw ECpuUsage(kBadBlock);
        const quint64 block = instance + definitionLength;
        if (!data.fits(block, sizeof(platform::PERF_COUNTER_BLOCK), objectEnd))
            throw ECpuUsage(kBadBlock);
        const quint32 blockLength = data.u32(block);
        // The counter lies inside its block, which lies inside the object;
        // this also makes every step move forward.
        if (counterOffset > blockLength || blockLength - counterOffset < sizeof(qint64)
            || !data.fits(block, blockLength, objectEnd))
            throw ECpuUsage(kBadBlock);
        g.next[size_t(i)] = data.i64(block + counterOffset);
        instance = block + blockLength;
    }

    platform::SYSTEMTIME st;
    const quint8* t = data.base + offsetof(platform::PERF_DATA_BLOCK, SystemTime);
    quint16* fields[8] = {&st.wYear, &st.wMonth, &st.wDayOfWeek, &st.wDay,
                          &st.wHour, &st.wMinute, &st.wSecond, &st.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = platform::perfRead<quint16>(t + 2 * i);
    qint64 time = 0;
    if (!platform::SystemTimeToFileTime(st, &time))
        throw ECpuUsage(kBadBlock);

    std::swap(g.previous, g.current);
    std::swap(g.current, g.next);
    g.previousTime = g.currentTime;
    g.currentTime = time;
    g.samples = std::min(g.samples + 1, 2);
}

void collectConsumer()
{
    platform::PerfDataSource& source = platform::perfDataSource();
    if (!g.collecting) {
        platform::DynKey start = 0;
        if (source.OpenDynDataKey("PerfStats\\StartStat", true, &start) != platform::PERF_ERROR_SUCCESS)
            throw ECpuUsage(kNoStart);
        // Reading the start key starts the statistic.
        source.QueryDynDataValue(start, kStatValue, &g.consumerUsage);
        source.CloseDynDataKey(start);
        if (source.OpenDynDataKey("PerfStats\\StatData", false, &g.statKey) != platform::PERF_ERROR_SUCCESS)
            throw ECpuUsage(kNoData);
        g.collecting = true;
    }
    source.QueryDynDataValue(g.statKey, kStatValue, &g.consumerUsage);
}

} // namespace

void CpuUsageInitialize()
{
    if (g.initialized)
        CpuUsageFinalize();
    g = State{};
    g.buffer.assign(kInitialBufferSize, 0);
    platform::OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    if (!platform::perfDataSource().GetVersionEx(&version))
        throw ECpuUsage(kNoVersion);
    g.isNT = version.dwPlatformId == platform::VER_PLATFORM_WIN32_NT;
    g.initialized = true;
}

void CpuUsageFinalize()
{
    if (!g.initialized)
        return;
    ReleaseCPUData();
    g = State{};
}

void CollectCPUData()
{
    ensureInitialized();
    if (g.isNT)
        collectNT();
    else
        collectConsumer();
}

qint32 GetCPUCount()
{
    ensureInitialized();
    if (!g.isNT)
        return 1;
    if (g.processorCount == -1)
        CollectCPUData();
    return g.processorCount;
}

double GetCPUUsage(qint32 index)
{
    ensureInitialized();
    if (!g.isNT) {
        if (index != 0)
            throw ECpuUsage(kBadIndex);
        if (!g.collecting)
            CollectCPUData();
        return g.consumerUsage / 100.0;
    }
    if (g.processorCount == -1)
        CollectCPUData();
    if (index < 0 || index >= g.processorCount)
        throw ECpuUsage(kBadIndex);
    // The first sample has no earlier one to compare with: against zero
    // counters and time the load would come out close to 1, so report 0.
    if (g.samples < 2)
        return 0;
    // Two samples within the same millisecond, or a clock set back.
    const qint64 elapsed = g.currentTime - g.previousTime;
    if (elapsed <= 0)
        return 0;
    // Wrapping difference: the counters come from outside.
    const qint64 idle = qint64(quint64(g.current[size_t(index)]) - quint64(g.previous[size_t(index)]));
    return 1.0 - double(idle) / double(elapsed);
}

void ReleaseCPUData()
{
    if (!g.initialized || g.isNT || !g.collecting)
        return;
    platform::PerfDataSource& source = platform::perfDataSource();
    g.collecting = false;
    source.CloseDynDataKey(g.statKey);
    g.statKey = 0;
    platform::DynKey stop = 0;
    if (source.OpenDynDataKey("PerfStats\\StopStat", true, &stop) == platform::PERF_ERROR_SUCCESS) {
        quint32 ignored = 0;
        // Reading the stop key stops the statistic.
        source.QueryDynDataValue(stop, kStatValue, &ignored);
        source.CloseDynDataKey(stop);
    }
}

quint32 BufferSize()
{
    return g.bufferSize;
}

} // namespace CpuUsage
