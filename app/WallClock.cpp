/*
 * Converts between wall-clock counts and QDateTime values kept in UTC, and supplies "now" on that
 * count. Tests can pin "now" through an atomic shared by all threads. Negative counts and invalid
 * values map to each other.
 */
#include "app/WallClock.h"

#include <atomic>

namespace {

// The clock a test set, in ms on the wall count; -1: the machine's own.
std::atomic<qint64> g_setNow_ms{-1};

}  // namespace

QDateTime WallDateTime(qint64 wall_s)
{
    return wall_s < 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(wall_s, Qt::UTC);
}

QDateTime WallDateTimeMs(qint64 wall_ms)
{
    return wall_ms < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(wall_ms, Qt::UTC);
}

QDateTime WallDateTime(const QDate& day, const QTime& time)
{
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day, time, Qt::UTC);
}

qint64 WallSeconds(const QDate& day, const QTime& time)
{
    if (!day.isValid() || !time.isValid())
        return -1;
    // Rebuilding from date() and time() in UTC drops the source zone, so the count is what the
    // fields read.
    const qint64 t = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
    return t < 0 ? -1 : t;
}

qint64 WallSeconds(const QDateTime& shown)
{
    return shown.isValid() ? WallSeconds(shown.date(), shown.time()) : -1;
}

qint64 WallMs(const QDateTime& shown)
{
    if (!shown.isValid())
        return -1;
    const qint64 t = QDateTime(shown.date(), shown.time(), Qt::UTC).toMSecsSinceEpoch();
    return t < 0 ? -1 : t;
}

QDateTime WallNow()
{
    const qint64 set_ms = g_setNow_ms.load();
    if (set_ms >= 0)
        return WallDateTimeMs(set_ms);
    const QDateTime now = QDateTime::currentDateTime();
    // The local fields are relabelled as UTC, keeping what the operator sees.
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

void SetWallNowForTests(const QDateTime& now)
{
    // A time before 1970 makes WallMs return -1, which restores the machine clock just as an
    // invalid value does.
    g_setNow_ms.store(now.isValid() ? WallMs(now) : -1);
}
