#pragma once
// Where the status pass reads the processor load: the CpuUsage module by
// default; tests put a fake in its place.
#include <QtGlobal>

class CpuSource {
public:
    virtual ~CpuSource() = default;
    virtual void Collect() = 0;
    virtual qint32 Count() = 0;            // processor instances, the total last
    virtual double Usage(qint32 index) = 0;
};

CpuSource& cpuSource();
void setCpuSource(CpuSource* source);   // nullptr restores CpuUsage's
