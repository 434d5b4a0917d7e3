// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Updaters.h"
#include "measure/GaugeKinds.h"
#include "measure/SizeTexts.h"
#include "platform/Drives.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <climits>
#include <cmath>

namespace {

constexpr QChar Ellipsis(u'\u2026');

// Standard disc sizes: what a CD or DVD drive reports is the amount written.
constexpr qint64 DiscSizes[] = {686817280LL, 734003200LL, 8589934592LL};

// Truncation toward zero, kept inside int so an absurd ratio from the
// system cannot overflow; the gauge clamps to Max anyway.
int TruncPercent(long double v)
{
    if (!(v > static_cast<long double>(INT_MIN)))
        return INT_MIN;
    if (!(v < static_cast<long double>(INT_MAX)))
        return INT_MAX;
    return int(std::trunc(v));
}

// Cuts the caption to width, ending it with an ellipsis when anything was
// cut. The width is not measured again after the replacement.
void FitCaption(QString& caption, const QFontMetrics& fm, int width)
{
    bool cut = false;
    while (!caption.isEmpty() && fm.horizontalAdvance(caption) > width) {
        caption.chop(1);
        if (!caption.isEmpty() && caption.back().isHighSurrogate())
            caption.chop(1);
        cut = true;
    }
    if (!cut || caption.isEmpty())
        return;
    caption.chop(caption.back().isLowSurrogate() && caption.size() >= 2 ? 2 : 1);
    caption += Ellipsis;
}

// The fit depends on the caption, the width and the font only: it is kept
// by those, so a refresh that changes nothing shapes no text, and neither
// does a gauge set rebuilt with the same drives (new gauges, same texts).
QString FittedCaption(const void*, const QString& caption, const QFont& font, int width)
{
    static QHash<QString, QString> fits;
    const QString key = QString::number(width) + u'\n' + font.key() + u'\n' + caption;
    if (const auto it = fits.constFind(key); it != fits.cend())
        return *it;
    if (fits.size() >= 256)   // drives come and go with other names
        fits.clear();
    QString fitted = caption;
    FitCaption(fitted, QFontMetrics(font), width);
    fits.insert(key, fitted);
    return fitted;
}

} // namespace

namespace measure {

void PrepareDriveQueries(const QList<TJaugeRix*>& gauges, platform::Drives& drives)
{
    QStringList roots;
    for (const TJaugeRix* g : gauges)
        if (KindOf(g).IsDrive && RefreshedByPass(g))
            roots.append(g->RootPath);
    if (!roots.isEmpty())
        drives.PrepareDiskFreeSpace(roots);
}

void UpdateLecteur(TJaugeRix* gauge, platform::Drives& drives, const GaugeUpdate& u)
{
    // Nothing measured here is ever reported: the gauge keeps what was set.
    try {
        const QString prefix = QStringLiteral("( ") + QChar(QLatin1Char(gauge->Lettre)) + QStringLiteral(" ) ");

        QString caption = prefix;
        QString volumeName;
        if (drives.GetVolumeInformation(gauge->RootPath, volumeName)) {
            caption += volumeName;
            caption = FittedCaption(gauge, caption, u.Font, gauge->width());
        }

        quint64 freeToCaller = 0, totalBytes = 0, totalFree = 0;
        const bool spaceKnown = drives.GetDiskFreeSpaceEx(gauge->RootPath, freeToCaller, totalBytes, totalFree);
        // An empty drive's caption is set once, so it does not flicker
        // through the volume caption on every refresh.
        if (!spaceKnown) {
            // No disc or no access.
            gauge->SetMax(100);
            gauge->SetPosition(0);
            gauge->SetLibre(QString());
            gauge->SetCapa(QString());
            gauge->SetPourcent(false);
            gauge->SetLabel(prefix + u.Texts.NoDiscText);
            return;
        }
        gauge->SetLabel(caption);
        gauge->SetMax(100);
        const auto total = qint64(totalBytes);
        // What the user (and a copy into the drive) can still write: the
        // total free space counts the blocks kept for the superuser too.
        const auto free = qint64(freeToCaller);

        if (gauge->Tag != 4) {
            // A size of 0 has no share; the figures stay as they were.
            if (total == 0)
                return;
            const long double freePercent = static_cast<long double>(free) / total * 100.0L;
            gauge->SetPosition(TruncPercent(u.Reverse ? 100.0L - freePercent : freePercent));
            gauge->SetLibre(ConvertTailleLocal(free));
            gauge->SetCapa(ConvertTailleLocal(total));
        } else {
            // Measured against the smallest standard disc that holds it.
            const qint64* disc = nullptr;
            for (const qint64& size : DiscSizes)
                if (total <= size) {
                    disc = &size;
                    break;
                }
            if (disc) {
                // Unsigned difference: a negative total (a size past 2^63)
                // wraps instead of overflowing.
                gauge->SetPosition(TruncPercent((1.0L - static_cast<long double>(total) / *disc) * 100.0L));
                gauge->SetLibre(ConvertTailleLocal(qint64(quint64(*disc) - quint64(total))));
                gauge->SetCapa(ConvertTailleLocal(*disc));
            } else {
                gauge->SetPosition(0);
                gauge->SetLibre(QStringLiteral("0"));
                gauge->SetCapa(ConvertTailleLocal(total));
            }
        }

        ChooseCoulBarre(gauge, u.Colors);
        gauge->SetPourcent(true);
    } catch (...) {
    }
}

} // namespace measure
