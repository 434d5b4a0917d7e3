// SPDX-License-Identifier: GPL-3.0-or-later
// The processor object walk over a performance data block from outside:
// counts, lengths and offsets are all the input's. Two samples are taken
// (the input is split where the first block's TotalByteLength says), then
// every processor's load is read.
#include "measure/CpuUsage.h"
#include "platform/PerfData.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Serves fuzz input as performance data to the CPU usage code. Each run registers the source,
// collects from the first block, swaps in the second, collects again and reads the loads. The one
// static source outlives the run, since its pointer stays registered after the return.
class Source : public platform::PerfDataSource {
public:
    QByteArray block;
    long QueryPerformanceData(const char*, quint8* data, quint32* size) override
    {
        // A buffer that is too small gets the needed size and no data: with room for 100 bytes and
        // a block of 300, the caller reads back 300 and can retry.
        if (quint64(block.size()) > *size) {
            *size = quint32(block.size());
            return platform::PERF_ERROR_MORE_DATA;
        }
        std::memcpy(data, block.constData(), size_t(block.size()));
        *size = quint32(block.size());
        return platform::PERF_ERROR_SUCCESS;
    }
    bool GetVersionEx(platform::OSVERSIONINFOA* info) override
    {
        info->dwPlatformId = platform::VER_PLATFORM_WIN32_NT;
        return true;
    }
    long OpenDynDataKey(const char*, bool, platform::DynKey*) override { return platform::PERF_ERROR_FILE_NOT_FOUND; }
    long QueryDynDataValue(platform::DynKey, const char*, quint32*) override { return platform::PERF_ERROR_FILE_NOT_FOUND; }
    void CloseDynDataKey(platform::DynKey) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Source source;
    platform::setPerfDataSource(&source);

    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype split = all.size();
    // The length at bytes 20 to 23 needs 24 bytes of input. With 100 bytes and a total of 40, the
    // samples are 40 and 60 bytes; a total of 0, or of 100 and more, uses the whole input twice.
    if (size >= 24) {
        const quint32 total = platform::perfRead<quint32>(data + 20);
        if (total > 0 && total < size)
            split = qsizetype(total);
    }
    const QByteArray first = all.left(split);
    const QByteArray second = split < all.size() ? all.mid(split) : first;

    try {
        CpuUsageInitialize();
        source.block = first;
        CollectCPUData();
        source.block = second;
        CollectCPUData();
        const qint32 n = GetCPUCount();
        if (n < 0)
            std::abort();
        for (qint32 i = 0; i < n; ++i) {
            const double u = GetCPUUsage(i);
            if (std::isnan(u))
                std::abort();
        }
    } catch (const ECpuUsage&) {
    }
    // Reached after a refused block too, so the buffer limit of 64 MiB plus 4096 bytes holds on
    // both paths.
    if (CpuUsage::BufferSize() > (64u << 20) + 4096)
        std::abort();
    CpuUsageFinalize();
    return 0;
}
