// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stored settings, one row each: value name, what it holds, how it is
// stored and its default. The store's load, its save and the first-start
// defaults all read these rows.
#include "settings/SettingsHost.h"

#include <span>

namespace settings {

struct SettingRow {
    const char* Name;                 // the value name in the store
    // How the value is stored and read back: Bool 0/1 read as non-zero,
    // Int the 32 bits as they are, Byte only the low 8 bits. Left and Top
    // are the window's place, with rules of their own at load.
    enum { Bool, Int, Byte, Left, Top } Type;
    qint32 Default;                   // when the value is missing
    bool KeptAtFirstStart;            // a first start leaves the field as it is
    int SaveRank;                     // the save writes by rank, the load by row
    qint32 (*Get)(TStoredWindow& w);
    void (*Set)(TStoredWindow& w, qint32 value);
};

// In load order.
std::span<const SettingRow> SettingRows();

} // namespace settings
