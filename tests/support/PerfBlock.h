// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hand-built performance data blocks and a fake performance data source.
// The writer uses its own offsets (not the platform records), so a layout
// mistake on either side shows.
#include "measure/CpuUsage.h"
#include "platform/PerfData.h"
#include "platform/common/PerfBlockWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>
#include <functional>

namespace cputest {

// Runs f and returns the ECpuUsage message, or "no error".
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECpuUsage& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("no error");
}

inline void put16(QByteArray& b, qsizetype at, quint16 v) { platform::perfWrite<quint16>(b.data() + at, v); }
inline void put32(QByteArray& b, qsizetype at, quint32 v) { platform::perfWrite<quint32>(b.data() + at, v); }
inline void put64(QByteArray& b, qsizetype at, qint64 v) { platform::perfWrite<qint64>(b.data() + at, v); }

struct Object {
    quint32 title = 238;
    QList<quint32> counters = {4, 6};       // title indexes, one 64-bit value each
    QList<QList<qint64>> instances;         // per instance, the counter values
    quint32 padding = 0;                    // extra bytes at the end of the object
};

// Offsets of the first object's parts, filled by build() for corrupting tests.
struct Layout {
    qsizetype object = 0;
    qsizetype firstDefinition = 0;
    qsizetype firstInstance = 0;
    qsizetype firstCounterBlock = 0;
};

// SystemTime 2024-03-05 10:20:30.000 plus ms milliseconds (ms < 30000).
inline QByteArray build(const QList<Object>& objects, int ms, Layout* layout = nullptr)
{
    QByteArray b(88, '\0');
    const char16_t sig[4] = {u'P', u'E', u'R', u'F'};
    for (int i = 0; i < 4; ++i)
        put16(b, 2 * i, quint16(sig[i]));
    put32(b, 8, 1);
    put32(b, 24, 88);                        // HeaderLength
    put32(b, 28, quint32(objects.size()));   // NumObjectTypes
    const quint16 st[8] = {2024, 3, 2, 5, 10, 20, quint16(30 + ms / 1000), quint16(ms % 1000)};
    for (int i = 0; i < 8; ++i)
        put16(b, 36 + 2 * i, st[i]);

    for (const Object& o : objects) {
        const qsizetype obj = b.size();
        const quint32 defLen = 64 + 40 * quint32(o.counters.size());
        b.append(QByteArray(defLen, '\0'));
        put32(b, obj + 4, defLen);           // DefinitionLength
        put32(b, obj + 8, 64);               // HeaderLength
        put32(b, obj + 12, o.title);
        put32(b, obj + 32, quint32(o.counters.size()));
        put32(b, obj + 40, quint32(o.instances.size()));
        for (int c = 0; c < o.counters.size(); ++c) {
            const qsizetype d = obj + 64 + 40 * c;
            put32(b, d, 40);
            put32(b, d + 4, o.counters[c]);
            put32(b, d + 32, 8);
            put32(b, d + 36, 8 + 8 * quint32(c));    // CounterOffset
        }
        if (layout && layout->object == 0) {
            layout->object = obj;
            layout->firstDefinition = obj + 64;
            layout->firstInstance = b.size();
            layout->firstCounterBlock = b.size() + 32;
        }
        for (const QList<qint64>& values : o.instances) {
            const qsizetype inst = b.size();
            b.append(QByteArray(32, '\0'));          // definition + 8-byte name
            put32(b, inst, 32);
            put32(b, inst + 16, 24);
            put32(b, inst + 20, 4);
            put16(b, inst + 24, u'x');
            const qsizetype block = b.size();
            const quint32 blockLen = 8 + 8 * quint32(values.size());
            b.append(QByteArray(blockLen, '\0'));
            put32(b, block, blockLen);
            for (int c = 0; c < values.size(); ++c)
                put64(b, block + 8 + 8 * c, values[c]);
        }
        b.append(QByteArray(o.padding, '\0'));
        put32(b, obj, quint32(b.size() - obj));      // TotalByteLength
    }
    put32(b, 20, quint32(b.size()));
    return b;
}

// Processor object with one counter 6 value per instance.
inline QByteArray processors(const QList<qint64>& idle, int ms, Layout* layout = nullptr)
{
    Object o;
    for (qint64 v : idle)
        o.instances.append({v * 3, v});      // counter 4 first, then 6
    return build({o}, ms, layout);
}

class FakeSource : public platform::PerfDataSource {
public:
    // NT family
    QByteArray block;
    long result = platform::PERF_ERROR_SUCCESS;
    qint64 reportedSize = -1;                // size answered on success; -1: the block's
    QList<quint32> querySizes;
    // family
    bool versionFails = false;
    quint32 platformId = platform::VER_PLATFORM_WIN32_NT;
    // consumer family
    bool startFails = false;
    bool dataFails = false;
    quint32 usage = 0;
    QStringList log;                          // "open <key>", "read <key>", "close <key>"

    long QueryPerformanceData(const char* valueName, quint8* data, quint32* size) override
    {
        querySizes.append(*size);
        if (std::strcmp(valueName, "238") != 0)
            return platform::PERF_ERROR_FILE_NOT_FOUND;
        if (result != platform::PERF_ERROR_SUCCESS)
            return result;
        if (*size < quint32(block.size())) {
            std::memcpy(data, block.constData(), *size);    // a partial block, as allowed
            return platform::PERF_ERROR_MORE_DATA;
        }
        std::memcpy(data, block.constData(), size_t(block.size()));
        *size = reportedSize < 0 ? quint32(block.size()) : quint32(reportedSize);
        return platform::PERF_ERROR_SUCCESS;
    }

    bool GetVersionEx(platform::OSVERSIONINFOA* info) override
    {
        if (versionFails || info->dwOSVersionInfoSize != 148)
            return false;
        info->dwPlatformId = platformId;
        return true;
    }

    long OpenDynDataKey(const char* subKey, bool, platform::DynKey* key) override
    {
        const QString name = QString::fromLatin1(subKey);
        log.append("open " + name);
        if ((startFails && name == "PerfStats\\StartStat") || (dataFails && name == "PerfStats\\StatData"))
            return platform::PERF_ERROR_FILE_NOT_FOUND;
        m_open.append(name);
        *key = platform::DynKey(m_open.size());
        return platform::PERF_ERROR_SUCCESS;
    }

    long QueryDynDataValue(platform::DynKey key, const char* valueName, quint32* value) override
    {
        if (key == 0 || key > platform::DynKey(m_open.size()) || std::strcmp(valueName, "KERNEL\\CPUUsage") != 0)
            return platform::PERF_ERROR_FILE_NOT_FOUND;
        log.append("read " + m_open[qsizetype(key - 1)]);
        *value = usage;
        return platform::PERF_ERROR_SUCCESS;
    }

    void CloseDynDataKey(platform::DynKey key) override
    {
        if (key > 0 && key <= platform::DynKey(m_open.size()))
            log.append("close " + m_open[qsizetype(key - 1)]);
    }

private:
    QStringList m_open;
};

// Processor ticks handed to the portable block writer, as a port would.
class FakeTicks : public platform::ProcessorTickReader {
public:
    platform::ProcessorTicks next;
    bool fails = false;
    bool Read(platform::ProcessorTicks& ticks) override
    {
        if (fails)
            return false;
        ticks = next;
        return true;
    }
};

} // namespace cputest
