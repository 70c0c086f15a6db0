#include "platform/rtk/WallClock.h"

#include <ctime>

namespace rtk {

namespace {

// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar (month 1-12, any
// day: it counts on past the month's end as timegm does).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, std::int64_t d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (m <= 2));
    *month = m;
    *day = d;
}

// The count of the last second of kLastWallYear.
constexpr std::int64_t kLastWallTime = DaysFromCivil(kLastWallYear + 1, 1, 1) * 86400 - 1;

}  // namespace

std::int64_t WallToTime(const LocalFields& f)
{
    // Months roll into years first (month 13 is January of the next year, month 0 December of the
    // one before), the rest rolls through the plain count (32-bit fields cannot overflow it).
    std::int64_t year = f.year;
    std::int64_t month0 = std::int64_t(f.month) - 1;
    year += month0 >= 0 ? month0 / 12 : -((11 - month0) / 12);
    month0 -= (month0 >= 0 ? month0 / 12 : -((11 - month0) / 12)) * 12;
    if (year < kFirstWallYear - 1 || year > kLastWallYear + 1)
        return -1;
    const std::int64_t t = (DaysFromCivil(year, int(month0) + 1, 1) + f.day - 1) * 86400 + std::int64_t(f.hour) * 3600 +
                           std::int64_t(f.minute) * 60 + f.second;
    if (t < 0 || t > kLastWallTime)
        return -1;
    return t;
}

bool TimeToWall(std::int64_t t, LocalFields* out)
{
    if (!out || t < 0 || t > kLastWallTime)
        return false;
    const std::int64_t days = t / 86400;
    const std::int64_t secs = t % 86400;
    LocalFields f;
    CivilFromDays(days, &f.year, &f.month, &f.day);
    f.hour = int(secs / 3600);
    f.minute = int(secs / 60 % 60);
    f.second = int(secs % 60);
    *out = f;
    return true;
}

std::int64_t WallSpanEnd(std::int64_t start, std::int64_t end)
{
    constexpr std::int64_t kSetBack_s = 3600;
    if (start < 0 || end < 0 || end >= start || start - end >= kSetBack_s)
        return end;
    return end + kSetBack_s;
}

std::int64_t MomentToWall(std::int64_t moment)
{
    const time_t tt = time_t(moment);
    struct tm parts {};
    if (!localtime_r(&tt, &parts))
        return -1;
    return WallToTime(
        LocalFields{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec});
}

}  // namespace rtk
