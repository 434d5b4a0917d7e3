// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PowerStatus.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cstdlib>
#include <optional>

namespace platform {

namespace {

// Turns the small text files of a power supply folder into one Windows-style power status. Each
// supply is sorted into mains, which only counts as seen or online, or system battery, whose
// readings are collected in a Battery. The batteries are then summed and treated as one, giving
// the AC state, percentage, flags and remaining time in that order, since later values depend on
// earlier ones. The result is built in a local and copied to the caller once complete.
constexpr quint32 kUnknownTime = 0xFFFFFFFFu;

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Sysfs values end in a newline, which has to go because callers compare the text exactly. A
    // file that cannot be opened reads as empty.
    return QString::fromUtf8(f.read(256)).trimmed();
}

std::optional<qint64> readNumber(const QString& path)
{
    bool ok = false;
    const qint64 v = readText(path).toLongLong(&ok);
    // Missing, empty or non-numeric files give no value, which keeps them apart from a real 0.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

struct Battery {
    QString status;
    QString level;
    std::optional<qint64> capacity;
    std::optional<qint64> energyNow, energyFull, powerNow;
    std::optional<qint64> chargeNow, chargeFull, currentNow;
    std::optional<qint64> timeToEmpty;
};

bool mainsType(const QString& type)
{
    // The prefix also takes in variants such as USB_C and USB_PD.
    return type == u"Mains" || type.startsWith(u"USB") || type == u"Wireless";
}

// Sum of one quantity over all batteries, only when each of them has it.
template <class Get>
std::optional<qint64> sum(const QList<Battery>& bats, Get get)
{
    qint64 total = 0;
    for (const Battery& b : bats) {
        const std::optional<qint64> v = get(b);
        if (!v)
            return std::nullopt;
        // Some drivers report current as negative while discharging, so only the magnitude counts.
        total += std::llabs(*v);
    }
    return total;
}

// Amount and rate must be in matching units, such as µWh and µW: 30000000 at 10000000 gives 10800
// seconds, or three hours.
quint32 seconds(qint64 amount, qint64 rate)
{
    if (rate <= 0 || amount < 0)
        return kUnknownTime;
    const qint64 s = amount * 3600 / rate;
    // Capped one below the unknown marker, so that a very long time is not taken for an unknown
    // one.
    return s >= qint64(kUnknownTime) ? kUnknownTime - 1 : quint32(s);
}

} // namespace

void readPowerStatus(const QString& powerSupplyDir, SYSTEM_POWER_STATUS* status)
{
    if (!status)
        return;
    bool mainsSeen = false;
    bool mainsOnline = false;
    QList<Battery> bats;

    const QDir dir(powerSupplyDir);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        const QString p = e.filePath() + u'/';
        const QString type = readText(p + QStringLiteral("type"));
        if (mainsType(type)) {
            mainsSeen = true;
            // A supply without a readable "online" counts as seen but offline, which also rules
            // out inferring mains from the battery state below.
            if (readNumber(p + QStringLiteral("online")).value_or(0) == 1)
                mainsOnline = true;
        } else if (type == u"Battery") {
            // Mice, keyboards and phones report their own batteries: not the system's.
            if (readText(p + QStringLiteral("scope")) == u"Device")
                continue;
            // A battery without this file counts as present; only an explicit 0, an empty bay,
            // skips it.
            if (readNumber(p + QStringLiteral("present")).value_or(1) == 0)
                continue;
            Battery b;
            b.status = readText(p + QStringLiteral("status"));
            b.level = readText(p + QStringLiteral("capacity_level"));
            b.capacity = readNumber(p + QStringLiteral("capacity"));
            b.energyNow = readNumber(p + QStringLiteral("energy_now"));
            b.energyFull = readNumber(p + QStringLiteral("energy_full"));
            b.powerNow = readNumber(p + QStringLiteral("power_now"));
            b.chargeNow = readNumber(p + QStringLiteral("charge_now"));
            b.chargeFull = readNumber(p + QStringLiteral("charge_full"));
            b.currentNow = readNumber(p + QStringLiteral("current_now"));
            b.timeToEmpty = readNumber(p + QStringLiteral("time_to_empty_now"));
            bats.append(b);
        }
    }

    SYSTEM_POWER_STATUS s;
    s.SystemStatusFlag = 0;
    // Also reached when the folder is missing. 128 means no system battery and 255 an unknown
    // percentage.
    if (bats.isEmpty()) {
        s.ACLineStatus = 1;
        s.BatteryFlag = 128;
        s.BatteryLifePercent = 255;
        *status = s;
        return;
    }

    // One charging battery makes the whole system count as charging.
    bool charging = false, full = false, known = false;
    for (const Battery& b : bats) {
        charging |= b.status == u"Charging";
        full |= b.status == u"Full";
        known |= !b.status.isEmpty() && b.status != u"Unknown";
    }
    if (mainsOnline)
        s.ACLineStatus = 1;
    else if (!mainsSeen && (charging || full))
        s.ACLineStatus = 1;   // no mains supply listed, but a battery only charges on mains
    else
        s.ACLineStatus = 0;

    // Several batteries count as one: the charge of their summed contents.
    int percent = -1;
    // If one battery lacks a reading, that sum is empty and the next method is tried, so a partial
    // sum is never set against a full one.
    const auto eNow = sum(bats, [](const Battery& b) { return b.energyNow; });
    const auto eFull = sum(bats, [](const Battery& b) { return b.energyFull; });
    const auto cNow = sum(bats, [](const Battery& b) { return b.chargeNow; });
    const auto cFull = sum(bats, [](const Battery& b) { return b.chargeFull; });
    // A lone battery's own percentage wins. Otherwise contents are summed: 20 of 50 and 40 of 50
    // make 60 percent. Averaging percentages comes last, as it ignores battery size.
    if (bats.size() == 1 && bats[0].capacity)
        percent = int(*bats[0].capacity);
    else if (eNow && eFull && *eFull > 0)
        percent = int(*eNow * 100 / *eFull);
    else if (cNow && cFull && *cFull > 0)
        percent = int(*cNow * 100 / *cFull);
    else if (const auto caps = sum(bats, [](const Battery& b) { return b.capacity; }))
        percent = int(*caps / bats.size());
    // The present content can exceed the recorded full one: 51 of 50 gives 102, cut to 100. A
    // negative value still means unknown.
    if (percent >= 0)
        percent = qBound(0, percent, 100);
    s.BatteryLifePercent = percent >= 0 ? quint8(percent) : 255;

    // 255 marks the flags as unknown, so no charge bits may be mixed in.
    if (!known && !mainsOnline) {
        s.BatteryFlag = 255;
    } else {
        // 8 is charging, 4 critical, 2 low and 1 high; 34 to 66 percent sets no level bit. A
        // single battery's reported level can raise the warning before the percentage does: "Low"
        // at 50 percent gives 2.
        quint8 f = charging ? 8 : 0;
        const QString level = bats.size() == 1 ? bats[0].level : QString();
        if (level == u"Critical" || (percent >= 0 && percent <= 5))
            f |= 4;
        else if (level == u"Low" || (percent >= 0 && percent <= 33))
            f |= 2;
        else if (percent > 66)
            f |= 1;
        s.BatteryFlag = f;
    }

    // Remaining time is worked out only while running on battery. Energy over power is preferred,
    // then charge over current, then the time the batteries report themselves.
    if (s.ACLineStatus == 0 && !charging) {
        const auto power = sum(bats, [](const Battery& b) { return b.powerNow; });
        const auto current = sum(bats, [](const Battery& b) { return b.currentNow; });
        if (eNow && power && *power > 0) {
            s.BatteryLifeTime = seconds(*eNow, *power);
            // How long a full charge would last at the present rate of use.
            s.BatteryFullLifeTime = eFull ? seconds(*eFull, *power) : kUnknownTime;
        } else if (cNow && current && *current > 0) {
            s.BatteryLifeTime = seconds(*cNow, *current);
            s.BatteryFullLifeTime = cFull ? seconds(*cFull, *current) : kUnknownTime;
        } else if (const auto tte = sum(bats, [](const Battery& b) { return b.timeToEmpty; }); tte && *tte > 0) {
            s.BatteryLifeTime = quint32(qMin<qint64>(*tte, kUnknownTime - 1));
        }
    }
    *status = s;
}

} // namespace platform
