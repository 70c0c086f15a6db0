/*
 * Implements the search rules as free functions that keep no state. The checks read the editors'
 * times with WallSeconds, on the recorder's clock, and check the time window before the camera
 * count. The split helpers count the windows a mode shows and grow the grid so it covers the bound
 * channels. The one record-type table supplies both the box text and the time-line filter entries
 * a row offers. Every message is translated in the page's context, so it shares the page's
 * translations.
 */
#include "playback/PlaybackSearchRules.h"

#include "app/WallClock.h"
#include "platform/diskrec/RecordType.h"
#include "playback/WndSplitLayout.h"
#include "timeline/RecordTypes.h"

#include <QCoreApplication>
#include <QTime>

#include <algorithm>
#include <set>

namespace PlaybackSearch {

namespace {

const char* const kContext = "CPlayBackWidget";

}  // namespace

Check CheckWindow(const QDateTime& begin, const QDateTime& end)
{
    // As the editors read (the recorder's clock, app/WallClock.h), whatever zone they keep.
    const qint64 b = WallSeconds(begin);
    const qint64 e = WallSeconds(end);
    // A negative second count on either side is refused with the same result as a begin at or
    // after the end, so an empty window never passes.
    if (b < 0 || e < 0 || b >= e)
        return Check::BeginNotBeforeEnd;
    // Exactly 30 days passes: begin 0 and end 2592000 (30 × 86400) give Ok, and one second more
    // gives LongerThan30Days.
    if (b + qint64(kMaxDays) * 86400 < e)
        return Check::LongerThan30Days;
    return Check::Ok;
}

Check CheckCameraCount(int count)
{
    if (count <= 0)
        return Check::NoCamera;
    if (count > kMaxCameras)
        return Check::TooManyCameras;
    return Check::Ok;
}

Check CheckSearch(const QDateTime& begin, const QDateTime& end, int cameraCount)
{
    const Check window = CheckWindow(begin, end);
    // The first failing check wins, so the camera count is only looked at once the window passes.
    return window != Check::Ok ? window : CheckCameraCount(cameraCount);
}

QString CheckMessage(Check check)
{
    switch (check) {
    case Check::BeginNotBeforeEnd:
        return QCoreApplication::translate("CPlayBackWidget", "Begin time should earlier than end time");
    case Check::LongerThan30Days:
        return QCoreApplication::translate("CPlayBackWidget", "You can only search video in 30days");
    case Check::NoCamera:
        return QCoreApplication::translate("CPlayBackWidget", "Please select a camera");
    case Check::TooManyCameras:
        return QCoreApplication::translate("CPlayBackWidget", "Camera should less than 16");
    case Check::Ok:
        break;
    }
    // Ok, and any value outside the listed ones, falls through to an empty message.
    return {};
}

QString NotPlacedMessage(const QString& channels)
{
    // An empty channel list gives an empty notice rather than the template with nothing filled in.
    if (channels.isEmpty())
        return {};
    return QCoreApplication::translate(kContext, "No window left for: %1").arg(channels);
}

time_t DayStart(const QDate& date)
{
    return time_t(WallSeconds(date));
}

time_t DayLast(const QDate& date)
{
    // The last second of the day, so a search from a date to the same date covers 00:00:00 through
    // 23:59:59 inclusive.
    return time_t(WallSeconds(date, QTime(23, 59, 59)));
}

int WindowsShownBy(int mode)
{
    switch (SplitMode(mode)) {
    case SplitMode::Grid1x1_EX:
        return 1;
    case SplitMode::Grid2x2_EX:
        return 4;
    case SplitMode::Grid3x3_EX:
        return 9;
    case SplitMode::Grid4x4_EX:
        return 16;
    default:
        break;
    }
    // The other modes carry their count after the last '-' of their name, so a name ending in "-6"
    // gives 6. With no '-', the whole name is parsed. An empty name or a tail that is not a number
    // gives 0.
    const QByteArray name = CWndSplitLayout::GetModeName(mode);
    if (name.isEmpty())
        return 0;
    bool ok = false;
    const int count = name.mid(name.lastIndexOf('-') + 1).toInt(&ok);
    return ok ? count : 0;
}

int BoundCount(int firstWindow, int channelCount)
{
    // Window 10 with 8 channels binds min(8, 16 - 10) = 6. A first window outside 0..15, or no
    // channels, binds none.
    if (firstWindow < 0 || firstWindow >= kWindowCount || channelCount <= 0)
        return 0;
    return std::min(channelCount, kWindowCount - firstWindow);
}

int GrownSplitMode(int currentMode, int firstWindow, int channelCount, bool wideScreen)
{
    // A single channel keeps the mode even when its window is not shown.
    if (channelCount == 1)
        return currentMode;
    const int bound = BoundCount(firstWindow, channelCount);
    if (bound == 0)
        return currentMode;
    // One past the last bound window: first window 3 with 5 channels needs 8 windows shown.
    const int needed = firstWindow + bound;
    const int shown = WindowsShownBy(currentMode);
    if (shown >= needed)
        return currentMode;
    static const SplitMode kNormal[] = {SplitMode::Grid1x1_1, SplitMode::Grid2x2_4, SplitMode::Grid3x3_9,
                                        SplitMode::Grid4x4_16};
    static const SplitMode kWide[] = {SplitMode::Grid1x1_EX, SplitMode::Grid2x2_EX, SplitMode::Grid3x3_EX,
                                      SplitMode::Grid4x4_EX};
    // Modes are tried from smallest to largest, and the first that shows at least `needed` windows
    // is taken. For example, with 4 windows shown and 8 needed, the 3x3 entry shows 9 and is
    // returned. If no entry covers `needed`, the current mode stays.
    for (const SplitMode mode : wideScreen ? kWide : kNormal)
        if (WindowsShownBy(int(mode)) >= needed)
            return WindowsShownBy(int(mode)) > shown ? int(mode) : currentMode;
    return currentMode;
}

const QList<RecordTypeChoice>& RecordTypeChoices()
{
    using namespace RecordTypes;
    // Built once on first use. The list position must equal the id, because RecordTypeText and
    // RowFilterIds index this list by id.
    static const QList<RecordTypeChoice> choices{
        {int(RecordType::All), QT_TRANSLATE_NOOP("CPlayBackWidget", "All"), kFilterSchedule},
        {int(RecordType::Motion), QT_TRANSLATE_NOOP("CPlayBackWidget", "Motion"), kNoFilter},
        {int(RecordType::Alarm), QT_TRANSLATE_NOOP("CPlayBackWidget", "Alarm"), kFilterAlarm},
        {int(RecordType::Manual), QT_TRANSLATE_NOOP("CPlayBackWidget", "Manual"), kNoFilter},
        {int(RecordType::Plan), QT_TRANSLATE_NOOP("CPlayBackWidget", "Plan"), kFilterSchedule},
        {int(RecordType::CashOut), QT_TRANSLATE_NOOP("CPlayBackWidget", "Cash out"), kFilterAlarm},
        {int(RecordType::CashIn), QT_TRANSLATE_NOOP("CPlayBackWidget", "Cash in"), kFilterAlarm},
        {int(RecordType::Command), QT_TRANSLATE_NOOP("CPlayBackWidget", "Command"), kFilterCommand},
        {int(RecordType::Shake), QT_TRANSLATE_NOOP("CPlayBackWidget", "Shake"), kFilterAlarm},
        {int(RecordType::Environment), QT_TRANSLATE_NOOP("CPlayBackWidget", "Enviroment"), kFilterAlarm},
        {int(RecordType::AlarmOrMotion), QT_TRANSLATE_NOOP("CPlayBackWidget", "Alarm | Motion"), kFilterAlarm},
        {int(RecordType::AlarmAndMotion), QT_TRANSLATE_NOOP("CPlayBackWidget", "Alarm & Motion"), kFilterAlarm},
        {int(RecordType::Intelligent), QT_TRANSLATE_NOOP("CPlayBackWidget", "Intelligent"), kFilterCommand},
        {int(RecordType::Urgent), QT_TRANSLATE_NOOP("CPlayBackWidget", "Urgent"), kFilterAlarm},
        {int(RecordType::Near), QT_TRANSLATE_NOOP("CPlayBackWidget", "Near"), kFilterAlarm},
    };
    return choices;
}

QString RecordTypeText(int id)
{
    const QList<RecordTypeChoice>& choices = RecordTypeChoices();
    // An out-of-range id gives an empty text. The translation context matches the one in the
    // QT_TRANSLATE_NOOP marks above.
    if (id < 0 || id >= choices.size())
        return {};
    return QCoreApplication::translate(kContext, choices.at(id).text);
}

QList<int> RowFilterIds(int recordTypeId, const QList<CTimeSegment>& rowSegments)
{
    // The set drops duplicates and keeps the ids ascending. Searching Alarm on a row whose bars
    // carry the alarm and command entries yields each of those two once.
    std::set<int> ids;
    const QList<RecordTypeChoice>& choices = RecordTypeChoices();
    // An id outside the table, or a type whose entry is kNoFilter, adds nothing of its own; the
    // row's bars still add theirs.
    if (recordTypeId >= 0 && recordTypeId < choices.size() &&
        choices.at(recordTypeId).filterId != RecordTypes::kNoFilter)
        ids.insert(choices.at(recordTypeId).filterId);
    for (int id : RecordTypes::FilterIdsIn(rowSegments))
        ids.insert(id);
    return QList<int>(ids.begin(), ids.end());
}

QDate FirstDayWithBars(const TimeSegmentRows& rows, const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return first;
    const qint64 from = WallSeconds(first);
    // The start of the day after `last`, so [from, to) covers every second of the searched days.
    const qint64 to = WallSeconds(last.addDays(1));
    qint64 earliest = -1;
    for (const QList<CTimeSegment>& row : rows) {
        for (const CTimeSegment& s : row) {
            const qint64 b = WallSeconds(s.Begin());
            const qint64 e = WallSeconds(s.End());
            // Segments with a negative time, or lying wholly outside the days, are skipped. A
            // segment that began before `first` counts from `from`, so it yields `first`.
            if (b < 0 || e < 0 || e <= from || b >= to)
                continue;
            const qint64 start = std::max(b, from);
            if (earliest < 0 || start < earliest)
                earliest = start;
        }
    }
    // The date of the earliest bar start within the days, or `first` when no bar falls in them.
    return earliest >= 0 ? WallDateTime(earliest).date() : first;
}

QDate DayForCalendarClick(const QDate& date, const QDate& first, const QDate& last)
{
    if (!date.isValid() || !first.isValid() || !last.isValid() || last < first)
        return {};
    // A click before the searched days lands on `first`, one after them lands on `last`, and a day
    // inside stays as it is.
    return std::clamp(date, first, last);
}

}  // namespace PlaybackSearch
