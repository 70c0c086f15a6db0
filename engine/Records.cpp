/*
 * Converts between the recorder's wall-clock counts, broken-down fields, QDateTime values and
 * 14-digit stamps, and works over recording lists kept in the order the recorder wrote them.
 * Lookups scan such a list in that order rather than by time, because a clock set back makes later
 * recordings start earlier. WrittenSetBacks finds each place where a recording starts before the
 * latest end seen so far. WrittenShiftAt and WrittenShifts sum those set-backs into per-recording
 * offsets. SharedSetBacks reconciles the set-backs that several lists from one recorder report for
 * the same clock change.
 */
#include "engine/Records.h"

#include "app/WallClock.h"
#include "platform/rtk/WallClock.h"

#include <algorithm>

#include <cstdio>

namespace Varpen {

RecordTime BreakTime(time_t t)
{
    RecordTime r;
    // A count that TimeToWall cannot break down yields a default-constructed RecordTime, never
    // partly filled fields.
    if (!rtk::TimeToWall(std::int64_t(t), &r))
        return RecordTime();
    return r;
}

time_t MakeTime(const RecordTime& f)
{
    return time_t(rtk::WallToTime(f));
}

QDateTime FieldsToDateTime(const RecordTime& f)
{
    // Validating first keeps MakeTime from rolling fields over, so day 30 of month 2 gives an
    // invalid QDateTime instead of a date early in month 3.
    if (!QDate::isValid(f.year, f.month, f.day) || !QTime::isValid(f.hour, f.minute, f.second))
        return QDateTime();
    return WallDateTime(qint64(MakeTime(f)));
}

time_t SpanEnd(time_t start, time_t end)
{
    return time_t(rtk::WallSpanEnd(std::int64_t(start), std::int64_t(end)));
}

RecordTime DateTimeToFields(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return RecordTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

RecordTime DayBegin(const RecordTime& day)
{
    RecordTime r = day;
    r.hour = r.minute = r.second = 0;
    return r;
}

RecordTime DayEnd(const RecordTime& day)
{
    RecordTime r = day;
    r.hour = 23;
    r.minute = 59;
    r.second = 59;
    return r;
}

bool StampToFields(const char* text, std::size_t max_chars, RecordTime& f)
{
    // Exactly 14 digits are read, so a limit below 14 can never succeed and is rejected before any
    // character is touched.
    if (!text || max_chars < 14) {
        return false;
    }
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;  // also stops at the terminator: never reads past it
        }
        digits[i] = c - '0';
    }
    // Accumulates decimal digits left to right: digits 1,2,3,4 give ((1*10+2)*10+3)*10+4 = 1234.
    auto num = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + digits[i];
        return v;
    };
    f.year = num(0, 4);
    f.month = num(4, 2);
    f.day = num(6, 2);
    f.hour = num(8, 2);
    f.minute = num(10, 2);
    f.second = num(12, 2);
    return true;
}

time_t StampToTime(const char* text, std::size_t max_chars)
{
    RecordTime f;
    // Parse failure gives -1, the same value MakeTime returns for a year outside its range, so
    // callers cannot tell the two apart.
    return StampToFields(text, max_chars, f) ? MakeTime(f) : -1;
}

std::string TimeToFileStamp(time_t t)
{
    RecordTime f;
    if (!rtk::TimeToWall(std::int64_t(t), &f))
        return std::string();
    char text[32] = {};
    // Each field is zero-padded to at least its width, so a four-digit year gives 14 characters; a
    // negative return only on an encoding error is clamped to 0 below.
    const int n = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", f.year, f.month, f.day, f.hour, f.minute,
                                f.second);
    return std::string(text, std::size_t(std::max(n, 0)));
}
std::string TimeToDateStamp(time_t t)
{
    // An unconvertible time gives an empty stamp, and substr on it stays empty.
    return TimeToFileStamp(t).substr(0, 8);
}
std::string IntToStdString(int value)
{
    return std::to_string(value);
}

std::unique_ptr<CSingleFile> CSingleFile::CloneWithRange(time_t begin, time_t end) const
{
    auto copy = std::make_unique<CSingleFile>(*this);
    copy->m_start = begin;
    // An end of -1 keeps this record's end, so only the start is cut.
    copy->m_end = (end == -1) ? m_end : end;
    return copy;
}

bool FindFileByTimeFrom(const SingleFileList& files, int from, time_t t, int& index, time_t& startAt)
{
    // A negative `from` is treated as 0.
    const std::size_t first = from < 0 ? 0 : static_cast<std::size_t>(from);
    // The list is in the order the recorder wrote it, which is not the order of its times once the
    // recorder's clock went back: the first recording written that holds the second is the one, and
    // in a gap the recording that starts first after it.
    std::size_t next = files.size();
    for (std::size_t i = first; i < files.size(); ++i) {
        const SingleFilePtr& f = files[i];
        if (!f)
            continue;
        if (f->GetStartTime() <= t && t < f->GetEndTime()) {
            index = static_cast<int>(i);
            startAt = t;
            return true;
        }
        // Remembers the earliest start after `t`, and a tie keeps the first written. For starts
        // 100, 50, 50 with t=40, `next` goes 0, then 1, and stays 1.
        if (f->GetStartTime() > t && (next == files.size() || f->GetStartTime() < files[next]->GetStartTime()))
            next = i;
    }
    if (next == files.size())
        return false;
    index = static_cast<int>(next);
    startAt = files[next]->GetStartTime();
    return true;
}

bool FindFileByTime(const SingleFileList& files, time_t t, int& index, time_t& startAt)
{
    return FindFileByTimeFrom(files, 0, t, index, startAt);
}

std::vector<WrittenSetBack> WrittenSetBacks(const SingleFileList& files)
{
    std::vector<WrittenSetBack> setBacks;
    time_t shift = 0;
    time_t latestEnd = -1;  // on the axis
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SingleFilePtr& f = files[i];
        if (!f)
            continue;
        // With A at 0–100 and B starting at 40, the amount is 100−40 = 60, and B and every later
        // recording shift by 60.
        if (latestEnd != -1 && f->GetStartTime() + shift < latestEnd) {
            const time_t amount = latestEnd - (f->GetStartTime() + shift);
            setBacks.push_back({i, f->GetStartTime(), amount});
            shift += amount;
        }
        // The larger of start and end is used because a recording open across a set-back can end,
        // by its name, before it starts.
        latestEnd = std::max(latestEnd, std::max(f->GetStartTime(), f->GetEndTime()) + shift);
    }
    return setBacks;
}

time_t WrittenShiftAt(const std::vector<WrittenSetBack>& setBacks, std::size_t index)
{
    time_t shift = 0;
    for (const WrittenSetBack& s : setBacks) {
        // `<=` makes the recording where a set-back appears shift along with everything after it.
        if (s.index <= index)
            shift += s.amount_s;
    }
    return shift;
}

std::vector<time_t> WrittenShifts(const SingleFileList& files)
{
    const std::vector<WrittenSetBack> setBacks = WrittenSetBacks(files);
    std::vector<time_t> shifts;
    shifts.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        shifts.push_back(WrittenShiftAt(setBacks, i));
    return shifts;
}

std::vector<std::vector<WrittenSetBack>> SharedSetBacks(const std::vector<std::vector<WrittenSetBack>>& lists)
{
    std::vector<std::vector<WrittenSetBack>> shared = lists;
    // Every stretch, by its start: those that overlap one another (directly or through others)
    // form one group.
    struct Stretch {
        time_t start, end;
        std::size_t list, k;
    };
    std::vector<Stretch> stretches;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (std::size_t k = 0; k < lists[l].size(); ++k)
            stretches.push_back({lists[l][k].start, lists[l][k].start + lists[l][k].amount_s, l, k});
    }
    std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) {
        // Ties on start are ordered by list so grouping is deterministic.
        return a.start != b.start ? a.start < b.start : a.list < b.list;
    });
    for (std::size_t first = 0; first < stretches.size();) {
        std::size_t last = first + 1;
        time_t end = stretches[first].end;
        // Grouping is transitive: any stretch starting before the running end joins, and it
        // extends that end.
        while (last < stretches.size() && stretches[last].start < end) {
            end = std::max(end, stretches[last].end);
            ++last;
        }
        std::vector<std::size_t> seen;
        bool once = true;
        time_t amount = 0;
        for (std::size_t i = first; i < last; ++i) {
            // A list seen twice in one group is ambiguous, so the whole group keeps its own
            // amounts.
            once = once && std::find(seen.begin(), seen.end(), stretches[i].list) == seen.end();
            seen.push_back(stretches[i].list);
            amount = std::max(amount, stretches[i].end - stretches[i].start);
        }
        // Only groups spanning two or more lists are unified. Stretches [100,160) and [120,200)
        // from two lists both get amount 80.
        if (once && seen.size() > 1) {
            for (std::size_t i = first; i < last; ++i)
                shared[stretches[i].list][stretches[i].k].amount_s = amount;
        }
        first = last;
    }
    return shared;
}

}  // namespace Varpen
