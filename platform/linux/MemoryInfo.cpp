#include "platform/linux/MemoryInfo.h"

#include <QFile>
#include <QHash>

namespace platform {

bool readMemoryStatus(const QString& meminfoPath, MEMORYSTATUSEX* status)
{
    if (!status)
        return false;
    QFile f(meminfoPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QHash<QByteArray, quint64> kb;
    // procfs files report size 0: read until the end instead of by size.
    const QByteArray all = f.readAll();
    for (const QByteArray& line : all.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        bool ok = false;
        const quint64 v = line.mid(colon + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        if (ok)
            kb.insert(line.left(colon), v);
    }
    const quint64 total = kb.value("MemTotal");
    if (total == 0)
        return false;
    // Kernels before 3.14 have no MemAvailable: free plus reclaimable caches.
    quint64 avail = kb.contains("MemAvailable")
                        ? kb.value("MemAvailable")
                        : kb.value("MemFree") + kb.value("Buffers") + kb.value("Cached")
                              + kb.value("SReclaimable");
    avail = qMin(avail, total);

    status->dwMemoryLoad = quint32((total - avail) * 100 / total);
    status->ullTotalPhys = total * 1024;
    status->ullAvailPhys = avail * 1024;
    const quint64 swapTotal = kb.value("SwapTotal");
    const quint64 swapFree = qMin(kb.value("SwapFree"), swapTotal);
    status->ullTotalPageFile = (total + swapTotal) * 1024;
    status->ullAvailPageFile = (avail + swapFree) * 1024;
    status->ullTotalVirtual = 0;
    status->ullAvailVirtual = 0;
    status->ullAvailExtendedVirtual = 0;
    return true;
}

} // namespace platform
