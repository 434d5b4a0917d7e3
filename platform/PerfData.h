// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Performance data of the system, with the records and calls of the
// documented layout: the processor object (title index 238) as a data block
// filled by a registry-like query, the platform family, and the consumer
// family's dynamic-data keys.
//
// All records are little-endian and packed at their documented offsets
// (checked below). Readers must not cast a buffer to them: the data comes
// from outside and need not be aligned; use perfRead().
#include <QtGlobal>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace platform {

// Result codes of the query calls.
constexpr long PERF_ERROR_SUCCESS = 0;
constexpr long PERF_ERROR_FILE_NOT_FOUND = 2;
constexpr long PERF_ERROR_INVALID_DATA = 13;
constexpr long PERF_ERROR_MORE_DATA = 234;

constexpr quint32 VER_PLATFORM_WIN32_WINDOWS = 1;   // consumer family
constexpr quint32 VER_PLATFORM_WIN32_NT = 2;

struct SYSTEMTIME {
    quint16 wYear;
    quint16 wMonth;         // 1..12
    quint16 wDayOfWeek;     // 0 = Sunday
    quint16 wDay;
    quint16 wHour;
    quint16 wMinute;
    quint16 wSecond;
    quint16 wMilliseconds;
};

struct PERF_DATA_BLOCK {
    quint16 Signature[4];           // "PERF" in UTF-16
    quint32 LittleEndian;           // 1
    quint32 Version;
    quint32 Revision;
    quint32 TotalByteLength;
    quint32 HeaderLength;           // offset of the first object
    quint32 NumObjectTypes;
    qint32 DefaultObject;
    SYSTEMTIME SystemTime;          // UTC
    quint32 Reserved1;              // padding before the 64-bit fields
    qint64 PerfTime;
    qint64 PerfFreq;
    qint64 PerfTime100nSec;
    quint32 SystemNameLength;
    quint32 SystemNameOffset;
};

struct PERF_OBJECT_TYPE {
    quint32 TotalByteLength;        // to the next object
    quint32 DefinitionLength;       // offset of the first instance
    quint32 HeaderLength;           // offset of the first counter definition
    quint32 ObjectNameTitleIndex;
    quint32 ObjectNameTitle;
    quint32 ObjectHelpTitleIndex;
    quint32 ObjectHelpTitle;
    quint32 DetailLevel;
    quint32 NumCounters;
    qint32 DefaultCounter;
    qint32 NumInstances;
    quint32 CodePage;
    qint64 PerfTime;
    qint64 PerfFreq;
};

struct PERF_COUNTER_DEFINITION {
    quint32 ByteLength;             // to the next definition
    quint32 CounterNameTitleIndex;
    quint32 CounterNameTitle;
    quint32 CounterHelpTitleIndex;
    quint32 CounterHelpTitle;
    qint32 DefaultScale;
    quint32 DetailLevel;
    quint32 CounterType;
    quint32 CounterSize;
    quint32 CounterOffset;          // from the start of the counter block
};

struct PERF_INSTANCE_DEFINITION {
    quint32 ByteLength;             // offset of the instance's counter block
    quint32 ParentObjectTitleIndex;
    quint32 ParentObjectInstance;
    qint32 UniqueID;
    quint32 NameOffset;             // UTF-16 name, from the start of this record
    quint32 NameLength;             // in bytes, with the terminator
};

struct PERF_COUNTER_BLOCK {
    quint32 ByteLength;             // offset of the next instance
};

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(offsetof(PERF_DATA_BLOCK, HeaderLength) == 24);
static_assert(offsetof(PERF_DATA_BLOCK, NumObjectTypes) == 28);
static_assert(offsetof(PERF_DATA_BLOCK, SystemTime) == 36);
static_assert(offsetof(PERF_DATA_BLOCK, PerfTime) == 56);
static_assert(sizeof(PERF_DATA_BLOCK) == 88);
static_assert(offsetof(PERF_OBJECT_TYPE, ObjectNameTitleIndex) == 12);
static_assert(offsetof(PERF_OBJECT_TYPE, NumCounters) == 32);
static_assert(offsetof(PERF_OBJECT_TYPE, NumInstances) == 40);
static_assert(sizeof(PERF_OBJECT_TYPE) == 64);
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterOffset) == 36);
static_assert(sizeof(PERF_COUNTER_DEFINITION) == 40);
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == 24);
static_assert(sizeof(PERF_COUNTER_BLOCK) == 4);

// Counter type of an inverted 100-ns timer (the processor time counter).
constexpr quint32 PERF_100NSEC_TIMER_INV = 0x20570500;

// Reads a little-endian field of type T at p, which may be unaligned.
template <typename T>
inline T perfRead(const void* p)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, p, sizeof b);
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof b / 2; ++i)
            std::swap(b[i], b[sizeof b - 1 - i]);
    T v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

template <typename T>
inline void perfWrite(void* p, T v)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof b);
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < sizeof b / 2; ++i)
            std::swap(b[i], b[sizeof b - 1 - i]);
    std::memcpy(p, b, sizeof b);
}

struct OSVERSIONINFOA {
    quint32 dwOSVersionInfoSize = 148;
    quint32 dwMajorVersion = 0;
    quint32 dwMinorVersion = 0;
    quint32 dwBuildNumber = 0;
    quint32 dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

using DynKey = quintptr;            // an open dynamic-data key; 0 is none

class PerfDataSource {
public:
    virtual ~PerfDataSource() = default;

    // Fills data with the performance data block of the objects named in
    // valueName ("238": the processor object). *size is the buffer size on
    // entry and the size of the data on success. PERF_ERROR_MORE_DATA when
    // the block does not fit; the buffer's content is then unspecified.
    virtual long QueryPerformanceData(const char* valueName, quint8* data, quint32* size) = 0;

    // False when the version cannot be determined.
    virtual bool GetVersionEx(OSVERSIONINFOA* info) = 0;

    // Consumer family's dynamic-data keys ("PerfStats\StartStat", ...).
    // Open returns PERF_ERROR_SUCCESS and a key, or an error code.
    virtual long OpenDynDataKey(const char* subKey, bool allAccess, DynKey* key) = 0;
    virtual long QueryDynDataValue(DynKey key, const char* valueName, quint32* value) = 0;
    virtual void CloseDynDataKey(DynKey key) = 0;
};

PerfDataSource& perfDataSource();
void setPerfDataSource(PerfDataSource* fake);   // nullptr restores the system's

// 100-ns intervals since 1601-01-01 UTC; false for an invalid date or time.
bool SystemTimeToFileTime(const SYSTEMTIME& st, qint64* fileTime);
// The inverse, for builders of the block; false before 1601.
bool FileTimeToSystemTime(qint64 fileTime, SYSTEMTIME* st);

} // namespace platform
