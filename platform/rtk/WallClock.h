#pragma once
// The recorder's wall clock, the one time the program counts in.
//
// A recorder writes the time its own clock shows (in file names, index files, disk tables and
// stream headers), in whatever zone it was set to, and the station shows that same clock. So a
// recording time is counted as the seconds from 1970-01-01 00:00:00 to the fields the clock shows,
// as if that clock kept UTC: every set of fields names one count and every count one set of fields,
// whatever the machine's own zone and across the recorder's clock changes (a repeated autumn hour
// is two passes over the same counts; a skipped spring hour is counts no file holds). Nothing here
// depends on the machine's zone but MomentToWall, for files written before times were kept so.
//
// Fields are year (four digits), month 1-12, day, hour, minute, second. Out-of-range fields (a
// 60th second, the 30th of February) roll over as timegm rolls them.

#include <cstdint>

namespace rtk {

// The program's one broken-down date-time: the engine knows it as Varpen::RecordTime, the
// recorder-disk layer's DR_DateTime is converted to and from it by platform/diskrec/DiskTime.h.
// Layout-compatible with six 32-bit ints, the form the index reader's calls take.
struct LocalFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    const int* Fields() const { return &year; }
    int* Fields() { return &year; }
};
static_assert(sizeof(LocalFields) == 6 * sizeof(int));

// Years a wall-clock time may have: from 1970 (a count of 0 or more) to 9999 (four digits).
constexpr int kFirstWallYear = 1970;
constexpr int kLastWallYear = 9999;

// The count of the fields (after rolling them over); -1 when the year, rolled over, lies outside
// kFirstWallYear..kLastWallYear.
std::int64_t WallToTime(const LocalFields& fields);

// The fields of a count; false (and `out` untouched) for a negative count or one past 9999.
bool TimeToWall(std::int64_t t, LocalFields* out);

// The end of a recording named from `start` to `end`, by its names alone: the hour rule, for a
// file whose own pictures cannot tell its span (readers take it from them where they can:
// SF_RecordedEnd). A recorder names a file by what its clock shows when the file opens and when
// it closes: a file open while the clock was set back an hour (autumn) ends, by those names, less
// than an hour before it starts, and its span ends an hour after that. Any other end is kept as it
// is (an end further before the start names no span: readers leave such a file out); -1 stays -1.
std::int64_t WallSpanEnd(std::int64_t start, std::int64_t end);

// A moment (seconds since 1970 UTC) as this machine's own clock shows it, as a wall-clock count:
// how times of files written before are read (their writer kept moments, in a zone that only this
// machine's can stand for). -1 when the machine cannot break the moment.
std::int64_t MomentToWall(std::int64_t moment);

}  // namespace rtk
