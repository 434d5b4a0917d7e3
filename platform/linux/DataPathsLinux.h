// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The freedesktop data paths, with the program's path from /proc before the
// application object exists.
#include "platform/xdg/DataPaths.h"

namespace platform {

class LinuxDataPaths : public XdgDataPaths {
public:
    QString ExecutablePath() override;
};

} // namespace platform
