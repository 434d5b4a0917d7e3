// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/PerfBlockWriter.h"

#include <QDateTime>
#include <QSysInfo>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Answers a query for the processor object with a binary block in the layout of the Windows
// performance data. Each accepted query runs sample(), which turns the reader's ticks into idle
// times in 100-ns units, then limits how far each reported value may move since the last query,
// and lets write() lay out the bytes once the buffer is large enough. sample() also sets
// m_instances, which bounds the later loops because the kept vectors may be longer. The version
// query parses the kernel's release text, and a dynamic data key is never found.
constexpr quint32 kProcessorObject = 238;
constexpr quint32 kIdleCounter = 6;
constexpr qint64 kUnixEpochAsFileTime = 116444736000000000LL;

// Wall-clock time in 100-ns units since 1601, cut to whole milliseconds like
// the block's SYSTEMTIME, so that idle time never outgrows the reported time.
qint64 nowFileTime()
{
    return QDateTime::currentMSecsSinceEpoch() * 10000 + kUnixEpochAsFileTime;
}

// Ticks to 100-ns units without overflow for any count of ticks below 2^62.
qint64 toFileTime(qint64 ticks, qint64 perSecond)
{
    const qint64 unit = 10000000;
    // Whole seconds and the remainder are scaled apart, so ticks times unit is never formed: 12345
    // ticks at 100 a second give 1230000000 + 4500000 = 1234500000.
    return ticks / perSecond * unit + ticks % perSecond * unit / perSecond;
}

} // namespace

PerfBlockWriter::PerfBlockWriter(std::unique_ptr<ProcessorTickReader> reader) : m_reader(std::move(reader)) {}

PerfBlockWriter::~PerfBlockWriter() = default;

// The port's ticks into m_idle: processors first, the total last.
bool PerfBlockWriter::sample()
{
    if (!m_reader || !m_reader->Read(m_ticks))
        return false;
    const ProcessorTicks& t = m_ticks;
    const size_t cpus = t.ids.size();
    // The code below relies on these checks: ids and idle are indexed together, and both
    // ticksPerSecond and cpus are divisors.
    if (cpus == 0 || t.idle.size() != cpus || t.ticksPerSecond <= 0)
        return false;
    if (m_idle.size() < cpus + 1) {
        // Grows only when processors come online.
        const size_t n = std::max({m_idle.size() * 2, size_t(64), cpus + 1});
        m_idle.resize(n);
        m_ids.resize(n);
    }
    for (size_t i = 0; i < cpus; ++i) {
        m_idle[i] = toFileTime(t.idle[i], t.ticksPerSecond);
        m_ids[i] = t.ids[i];
    }
    qint64 totalTicks = t.totalIdle;
    if (totalTicks < 0) {
        totalTicks = 0;
        for (size_t i = 0; i < cpus; ++i)
            totalTicks = t.idle[i] > std::numeric_limits<qint64>::max() - totalTicks
                ? std::numeric_limits<qint64>::max() : totalTicks + t.idle[i];
    }
    // Converted first, then averaged: 4 processors with 40000 ticks in all at 100 a second give
    // 4000000000 / 4 = 1000000000, on the same scale as a single processor.
    m_idle[cpus] = toFileTime(totalTicks, t.ticksPerSecond) / qint64(cpus);
    // No processor number; write() keeps the name _Total for a negative id.
    m_ids[cpus] = -1;
    // With another count the total moves to another index, so the last query's values no longer
    // match their slots and reporting starts over.
    if (int(cpus) + 1 != m_instances) {
        m_instances = int(cpus) + 1;
        m_started = false;
    }
    return true;
}

long PerfBlockWriter::QueryPerformanceData(const char* valueName, quint8* data, quint32* size)
{
    if (!size || !valueName || std::strcmp(valueName, "238") != 0)
        return PERF_ERROR_FILE_NOT_FOUND;
    // Must come before any use of m_instances here, since the count may change with this reading.
    if (!sample())
        return PERF_ERROR_INVALID_DATA;

    const qint64 now = nowFileTime();
    if (m_reported.size() < size_t(m_instances))
        m_reported.resize(size_t(m_instances));
    // The kernel's idle counts are whole ticks while the time stamp counts
    // milliseconds, and iowait may step back: let each reported idle follow
    // the kernel's but never grow faster than the clock nor decrease.
    const qint64 elapsed = m_started ? std::max<qint64>(now - m_lastTime, 0) : 0;
    // With r at 1000000, a kernel idle of 1200000 and 150000 elapsed, r becomes 1150000 and the
    // other 50000 can follow later. A kernel idle below r, or a clock set back, leaves r as it is.
    for (int i = 0; i < m_instances; ++i) {
        qint64& r = m_reported[size_t(i)];
        if (!m_started)
            r = m_idle[size_t(i)];
        else
            r += std::clamp<qint64>(m_idle[size_t(i)] - r, 0, elapsed);
    }
    // Kept even when the buffer turns out too small, so the caller's retry is measured from this
    // query.
    m_started = true;
    m_lastTime = now;

    const quint32 need = blockSize(m_instances);
    // *size is the room on entry and the block's size on return: 4 processors and the total need
    // 192 + 5 * 56 = 472 bytes. A null data only asks for the size.
    if (!data || *size < need) {
        *size = need;
        return PERF_ERROR_MORE_DATA;
    }
    write(data, now);
    *size = need;
    return PERF_ERROR_SUCCESS;
}

void PerfBlockWriter::write(quint8* data, qint64 now) const
{
    const quint32 total = blockSize(m_instances);
    // Fields not written below stay zero, as do the rest of each name slot and the 4 bytes before
    // each counter value.
    std::memset(data, 0, total);

    // Data block header.
    const char16_t sig[4] = {u'P', u'E', u'R', u'F'};
    for (int i = 0; i < 4; ++i)
        perfWrite<quint16>(data + 2 * i, quint16(sig[i]));
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, LittleEndian), 1);
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, Version), 1);
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, Revision), 1);
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, TotalByteLength), total);
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, HeaderLength), sizeof(PERF_DATA_BLOCK));
    perfWrite<quint32>(data + offsetof(PERF_DATA_BLOCK, NumObjectTypes), 1);
    perfWrite<qint32>(data + offsetof(PERF_DATA_BLOCK, DefaultObject), qint32(kProcessorObject));
    SYSTEMTIME st{};
    FileTimeToSystemTime(now, &st);
    quint8* t = data + offsetof(PERF_DATA_BLOCK, SystemTime);
    const quint16 fields[8] = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay,
                               st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        perfWrite<quint16>(t + 2 * i, fields[i]);
    // One clock gives both time stamps, so PerfFreq is the number of 100-ns units in a second.
    perfWrite<qint64>(data + offsetof(PERF_DATA_BLOCK, PerfTime), now);
    perfWrite<qint64>(data + offsetof(PERF_DATA_BLOCK, PerfFreq), 10000000);
    perfWrite<qint64>(data + offsetof(PERF_DATA_BLOCK, PerfTime100nSec), now);

    // The processor object with its one counter definition.
    quint8* obj = data + sizeof(PERF_DATA_BLOCK);
    const quint32 defLen = sizeof(PERF_OBJECT_TYPE) + sizeof(PERF_COUNTER_DEFINITION);
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, TotalByteLength), total - quint32(sizeof(PERF_DATA_BLOCK)));
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, DefinitionLength), defLen);
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, HeaderLength), sizeof(PERF_OBJECT_TYPE));
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, ObjectNameTitleIndex), kProcessorObject);
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, ObjectHelpTitleIndex), kProcessorObject + 1);
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, DetailLevel), 100);
    perfWrite<quint32>(obj + offsetof(PERF_OBJECT_TYPE, NumCounters), 1);
    perfWrite<qint32>(obj + offsetof(PERF_OBJECT_TYPE, DefaultCounter), 0);
    perfWrite<qint32>(obj + offsetof(PERF_OBJECT_TYPE, NumInstances), m_instances);
    perfWrite<qint64>(obj + offsetof(PERF_OBJECT_TYPE, PerfTime), now);
    perfWrite<qint64>(obj + offsetof(PERF_OBJECT_TYPE, PerfFreq), 10000000);

    quint8* def = obj + sizeof(PERF_OBJECT_TYPE);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, ByteLength), sizeof(PERF_COUNTER_DEFINITION));
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterNameTitleIndex), kIdleCounter);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterHelpTitleIndex), kIdleCounter + 1);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, DetailLevel), 100);
    // An inverse timer: readers take the share of time the counter does not cover. Idle growing by
    // 7500000 in 10000000 units means 25 percent busy; idle growing faster than time would come
    // out negative.
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterType), PERF_100NSEC_TIMER_INV);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterSize), 8);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterOffset), 8);

    // Instances: definition (24), name in a 16-byte slot, counter block (16).
    quint8* inst = obj + defLen;
    for (int i = 0; i < m_instances; ++i, inst += kInstanceBytes) {
        char name[8] = "_Total";
        const int id = m_ids[size_t(i)];
        if (id >= 0) {
            // At most 7 digits leave room for the terminator; a longer number fails and gives an
            // empty name.
            const auto r = std::to_chars(name, name + 7, id);
            *(r.ec == std::errc() ? r.ptr : name) = '\0';
        }
        // In bytes and with the terminator: _Total takes 7 * 2 = 14, and 7 digits just fill the
        // 16-byte slot.
        const quint32 nameLen = quint32(std::strlen(name) + 1) * 2;
        perfWrite<quint32>(inst + offsetof(PERF_INSTANCE_DEFINITION, ByteLength), 40);
        perfWrite<quint32>(inst + offsetof(PERF_INSTANCE_DEFINITION, UniqueID), quint32(-1));
        perfWrite<quint32>(inst + offsetof(PERF_INSTANCE_DEFINITION, NameOffset), sizeof(PERF_INSTANCE_DEFINITION));
        perfWrite<quint32>(inst + offsetof(PERF_INSTANCE_DEFINITION, NameLength), nameLen);
        for (quint32 c = 0; c * 2 < nameLen; ++c)
            perfWrite<quint16>(inst + sizeof(PERF_INSTANCE_DEFINITION) + 2 * c, quint16(quint8(name[c])));
        quint8* block = inst + 40;
        perfWrite<quint32>(block, 16);
        perfWrite<qint64>(block + 8, m_reported[size_t(i)]);
    }
}

bool PerfBlockWriter::GetVersionEx(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return false;
    *info = OSVERSIONINFOA{};
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    const QByteArray release = QSysInfo::kernelVersion().toLatin1();
    const char* p = release.constData();
    const char* end = p + release.size();
    auto r = std::from_chars(p, end, info->dwMajorVersion);
    // from_chars stops at the first character that is no digit: 12.3.4 gives major 12 and minor 3,
    // and without a dot the minor version is left as reset above.
    if (r.ptr < end && *r.ptr == '.')
        std::from_chars(r.ptr + 1, end, info->dwMinorVersion);
    return true;
}

long PerfBlockWriter::OpenDynDataKey(const char*, bool, DynKey* key)
{
    if (key)
        *key = 0;
    return PERF_ERROR_FILE_NOT_FOUND;
}

long PerfBlockWriter::QueryDynDataValue(DynKey, const char*, quint32*)
{
    return PERF_ERROR_FILE_NOT_FOUND;
}

void PerfBlockWriter::CloseDynDataKey(DynKey) {}

} // namespace platform
