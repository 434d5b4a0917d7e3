#pragma once
// Processor performance data built from <procRoot>/stat: one instance per
// online processor (cpuN lines) and the total ("cpu" line) last, counter 6
// holding the cumulative idle time (idle + iowait) in 100-ns units. The
// total's idle is divided by the processor count so that it is the average.
//
// The file stays open between queries and is read into a kept buffer, so a
// warm query allocates nothing. Replace the file in place (not by rename)
// when changing a fixture between queries.
#include "platform/PerfData.h"
#include <QByteArray>
#include <vector>

namespace platform {

class LinuxPerfData : public PerfDataSource {
public:
    explicit LinuxPerfData(const QByteArray& procRoot);
    ~LinuxPerfData() override;
    LinuxPerfData(const LinuxPerfData&) = delete;
    LinuxPerfData& operator=(const LinuxPerfData&) = delete;

    long QueryPerformanceData(const char* valueName, quint8* data, quint32* size) override;
    bool GetVersionEx(OSVERSIONINFOA* info) override;
    long OpenDynDataKey(const char* subKey, bool allAccess, DynKey* key) override;
    long QueryDynDataValue(DynKey key, const char* valueName, quint32* value) override;
    void CloseDynDataKey(DynKey key) override;

    // Layout of the block, for tests.
    static constexpr quint32 kInstanceBytes = 56;     // definition + name + counter block
    static constexpr quint32 kHeadBytes = 88 + 64 + 40;
    static quint32 blockSize(int instances) { return kHeadBytes + quint32(instances) * kInstanceBytes; }

private:
    bool readStat();
    void write(quint8* data, qint64 now) const;

    QByteArray m_path;
    int m_fd = -1;
    std::vector<char> m_text;           // the file's text, grown until the cpu lines fit
    long m_tick = 100;                  // USER_HZ
    // Per instance (processors, then the total): id, idle read now, idle reported.
    std::vector<int> m_ids;
    std::vector<qint64> m_idle;
    std::vector<qint64> m_reported;
    int m_instances = 0;
    bool m_started = false;             // m_reported holds a previous query's values
    qint64 m_lastTime = 0;              // file time of that query
};

} // namespace platform
