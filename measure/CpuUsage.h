// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Processor load sampler. Each collection takes one sample of a cumulative
// idle counter per processor instance; a load is the share of the interval
// between the last two samples that the instance was busy. On the NT family
// the instances are the processors followed by their total.
//
// Failures are raised as ECpuUsage with fixed English messages. Main thread
// only.
#include <QtGlobal>
#include <stdexcept>

class ECpuUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace CpuUsage {

// Start-up: allocates the sample buffer and asks the platform family.
// Raises "Can't get the Windows version". Calling it again resets the
// module (first ending a running statistic), which tests rely on.
void CpuUsageInitialize();
// Shut-down: ReleaseCPUData(), then frees the buffers.
void CpuUsageFinalize();

void CollectCPUData();
qint32 GetCPUCount();
double GetCPUUsage(qint32 index);
void ReleaseCPUData();

// Current size of the performance data buffer in bytes.
quint32 BufferSize();

} // namespace CpuUsage

using CpuUsage::CpuUsageInitialize;
using CpuUsage::CpuUsageFinalize;
using CpuUsage::CollectCPUData;
using CpuUsage::GetCPUCount;
using CpuUsage::GetCPUUsage;
using CpuUsage::ReleaseCPUData;
