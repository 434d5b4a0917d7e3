// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/SizeTexts.h"

#include <QLocale>
#include <cmath>

namespace {

struct SizeUnit {
    int shift;              // divisor 2^shift
    const char* name;
};

constexpr SizeUnit Units[] = {
    {60, "Eo"}, {50, "Po"}, {40, "To"}, {30, "Go"}, {20, "Mo"}, {10, "ko"},
};

// Absolute value as unsigned, also for the most negative value.
quint64 Magnitude(qint64 v)
{
    return v < 0 ? 0 - quint64(v) : quint64(v);
}

} // namespace

QString ConvertTailleSep(qint64 bytes, QChar decimalSeparator)
{
    for (const SizeUnit& u : Units) {
        if (bytes < (qint64(1) << u.shift))
            continue;
        // n / 2^k is exact in long double (64-bit mantissa); scaling by ten
        // then stays closer to the true value than to any tie, so roundl
        // rounds half away from zero as the decimal pattern does.
        const long double scaled = std::ldexp(static_cast<long double>(bytes), -u.shift) * 10.0L;
        const auto tenths = static_cast<qint64>(std::round(scaled));
        const qint64 whole = tenths / 10;
        const int decimal = int(tenths % 10);
        QString s;
        s.reserve(12);
        s += QString::number(whole);
        if (decimal != 0) {
            s += decimalSeparator;
            s += QChar(u'0' + decimal);
        }
        s += QLatin1Char(' ');
        s += QLatin1StringView(u.name);
        return s;
    }
    return QString::number(bytes) + QLatin1StringView(" o");
}

QString ConvertHeureText(qint64 seconds)
{
    // Truncating division as the original's div and mod, negatives included.
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    QString s;
    s.reserve(16);
    // "## h ;; ": zero writes one space, a negative value takes a '-'.
    if (h == 0) {
        s += QLatin1Char(' ');
    } else {
        if (h < 0)
            s += QLatin1Char('-');
        s += QString::number(Magnitude(h));
        s += QLatin1StringView(" h ");
    }
    // "00 min. ;; ": two digits at least; the '.' has no digit after it.
    if (m == 0) {
        s += QLatin1Char(' ');
    } else {
        if (m < 0)
            s += QLatin1Char('-');
        s += QStringLiteral("%1").arg(Magnitude(m), 2, 10, QLatin1Char('0'));
        s += QLatin1StringView(" min ");
    }
    return s;
}

QString ConvertTailleLocal(qint64 bytes)
{
    const QString sep = QLocale().decimalPoint();
    return ConvertTailleSep(bytes, sep.isEmpty() ? QChar(u'.') : sep.front());
}
