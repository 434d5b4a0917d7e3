// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data paths of a freedesktop system: XDG base folders, gettext's
// language variables.
#include "platform/DataPaths.h"

namespace platform {

// The port adds ExecutablePath, beside which the program's data is looked
// for first.
class XdgDataPaths : public DataPaths {
public:
    QString UserConfigFolder() override;
    QString UserConfigBase() override;
    QString UserRuntimeFolder() override;
    QString UserCacheBase() override;
    QStringList DataFolders() override;
    QStringList MessageLanguages() override;
};

} // namespace platform
