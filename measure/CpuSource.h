// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the status pass reads the processor load: the CpuUsage module by
// default; tests put a fake in its place.
#include <QtGlobal>

class CpuSource {
public:
    virtual ~CpuSource() = default;
    // Const: reading the load changes nothing the status pass can see.
    virtual void Collect() const = 0;
    virtual qint32 Count() const = 0;      // processor instances, the total last
    virtual double Usage(qint32 index) const = 0;
};

const CpuSource& cpuSource();
void setCpuSource(const CpuSource* source);   // nullptr restores CpuUsage's
