// Records that travel through the engine: one camera channel, one found recording file, and the
// engine's time conventions (64-bit time_t counting the recorder's wall clock, -1 = none).
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtk/WallClock.h"

namespace Varpen {

// A broken-down time of the recorder's wall clock (platform/rtk/WallClock.h) in the field order
// the recorder and index calls take: year (four digits), month 1-12, day, hour, minute, second.
using RecordTime = rtk::LocalFields;

// Fields of the wall-clock count `t`; all zero for -1 or a count past 9999.
RecordTime BreakTime(time_t t);
// The wall-clock count of the fields (rolled over as timegm rolls them); -1 when their year lies
// outside 1970..9999. No zone enters: the same fields give the same count on every machine.
time_t MakeTime(const RecordTime& fields);
// The same as a QDateTime (app/WallClock.h: kept in UTC, reads as the fields); invalid when the
// fields name no date or no time of day (no roll-over here: the 30th of February is no date) or
// lie outside 1970..9999.
QDateTime FieldsToDateTime(const RecordTime& fields);
// The date and time-of-day fields of `time` as it reads in its own zone.
RecordTime DateTimeToFields(const QDateTime& time);
// The same day at 00:00:00 and at 23:59:59.
RecordTime DayBegin(const RecordTime& day);
RecordTime DayEnd(const RecordTime& day);

// The end of a recording named from `start` to `end` (rtk::WallSpanEnd: a file open while the
// recorder's clock was set back ends, by its name, before it starts).
time_t SpanEnd(time_t start, time_t end);

// 14-digit stamp "YYYYMMDDhhmmss" of the recorder's clock to its count, as MakeTime. Reads at most
// 14 characters of `text` and stops at its terminator; -1 when fewer than 14 digits are present.
time_t StampToTime(const char* text, std::size_t max_chars = 14);
bool StampToFields(const char* text, std::size_t max_chars, RecordTime& fields);

// Parts of output-file names.
std::string TimeToFileStamp(time_t t);  // "%Y%m%d%H%M%S"
std::string TimeToDateStamp(time_t t);  // "%Y%m%d"
std::string IntToStdString(int value);

class CChannel {
public:
    CChannel() = default;
    CChannel(int number, QString name) : m_number(number), m_name(std::move(name)) {}

    void SetNumber(int number) { m_number = number; }
    void SetName(const QString& name) { m_name = name; }
    void SetFlag(bool flag) { m_flag = flag; }
    int GetNumber() const { return m_number; }
    QString GetName() const { return m_name; }
    bool GetFlag() const { return m_flag; }
    // Callers go on with a channel when this is false; a channel is never null.
    bool IsNull() const { return false; }

private:
    int m_number = -1;  // 0-based as on the disk; -1 = none
    QString m_name;
    bool m_flag = false;  // carried for the channel tree, never interpreted here
};

class CSingleFile {
public:
    CSingleFile() = default;
    CSingleFile(std::string name, std::string diskPath, std::uint64_t size, time_t start, time_t end,
                unsigned recordType, std::string label, int channel)
        : m_name(std::move(name)),
          m_size(size),
          m_start(start),
          m_end(end),
          m_label(std::move(label)),
          m_channel(channel),
          m_recordType(recordType),
          m_diskPath(std::move(diskPath))
    {
    }

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_diskPath; }
    std::uint64_t GetSize() const { return m_size; }
    time_t GetStartTime() const { return m_start; }
    time_t GetEndTime() const { return m_end; }
    int GetChannel() const { return m_channel; }
    unsigned GetRecordType() const { return m_recordType; }
    std::string GetLabel() const { return m_label; }

    // Both ends inclusive.
    bool ContainsTime(time_t t) const { return m_start <= t && t <= m_end; }
    // A copy with start := begin and end := end (-1 keeps this record's end).
    std::unique_ptr<CSingleFile> CloneWithRange(time_t begin, time_t end) const;

private:
    std::string m_name;        // disk: the find record's name; local folder: full segment path
    std::uint64_t m_size = 0;  // bytes; a local segment may hold 4 GiB or more
    time_t m_start = 0;
    time_t m_end = 0;
    std::string m_label;  // local folder: "<channel name>_<number>"; disk: empty
    int m_channel = 0;
    unsigned m_recordType = 0;  // the recorder record type this file was found under
    std::string m_diskPath;     // disk: the folder that answered the search; local folder: empty
};

using SingleFilePtr = std::shared_ptr<CSingleFile>;
using SingleFileList = std::vector<SingleFilePtr>;

// The recording of a list in the order the recorder wrote it that plays second `t`: the first one in
// that order that holds it (start <= t < end; where the recorder's clock went back, the first pass
// over that second), with `startAt` = `t`; when none holds it, the one that starts first after it
// (the first written of those that start then), with `startAt` its start. False when none does.
bool FindFileByTime(const SingleFileList& files, time_t t, int& index, time_t& startAt);
// The same rule over the files from position `from` on.
bool FindFileByTimeFrom(const SingleFileList& files, int from, time_t t, int& index, time_t& startAt);

// Where each recording of a list in the order written lies on one axis that only goes forward in
// that order: the seconds to add to its times, the sum of the set-backs of the recorder's clock
// written before it (a recording that starts before the latest end written so far starts right
// after it on the axis). 0 for every recording of a list whose times only go forward. Windows
// compare their places on it, so that two in the second pass of an hour are both after one still
// in the first.
std::vector<time_t> WrittenShifts(const SingleFileList& files);

// One set-back of the recorder's clock as a list in the order written shows it: the recording at
// `index` starts `amount_s` seconds before the latest end written before it (on the list's axis),
// and moves it and every recording after it on by that much. [start, start + amount_s) is the
// stretch of the clock this list shows recorded twice, or left unrecorded in one pass.
struct WrittenSetBack {
    std::size_t index = 0;
    time_t start = 0;
    time_t amount_s = 0;  // > 0
};
// The set-backs WrittenShifts adds up, in the order written.
std::vector<WrittenSetBack> WrittenSetBacks(const SingleFileList& files);
// The shift of the recording at `index`: the sum of the amounts of the set-backs at or before it.
time_t WrittenShiftAt(const std::vector<WrittenSetBack>& setBacks, std::size_t index);
// The set-backs of several lists recorded by one recorder (one clock for all its channels), each
// list's with the amounts they share: each list measures a set-back from the gap its own
// recordings leave around it, so two channels would place their second passes differently. A
// set-back whose stretch overlaps those of other lists' (one stretch each) is the same change of
// the clock: it moves every one of them by the largest amount any of them measures, so that every
// list's axis still only goes forward, and recordings of the second pass meet at their wall
// times. A set-back no other list shows keeps its own amount, as do those where one list shows
// two overlapping set-backs (which of them the others' is, is not known). A list that shows no
// set-back is not moved: nothing in it tells which of its recordings came after the change.
std::vector<std::vector<WrittenSetBack>> SharedSetBacks(const std::vector<std::vector<WrittenSetBack>>& lists);

}  // namespace Varpen
