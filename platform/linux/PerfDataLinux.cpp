// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PerfDataLinux.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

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

} // namespace

ProcStatTicks::ProcStatTicks(const QByteArray& procRoot)
    : m_path(procRoot + "/stat")
{
    const long tick = sysconf(_SC_CLK_TCK);
    if (tick > 0)
        m_tick = tick;
    m_text.resize(4096);   // the cpu lines come first; grown when they do not fit
}

ProcStatTicks::~ProcStatTicks()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProcStatTicks::Read(ProcessorTicks& ticks)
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
    ticks.ids.clear();
    ticks.idle.clear();
    ticks.totalIdle = -1;
    ticks.ticksPerSecond = m_tick;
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
        const qint64 idle = f[3] + f[4];
        if (id < 0) {
            ticks.totalIdle = idle;
        } else {
            ticks.ids.push_back(id);        // grows only when processors come online
            ticks.idle.push_back(idle);
        }
        if (!nl)
            break;
        p = nl + 1;
    }
    // Without the total line the block has no _Total to give.
    return ticks.totalIdle >= 0 && !ticks.ids.empty();
}

LinuxPerfData::LinuxPerfData(const QByteArray& procRoot)
    : PerfBlockWriter(std::make_unique<ProcStatTicks>(procRoot))
{
}

} // namespace platform
