// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar conversions of the performance data block's time stamp.
#include "platform/PerfData.h"

namespace platform {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day is the last of its year and shifts no month.
    y -= m <= 2;
    // Rounds down for negative years too: year -1 falls in era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days before the month, counted from March: (153 * 1 + 2) / 5 = 31 for April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + qint64(doe) - 719468;
}

constexpr bool isLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned daysInMonth(unsigned y, unsigned m)
{
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

constexpr qint64 kTicksPerDay = 864000000000LL;          // 100-ns units
constexpr qint64 kEpoch1601 = daysFromCivil(1601, 1, 1);  // days before 1970, negative

} // namespace

bool SystemTimeToFileTime(const SYSTEMTIME& st, qint64* fileTime)
{
    // The month is tested before daysInMonth is called, which indexes its table with m - 1.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59
        || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    const qint64 days = daysFromCivil(st.wYear, st.wMonth, st.wDay) - kEpoch1601;
    const qint64 ms = ((qint64(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
    *fileTime = days * kTicksPerDay + ms * 10000;
    return true;
}

bool FileTimeToSystemTime(qint64 fileTime, SYSTEMTIME* st)
{
    if (fileTime < 0)
        return false;
    qint64 days = fileTime / kTicksPerDay;
    const qint64 rest = fileTime % kTicksPerDay;
    st->wDayOfWeek = quint16((days + 1) % 7);      // 1601-01-01 was a Monday
    days += kEpoch1601;                              // days since 1970
    // Civil from days (inverse of daysFromCivil).
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    // Takes the leap days out before dividing by 365: for the era's last day, 146096 - 100 + 4 - 1
    // = 145999 gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: day 30 gives 152 / 153 = 0, still March, and day 31 gives 157 /
    // 153 = 1, April.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = qint64(yoe) + era * 400 + (m <= 2);
    // A qint64 reaches into year 30828; the limit is the one SystemTimeToFileTime applies.
    if (y > 30827)
        return false;
    st->wYear = quint16(y);
    st->wMonth = quint16(m);
    st->wDay = quint16(d);
    const qint64 ms = rest / 10000;
    st->wHour = quint16(ms / 3600000);
    st->wMinute = quint16(ms / 60000 % 60);
    st->wSecond = quint16(ms / 1000 % 60);
    st->wMilliseconds = quint16(ms % 1000);
    return true;
}

} // namespace platform
