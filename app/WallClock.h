#pragma once
// Recording times as Qt holds them. The program counts times on the recorder's wall clock
// (platform/rtk/WallClock.h): seconds from 1970-01-01 00:00:00 to the fields that clock shows,
// with no zone. A QDateTime that carries such a time is kept in UTC, so that its date() and time()
// are the recorder's fields and Qt never moves it through the machine's zone (where an autumn
// hour repeats or a spring hour is skipped). Widgets and the operator's own entries (a date, a
// time typed in) are read by their date() and time() alone, whatever zone they are kept in.
#include <QDate>
#include <QDateTime>
#include <QTime>

// A count in seconds as a QDateTime (UTC) that reads as the recorder's clock; invalid for a
// negative count.
QDateTime WallDateTime(qint64 wall_s);
// The date and time of day as a QDateTime (UTC) that reads them: what a date-time editor holds
// (every date and time, the skipped spring hour of the machine's zone too). Invalid when either is.
QDateTime WallDateTime(const QDate& day, const QTime& time);
// The same from milliseconds.
QDateTime WallDateTimeMs(qint64 wall_ms);
// The count of what `shown` reads (its date() and time()), in whatever zone it is kept; -1 when it
// is invalid or before 1970.
qint64 WallSeconds(const QDateTime& shown);
qint64 WallSeconds(const QDate& day, const QTime& time = QTime(0, 0));
qint64 WallMs(const QDateTime& shown);
// The machine's own clock now, as it reads, on the same count (the day the operator calls today).
// Read it once where a date and a time of day must go together.
QDateTime WallNow();
// For tests: the station's clock stands at `now` (as WallNow reads) from here on; an invalid
// QDateTime gives the machine's clock back.
void SetWallNowForTests(const QDateTime& now);
