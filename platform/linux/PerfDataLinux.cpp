#include "platform/linux/PerfDataLinux.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr quint32 kProcessorObject = 238;
constexpr quint32 kIdleCounter = 6;
constexpr qint64 kUnixEpochAsFileTime = 116444736000000000LL;

// Skips blanks, then reads one unsigned decimal; false at the end of the line.
bool nextNumber(const char*& p, const char* end, qint64* value)
{
    while (p < end && *p == ' ')
        ++p;
    if (p >= end || *p < '0' || *p > '9')
        return false;
    quint64 v = 0;
    const auto r = std::from_chars(p, end, v);
    p = r.ptr;
    *value = qint64(std::min<quint64>(v, quint64(1) << 62));
    return true;
}

// Wall-clock time in 100-ns units since 1601, cut to whole milliseconds like
// the block's SYSTEMTIME, so that idle time never outgrows the reported time.
qint64 nowFileTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 ms = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return ms * 10000 + kUnixEpochAsFileTime;
}

} // namespace

LinuxPerfData::LinuxPerfData(const QByteArray& procRoot)
    : m_path(procRoot + "/stat")
{
    const long tick = sysconf(_SC_CLK_TCK);
    if (tick > 0)
        m_tick = tick;
    m_text.resize(4096);   // the cpu lines come first; grown when they do not fit
}

LinuxPerfData::~LinuxPerfData()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Reads the cpu lines into m_idle: processors first, the total last.
bool LinuxPerfData::readStat()
{
    if (m_fd < 0) {
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return false;
    }
    ssize_t got = 0;
    for (;;) {
        got = ::pread(m_fd, m_text.data(), m_text.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        // A full buffer may have cut the cpu lines: look for the first line
        // after them, else grow and read again.
        if (size_t(got) < m_text.size())
            break;
        const char* text = m_text.data();
        const char* end = text + got;
        bool complete = false;
        for (const char* line = text; line < end;) {
            const char* nl = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
            if (!nl)
                break;
            if (std::strncmp(line, "cpu", 3) != 0 && nl > line) {
                complete = true;
                break;
            }
            line = nl + 1;
        }
        if (complete || m_text.size() >= (size_t(1) << 24))
            break;
        m_text.resize(m_text.size() * 2);
    }

    const char* p = m_text.data();
    const char* const end = p + got;
    qint64 totalIdle = -1;
    int cpus = 0;
    const qint64 unit = 10000000;   // 100-ns units per second
    while (p < end && end - p >= 3 && std::memcmp(p, "cpu", 3) == 0) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* q = p + 3;
        int id = -1;
        if (q < lineEnd && *q >= '0' && *q <= '9') {
            const auto r = std::from_chars(q, lineEnd, id);
            q = r.ptr;
            if (r.ec != std::errc())
                return false;
        }
        // user nice system idle iowait ...
        qint64 f[5] = {0, 0, 0, 0, 0};
        int n = 0;
        while (n < 5 && nextNumber(q, lineEnd, &f[n]))
            ++n;
        if (n < 4)
            return false;
        const qint64 idle = (f[3] + f[4]) / m_tick * unit + (f[3] + f[4]) % m_tick * unit / m_tick;
        if (id < 0) {
            totalIdle = idle;
        } else {
            if (size_t(cpus) + 1 >= m_idle.size()) {
                // Grows only when processors come online.
                const size_t n = std::max<size_t>(m_idle.size() * 2, 64);
                m_idle.resize(n);
                m_ids.resize(n);
            }
            m_idle[size_t(cpus)] = idle;
            m_ids[size_t(cpus)] = id;
            ++cpus;
        }
        if (!nl)
            break;
        p = nl + 1;
    }
    if (totalIdle < 0 || cpus == 0)
        return false;
    m_idle[size_t(cpus)] = totalIdle / cpus;
    m_ids[size_t(cpus)] = -1;
    if (cpus + 1 != m_instances) {
        m_instances = cpus + 1;
        m_started = false;
    }
    return true;
}

long LinuxPerfData::QueryPerformanceData(const char* valueName, quint8* data, quint32* size)
{
    if (!size || !valueName || std::strcmp(valueName, "238") != 0)
        return PERF_ERROR_FILE_NOT_FOUND;
    if (!readStat())
        return PERF_ERROR_INVALID_DATA;

    const qint64 now = nowFileTime();
    if (m_reported.size() < size_t(m_instances))
        m_reported.resize(size_t(m_instances));
    // The kernel's idle counts are whole ticks while the time stamp counts
    // milliseconds, and iowait may step back: let each reported idle follow
    // the kernel's but never grow faster than the clock nor decrease.
    const qint64 elapsed = m_started ? std::max<qint64>(now - m_lastTime, 0) : 0;
    for (int i = 0; i < m_instances; ++i) {
        qint64& r = m_reported[size_t(i)];
        if (!m_started)
            r = m_idle[size_t(i)];
        else
            r += std::clamp<qint64>(m_idle[size_t(i)] - r, 0, elapsed);
    }
    m_started = true;
    m_lastTime = now;

    const quint32 need = blockSize(m_instances);
    if (!data || *size < need) {
        *size = need;
        return PERF_ERROR_MORE_DATA;
    }
    write(data, now);
    *size = need;
    return PERF_ERROR_SUCCESS;
}

void LinuxPerfData::write(quint8* data, qint64 now) const
{
    const quint32 total = blockSize(m_instances);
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
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterType), PERF_100NSEC_TIMER_INV);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterSize), 8);
    perfWrite<quint32>(def + offsetof(PERF_COUNTER_DEFINITION, CounterOffset), 8);

    // Instances: definition (24), name in a 16-byte slot, counter block (16).
    quint8* inst = obj + defLen;
    for (int i = 0; i < m_instances; ++i, inst += kInstanceBytes) {
        char name[8] = "_Total";
        const int id = m_ids[size_t(i)];
        if (id >= 0) {
            const auto r = std::to_chars(name, name + 7, id);
            *(r.ec == std::errc() ? r.ptr : name) = '\0';
        }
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

bool LinuxPerfData::GetVersionEx(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return false;
    *info = OSVERSIONINFOA{};
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    utsname u{};
    if (uname(&u) == 0) {
        const char* p = u.release;
        const char* end = p + std::strlen(p);
        auto r = std::from_chars(p, end, info->dwMajorVersion);
        if (r.ptr < end && *r.ptr == '.')
            std::from_chars(r.ptr + 1, end, info->dwMinorVersion);
    }
    return true;
}

// The consumer family's statistic does not exist here.
long LinuxPerfData::OpenDynDataKey(const char*, bool, DynKey* key)
{
    if (key)
        *key = 0;
    return PERF_ERROR_FILE_NOT_FOUND;
}

long LinuxPerfData::QueryDynDataValue(DynKey, const char*, quint32*)
{
    return PERF_ERROR_FILE_NOT_FOUND;
}

void LinuxPerfData::CloseDynDataKey(DynKey) {}

} // namespace platform
