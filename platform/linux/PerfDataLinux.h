// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Processor ticks read from <procRoot>/stat for the portable block writer:
// the cpuN lines are the processors, the "cpu" line their total; idle time
// is idle + iowait.
//
// The file stays open between queries and is read into a kept buffer, so a
// warm query allocates nothing. Replace the file in place (not by rename)
// when changing a fixture between queries.
#include "platform/common/PerfBlockWriter.h"

#include <QByteArray>
#include <vector>

namespace platform {

class ProcStatTicks : public ProcessorTickReader {
public:
    explicit ProcStatTicks(const QByteArray& procRoot);
    ~ProcStatTicks() override;
    ProcStatTicks(const ProcStatTicks&) = delete;
    ProcStatTicks& operator=(const ProcStatTicks&) = delete;

    bool Read(ProcessorTicks& ticks) override;

private:
    QByteArray m_path;
    int m_fd = -1;
    std::vector<char> m_text;           // the file's text, grown until the cpu lines fit
    long m_tick = 100;                  // USER_HZ
};

// The block over /proc/stat.
class LinuxPerfData : public PerfBlockWriter {
public:
    explicit LinuxPerfData(const QByteArray& procRoot);
};

} // namespace platform
