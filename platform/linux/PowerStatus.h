// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mains and battery state from /sys/class/power_supply.
#include "platform/System.h"

#include <QString>

namespace platform {

// Fills *status from the power supplies under powerSupplyDir; a folder that
// is missing or empty reads as a desktop on mains without battery.
void readPowerStatus(const QString& powerSupplyDir, SYSTEM_POWER_STATUS* status);

} // namespace platform
