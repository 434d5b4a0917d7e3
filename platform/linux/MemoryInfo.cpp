// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/MemoryInfo.h"


#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Indexes kFields, kb and seen alike, so a new field needs its name at the same position in
// kFields.
enum Field { MemTotal, MemFree, MemAvailable, Buffers, Cached, SReclaimable, SwapTotal, SwapFree, FieldCount };

constexpr struct {
    const char* name;
    size_t length;
} kFields[FieldCount] = {
    {"MemTotal", 8}, {"MemFree", 7}, {"MemAvailable", 12}, {"Buffers", 7},
    {"Cached", 6},   {"SReclaimable", 12}, {"SwapTotal", 9}, {"SwapFree", 8},
};

// The file is a few kB; what does not fit is past the fields read here.
constexpr size_t kBufferSize = 8192;

} // namespace

// Collects the known fields in one pass over the text, then derives the status from them; nothing
// is written to *status before the last check has passed.
bool readMemoryStatus(const char* meminfoPath, MEMORYSTATUSEX* status)
{
    if (!status || !meminfoPath)
        return false;
    const int fd = ::open(meminfoPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Not NUL-terminated: the parsing below stays inside [buf, end).
    char buf[kBufferSize];
    size_t len = 0;
    // procfs files report size 0: read until the end instead of by size.
    while (len < sizeof buf) {
        const ssize_t got = ::read(fd, buf + len, sizeof buf - len);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the loop like the end of the file, and what was read so far is parsed.
        if (got <= 0)
            break;
        len += size_t(got);
    }
    ::close(fd);

    quint64 kb[FieldCount] = {};
    bool seen[FieldCount] = {};
    const char* const end = buf + len;
    for (const char* line = buf; line < end;) {
        const char* nl = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = nl ? nl : end;
        const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(lineEnd - line)));
        if (colon && colon > line) {
            const size_t keyLen = size_t(colon - line);
            for (int f = 0; f < FieldCount; ++f) {
                // The whole key must match, so "SwapCached" is not taken for "Cached".
                if (keyLen != kFields[f].length || std::memcmp(line, kFields[f].name, keyLen) != 0)
                    continue;
                const char* p = colon + 1;
                while (p < lineEnd && (*p == ' ' || *p == '\t'))
                    ++p;
                quint64 v = 0;
                bool digits = false;
                // Below 2^58 another digit cannot overflow 64 bits. A longer number stops the loop
                // on a digit, so the check after it rejects the value.
                while (p < lineEnd && *p >= '0' && *p <= '9' && v < (quint64(1) << 58)) {
                    v = v * 10 + quint64(*p - '0');
                    digits = true;
                    ++p;
                }
                // A number must end at a blank or the line's end.
                if (digits && (p == lineEnd || *p == ' ' || *p == '\t')) {
                    kb[f] = v;
                    seen[f] = true;
                }
                break;
            }
        }
        if (!nl)
            break;
        line = nl + 1;
    }

    // Also zero when the line is absent or its number was rejected; this keeps the division below
    // valid.
    const quint64 total = kb[MemTotal];
    if (total == 0)
        return false;
    // Kernels before 3.14 have no MemAvailable: free plus reclaimable caches.
    quint64 avail = seen[MemAvailable] ? kb[MemAvailable]
                                       : kb[MemFree] + kb[Buffers] + kb[Cached] + kb[SReclaimable];
    // More available than total would wrap the unsigned subtraction below.
    avail = qMin(avail, total);

    // Percent in use, rounded down: 16,000,000 kB with 4,000,000 available gives 75.
    status->dwMemoryLoad = quint32((total - avail) * 100 / total);
    // The table counts in units of 1024 bytes, the status in bytes.
    status->ullTotalPhys = total * 1024;
    status->ullAvailPhys = avail * 1024;
    const quint64 swapTotal = kb[SwapTotal];
    const quint64 swapFree = qMin(kb[SwapFree], swapTotal);
    // The page file figures cover memory plus swap: 16,000,000 kB and 2,000,000 kB of swap give
    // 18,000,000 * 1024 bytes. Without swap they equal the physical ones.
    status->ullTotalPageFile = (total + swapTotal) * 1024;
    status->ullAvailPageFile = (avail + swapFree) * 1024;
    status->ullTotalVirtual = 0;
    status->ullAvailVirtual = 0;
    status->ullAvailExtendedVirtual = 0;
    return true;
}

} // namespace platform
