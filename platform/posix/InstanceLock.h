// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Named per-user locks (flock on a file in the user's runtime folder, else a
// private temporary or cache folder), held until released.
#include <QHash>
#include <QString>

namespace platform {

class DataPaths;

class InstanceLocks {
public:
    // The folders come from paths at each Acquire.
    explicit InstanceLocks(DataPaths& paths);
    ~InstanceLocks();
    InstanceLocks(const InstanceLocks&) = delete;
    InstanceLocks& operator=(const InstanceLocks&) = delete;

    // False when another process holds the lock; true when it is ours now,
    // or when no folder can hold it (no guard rather than no program).
    bool Acquire(const QString& name);
    void ReleaseAll();

private:
    DataPaths& paths_;
    QHash<QString, int> held_;      // name -> open descriptor
};

} // namespace platform
