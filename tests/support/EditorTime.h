// A recording time (the recorder's wall clock, app/WallClock.h) as a date-time editor holds it: the
// same date and time of day, kept in the machine's zone as the editors keep their values.
#pragma once

#include <QDateTime>

#include "app/WallClock.h"

inline QDateTime EditorTime(qint64 wall_s)
{
    const QDateTime wall = WallDateTime(wall_s);
    return QDateTime(wall.date(), wall.time());
}
