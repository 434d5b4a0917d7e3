#pragma once
// Where the status pass reads the processor load: the CpuUsage module by
// default; tests put a fake in its place.
#include <QtGlobal>

struct CpuSource {
    void (*Collect)();
    qint32 (*Count)();
    double (*Usage)(qint32 index);
};

const CpuSource& cpuSource();
void setCpuSource(const CpuSource* source);   // nullptr restores CpuUsage's
