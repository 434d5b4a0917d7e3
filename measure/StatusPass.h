// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's texts: the processor load and the low-level warnings.
#include "measure/CpuSource.h"
#include "measure/JaugeRix.h"
#include "measure/MainTexts.h"

#include <QList>
#include <QString>
#include <optional>

namespace measure {

// The load text after a new sample, when it differs from the one shown;
// nothing when it is the same or there is no processor to average. Sampler
// errors are raised to the caller.
std::optional<QString> CpuLoadText(const CpuSource& cpu, const QString& shown);

// The warning text for the gauges, when it differs from the one shown. A
// pass that changes nothing builds no text.
std::optional<QString> WarningText(const QList<TJaugeRix*>& gauges, const TMainTexts& texts, const QString& shown);

} // namespace measure
