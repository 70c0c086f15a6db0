/*
 * Builds a sample local recording folder. PlanFolder lays out every segment file as a Task on a
 * recorder clock that follows this machine's zone and may be set by hand once. WriteFolderFiles
 * encodes those tasks on up to `jobs` threads, writes the index01, index02 and index03 files,
 * applies any damage, and writes manifest.json last. CheckFolderTimes runs the option checks and
 * the plan without touching disk; WriteFolder calls it before writing and removes what it wrote if
 * writing fails. RunFolderCommand turns the command line into FolderOptions and checks them first,
 * so a refusal exits 2 and a write failure exits 1; the disk command reads the resulting manifest.
 */
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "tools/varpen-sample/Commands.h"
#include "tools/varpen-sample/LocalFolder.h"
#include "platform/rtk/WallClock.h"
#include "tools/varpen-sample/SampleCode.h"

namespace {

// Wall-clock counts are readings stored as if they were UTC, so formatting in UTC prints what the
// recorder's clock showed. Used in error texts, in the manifest's texts and for the SampleCode
// limits.
QString timeText(std::int64_t t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Manifest text for the damage kind. A value outside the five cases falls through to an empty
// string.
QString brokenName(LocalFolder::FileDamage damage)
{
    switch (damage) {
    case LocalFolder::FileDamage::None:
        return QStringLiteral("none");
    case LocalFolder::FileDamage::Empty:
        return QStringLiteral("empty");
    case LocalFolder::FileDamage::Missing:
        return QStringLiteral("missing");
    case LocalFolder::FileDamage::Unreadable:
        return QStringLiteral("unreadable");
    case LocalFolder::FileDamage::Fifo:
        return QStringLiteral("fifo");
    }
    return {};
}

// Whether the options make a folder; false with `error` saying why. Asked before anything is
// written or removed.
bool CheckFolderOptions(const FolderOptions& o, QString* error)
{
    // The channel range keeps every number between 0 and 255: first_channel 250 with 6 channels
    // gives channels 250 to 255 and a sum of 256, the largest accepted. A gap of 0 is allowed,
    // giving back-to-back files. A non-number in --channel-gaps arrives here as -1.
    if (o.channels < 1 || o.channels > 255 || o.days < 1 || o.segments_per_day < 1 || o.segment_length_s < 1 ||
        o.gap_s < 0 || std::any_of(o.channel_gaps_s.begin(), o.channel_gaps_s.end(), [](int g) { return g < 0; }) ||
        o.record_types.empty() || !o.start_date.isValid() || !o.first_time.isValid() ||
        o.first_channel < 0 || o.first_channel + o.channels > 256 || o.jobs < 1) {
        *error = QStringLiteral("bad folder options");
        return false;
    }
    // Every segment is encoded with these, only its time, length and first PTS its own (a later
    // PTS and a length of at least 1 s pass wherever the options do).
    SampleGen::SegmentParams video = o.video;
    // Only the duration is filled in before the check; channel, recording and start time are set
    // per task while encoding.
    video.duration_s = o.segment_length_s;
    return SampleGen::CheckParams(video, error);
}

// The recorder's clock: this machine's (TZ), set by hand once when the options say so.
struct RecorderClock {
    // Empty unless --set-clock is given; then it is a moment from FirstMomentShowing on the first
    // day.
    std::optional<std::int64_t> set_at;  // the moment it is set by hand
    std::int64_t set_by_s = 0;           // by how much (< 0: back)

    // What it shows at `moment`, as a wall-clock count.
    std::int64_t wall(std::int64_t moment) const
    {
        // The hand setting applies from set_at on, including that moment, on top of the zone's own
        // offset. Set back by 30 s at moment S, moment S+10 shows 30 s less than the zone alone
        // would.
        return rtk::MomentToWall(moment) + (set_at && moment >= *set_at ? set_by_s : 0);
    }
    // The first moment in (start, end] at which it is set forward or back; none when it is not.
    std::optional<std::int64_t> changeWithin(std::int64_t start, std::int64_t end) const
    {
        // Combines the zone's own offset changes with the hand setting and keeps the earlier one.
        // A change exactly at `start` does not count, so a file opened at a change is not cut to
        // nothing.
        std::optional<std::int64_t> change = LocalFolder::clockChangeWithin(start, end);
        if (set_at && *set_at > start && *set_at <= end && (!change || *set_at < *change))
            change = set_at;
        return change;
    }
};

// The first moment at which this machine's clock shows `time` on `date`: in an hour the clock
// shows twice, its first pass, as a clock reaching that time first shows it. A time the clock
// skips is read as Qt reads it.
std::int64_t FirstMomentShowing(const QDate& date, const QTime& time)
{
    // The wanted reading as a wall-clock count, so candidates can be compared with MomentToWall
    // directly.
    const std::int64_t wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // Probes every 15 minutes over 15 hours on each side, 121 probes in all. Each probe's wall
    // count minus the probe is the offset in force then.
    std::set<std::int64_t> offsets;  // every offset in force within 15 hours of the wall time
    for (std::int64_t probe = wall - 15 * 3600; probe <= wall + 15 * 3600; probe += 900)
        offsets.insert(rtk::MomentToWall(probe) - probe);
    std::optional<std::int64_t> first;
    // Each offset gives one candidate moment. It counts only if the clock really shows `wall`
    // then, and the earliest one wins. Where 02:30 shows twice, under offsets of +2 h and then +1
    // h, the candidates are 00:30 and 01:30 UTC; both match, and 00:30 UTC is the first pass.
    for (std::int64_t offset : offsets) {
        const std::int64_t moment = wall - offset;
        if (rtk::MomentToWall(moment) == wall && (!first || moment < *first))
            first = moment;
    }
    // No candidate matches when the zone skips that time; then QDateTime in local time decides.
    return first ? *first : QDateTime(date, time).toSecsSinceEpoch();
}

// One file as the recorder writes it.
struct Task {
    // Taken from `start`, not from the planning loop's day, so a file pushed past midnight on the
    // clock goes into the next date folder.
    QDate date;  // the date folder: the day of its start on the recorder's clock
    LocalFolder::ChannelRecord rec;
    int recording = 0;        // its number within its channel, in the order written
    std::int64_t moment;      // its start, seconds since 1970 UTC
    std::int64_t start, end;  // on the recorder's clock: its name (the end what the clock shows
                              // when it closes)
    std::int64_t span_end;    // start + its length: where its own time ends
    // A folder segment number from record_types; it goes into the file name and the index03
    // record.
    unsigned type;
    QString name, dir;
    // Filled by whichever encoding thread took this task, and read only after every thread has
    // been joined.
    SampleGen::SegmentResult result;
    QString error;
    bool ok = false;
};

// Every file, in the order the recorder writes them. The recorder runs on this machine's clock
// (TZ), set by hand when the options say so: a file starts at a moment, is named and timed by
// what the clock shows then, and runs on from there in its own time. As a recorder does, a file
// closes when the clock is set forward or back (its time would no longer be the clock's) and the
// next one opens at the change; kept open, it runs on and its name ends where the clock then
// shows. False with `error` when a file lies outside the times its marks hold.
bool PlanFolder(const FolderOptions& o, std::vector<Task>* tasks, QString* error)
{
    const QDate first_day(1970, 1, 1);
    // Refused before any clock work, so the checks below never see a date before 1970.
    if (o.start_date < first_day) {
        *error = QStringLiteral("the start date %1 lies before 1970").arg(o.start_date.toString(Qt::ISODate));
        return false;
    }
    RecorderClock clock;
    if (o.set_clock_at) {
        // For example, --set-clock 10:30:00=10:00:00 gives set_by_s -1800. The setting happens
        // once, on the first day, at the first pass of 10:30:00.
        clock.set_at = FirstMomentShowing(o.start_date, *o.set_clock_at);
        clock.set_by_s = (o.set_clock_to.msecsSinceStartOfDay() - o.set_clock_at->msecsSinceStartOfDay()) / 1000;
    }
    // Counted across days, so recording numbers run on from one day to the next within a channel.
    std::map<int, int> written;  // files of each channel so far
    for (int d = 0; d < o.days; ++d) {
        const QDate date = o.start_date.addDays(d);
        for (int c = 0; c < o.channels; ++c) {
            LocalFolder::ChannelRecord rec{o.source_name.toUtf8(), o.source_number, o.first_channel + c};
            // Each channel restarts from the day's first time. After that, `next` moves on from
            // each file's real end plus its gap.
            std::int64_t next =
                o.first_offset_s
                    ? QDateTime(date, o.first_time, Qt::OffsetFromUTC, *o.first_offset_s).toSecsSinceEpoch()
                    : FirstMomentShowing(date, o.first_time);
            // Starts empty for each channel of each day.
            std::set<std::pair<std::int64_t, std::int64_t>> names;  // start and end used
            for (int k = 0; k < o.segments_per_day; ++k) {
                Task t;
                t.rec = rec;
                t.moment = next;
                // Without a change, a file lasts segment_length_s. With a change inside it, and
                // not keep_open, the file ends at the change. For --set-clock 10:00:30=10:00:00, a
                // 60 s file from 10:00:00 stops after 30 s. The next file, 10 s later, starts at
                // moment +40, which the clock shows as 10:00:10.
                std::int64_t until = t.moment + o.segment_length_s;
                if (!o.keep_open)
                    if (const std::optional<std::int64_t> change = clock.changeWithin(t.moment, until))
                        until = *change;
                // The gap follows the file's real end, so a file cut short brings every later file
                // of the channel forward.
                next = until + (std::size_t(c) < o.channel_gaps_s.size() ? o.channel_gaps_s[std::size_t(c)] : o.gap_s);
                t.start = clock.wall(t.moment);
                t.span_end = t.start + (until - t.moment);
                // Kept open across a set-back of 1800 s, a 60 s file from 10:00:00 closes when the
                // clock shows 09:31:00, so its end lies before its start. Otherwise the end is the
                // start plus the file's length.
                t.end = o.keep_open ? clock.wall(until) : t.span_end;
                // span_end - 1 is the last second the stream runs. The marks must cover every
                // second of the stream, whatever the name's end says.
                if (t.start < 0 || !SampleCode::Holds(t.start) || !SampleCode::Holds(t.span_end - 1)) {
                    *error = QStringLiteral("a file from %1 to %2 on the recorder's clock: the marks in its "
                                            "pictures hold %3 to %4 only")
                                 .arg(timeText(t.start), timeText(t.span_end), timeText(SampleCode::kFirstTime),
                                      timeText(SampleCode::kLastTime));
                    return false;
                }
                // Where the clock shows the same times twice a later file may not take an earlier
                // one's name (it would overwrite it): it starts a second later.
                while (!names.insert({t.start, t.end}).second && t.start + 1 < t.span_end) {
                    ++t.start;
                    ++t.moment;
                }
                t.recording = written[rec.channel]++;
                // recording counts from zero, so a channel may hold at most kMaxRecording + 1
                // files.
                if (t.recording > SampleCode::kMaxRecording) {
                    *error = QStringLiteral("more than %1 files in a channel").arg(SampleCode::kMaxRecording + 1);
                    return false;
                }
                t.date = QDateTime::fromSecsSinceEpoch(t.start, Qt::UTC).date();
                // Types cycle by day, segment and channel together. With types {2,4,5} and 3 per
                // day, channel 0 on day 0 gets 2,4,5, and channel 1 starts one further on: 4,5,2.
                t.type = o.record_types[std::size_t(d * o.segments_per_day + k + c) % o.record_types.size()];
                t.name = LocalFolder::segmentFileName(t.start, t.end, t.type);
                t.dir = QStringLiteral("RecordFile/%1/%2")
                            .arg(LocalFolder::dateFolderName(t.date), LocalFolder::channelFolderName(rec));
                tasks->push_back(std::move(t));
            }
        }
    }
    return true;
}

// Plans again, clears RecordFile, encodes, writes the indexes, damages the segments and writes the
// manifest last. Returns false at the first failure with `error` set, and leaves cleanup to
// WriteFolder.
bool WriteFolderFiles(const QString& out, const FolderOptions& o, QString* error)
{
    std::vector<Task> tasks;
    if (!PlanFolder(o, &tasks, error))
        return false;
    const QString root = out + QStringLiteral("/RecordFile");
    // Earlier recordings under `out` go before new ones are written, so no file from an older plan
    // remains; files beside RecordFile stay.
    QDir(root).removeRecursively();

    // The encoding, on `jobs` threads.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Each thread claims indices from the shared counter until the list runs out, so each task
        // is encoded by exactly one thread and the vector is not resized while they run.
        for (std::size_t i; (i = next++) < tasks.size();) {
            Task& t = tasks[i];
            SampleGen::SegmentParams params = o.video;
            params.channel = t.rec.channel;
            params.recording = t.recording;
            params.start_time = t.start;
            // The length comes from the stream's own span, so a kept-open file is encoded for its
            // full time even when its name ends earlier.
            params.duration_s = int(t.span_end - t.start);
            if (o.moment_times)
                params.header_moment = t.moment;
            // Other recorders' files each start at a PTS of their own.
            if (params.header != SampleGen::SegmentParams::Header::Ours)
                params.first_pts = o.video.first_pts + std::int64_t(i % 16) * 1234567;
            QDir().mkpath(out + QLatin1Char('/') + t.dir);
            t.ok = SampleGen::WriteSegment(out + QLatin1Char('/') + t.dir + QLatin1Char('/') + t.name, params,
                                           &t.result, &t.error);
        }
    };
    {
        std::vector<std::thread> threads;
        // Starts jobs - 1 extra threads plus the calling one, and never more threads than tasks.
        for (int j = 1; j < std::min<int>(o.jobs, int(tasks.size())); ++j)
            threads.emplace_back(work);
        work();
        for (std::thread& th : threads)
            th.join();
    }
    // Errors are read in task order after all threads finish, so the one reported is the earliest
    // file in the plan that failed.
    for (const Task& t : tasks) {
        if (!t.ok) {
            *error = t.error;
            return false;
        }
    }

    QJsonArray files, channels, dates;
    for (int c = 0; c < o.channels; ++c) {
        LocalFolder::ChannelRecord rec{o.source_name.toUtf8(), o.source_number, o.first_channel + c};
        channels.append(QJsonObject{{"number", rec.channel},
                                    {"key", LocalFolder::channelFolderName(rec)},
                                    {"group", QStringLiteral("%1_%2").arg(o.source_name).arg(o.source_number)}});
    }
    // Writes one file under `out` and puts its path into `error` on failure; each caller returns
    // false right after.
    auto flush = [&](const QString& path, QByteArray bytes) {
        const bool ok = LocalFolder::writeFile(out + QLatin1Char('/') + path, bytes);
        if (!ok)
            *error = QStringLiteral("cannot write %1/%2").arg(out, path);
        return ok;
    };
    // The index files: the dates, each date's channels, each channel's segments on that date in the
    // order they were written.
    std::map<QDate, std::map<int, std::vector<std::size_t>>> byDate;
    // Sorted maps give the dates in order and the channels by number, and each channel's list
    // keeps task order.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        byDate[tasks[i].date][tasks[i].rec.channel].push_back(i);
    // Each header gives the count before its records follow; index02 per date and index03 per
    // channel are built the same way.
    QByteArray index01 = LocalFolder::indexHeader(std::uint32_t(byDate.size()));
    for (const auto& [date, byChannel] : byDate) {
        const QString dateDir = QStringLiteral("RecordFile/") + LocalFolder::dateFolderName(date);
        index01 += LocalFolder::dateRecord(date);
        dates.append(LocalFolder::dateFolderName(date));
        QByteArray index02 = LocalFolder::indexHeader(std::uint32_t(byChannel.size()));
        for (const auto& [channel, segments] : byChannel) {
            // The channel record comes from the first task of that date; all tasks of a channel
            // are built from the same values.
            const Task& first = tasks[segments.front()];
            index02 += LocalFolder::channelRecord(first.rec);
            QByteArray index03 = LocalFolder::indexHeader(std::uint32_t(segments.size()));
            for (std::size_t i : segments)
                index03 += LocalFolder::segmentRecord(tasks[i].start, tasks[i].end, tasks[i].type);
            // Every task of this channel and date has the same dir, since dir is made from t.date
            // and the channel record, so the first task's dir is the channel's folder.
            if (!flush(first.dir + QStringLiteral("/index03.bin"), index03))
                return false;
        }
        if (!flush(dateDir + QStringLiteral("/index02.bin"), index02))
            return false;
    }
    // Manifest entries follow task order. AddFolderFiles later uses "start_moment" to undo the
    // wall-clock shift and "time_ms" to time each keyframe.
    for (const Task& t : tasks) {
        QJsonArray keys;
        for (const SampleGen::Keyframe& kf : t.result.keyframes)
            keys.append(QJsonObject{{"pos", qint64(kf.pos)},
                                    {"time", qint64(kf.time)},
                                    {"time_ms", qint64(kf.time_ms)},
                                    {"pts", qint64(kf.pts)}});
        files.append(QJsonObject{{"channel", t.rec.channel},
                                 {"key", LocalFolder::channelFolderName(t.rec)},
                                 {"path", t.dir + QLatin1Char('/') + t.name},
                                 {"name", t.name},
                                 {"start", qint64(t.start)},
                                 {"end", qint64(t.end)},
                                 {"span_end", qint64(t.span_end)},
                                 {"recording", t.recording},
                                 {"start_moment", qint64(t.moment)},
                                 {"start_text", timeText(t.start)},
                                 {"end_text", timeText(t.end)},
                                 {"size", qint64(t.result.size_bytes)},
                                 {"type", int(t.type)},
                                 {"frames", t.result.frames},
                                 {"keyframes", keys}});
    }
    // index01 is written after every index02 and index03 file.
    if (!flush(QStringLiteral("RecordFile/index01.bin"), index01))
        return false;
    // Damage comes after the index files, so the indexes still list every damaged segment.
    for (const Task& t : tasks) {
        if (!LocalFolder::damageFile(out + QLatin1Char('/') + t.dir + QLatin1Char('/') + t.name, o.broken_segments)) {
            *error = QStringLiteral("cannot damage %1/%2").arg(t.dir, t.name);
            return false;
        }
    }

    const SampleGen::SegmentParams& v = o.video;
    QJsonObject manifest{{"source_name", o.source_name},
                         {"source_number", o.source_number},
                         {"width", v.width},
                         {"height", v.height},
                         {"fps", v.fps},
                         {"keyint", v.keyint},
                         {"bframes", v.bframes},
                         {"audio", v.audio},
                         {"container", v.program_stream ? "ps" : "ts"},
                         {"header", v.header == SampleGen::SegmentParams::Header::Ours    ? "ours"
                                    : v.header == SampleGen::SegmentParams::Header::Other ? "other"
                                                                                          : "none"},
                         {"first_pts", qint64(v.first_pts)},
                         {"camera", v.camera},
                         {"broken_segments", brokenName(o.broken_segments)},
                         {"channels", channels},
                         {"dates", dates},
                         {"files", files}};
    // The "times" key is present only for moment folders; AddFolderFiles treats its absence as
    // wall-clock times.
    if (o.moment_times)
        manifest.insert(QStringLiteral("times"), QStringLiteral("moment"));
    // Written last, so a folder that has a manifest already has its indexes and segments.
    return flush(QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson());
}

}  // namespace

// Plans into a vector that is then thrown away: the same checks WriteFolder makes, with nothing
// written.
bool CheckFolderTimes(const FolderOptions& o, QString* error)
{
    std::vector<Task> tasks;
    return CheckFolderOptions(o, error) && PlanFolder(o, &tasks, error);
}

bool WriteFolder(const QString& out, const FolderOptions& o, QString* error)
{
    // A refused command leaves everything as it was.
    if (!CheckFolderTimes(o, error))
        return false;
    // Checked before writing, because the mkpath calls in WriteFolderFiles create `out` along the
    // way.
    const bool existed = QFileInfo::exists(out);
    if (WriteFolderFiles(out, o, error))
        return true;
    // Half a folder is no sample: what this run wrote goes (the recordings of an earlier run in
    // the same place went at its start).
    if (existed) {
        QDir(out + QStringLiteral("/RecordFile")).removeRecursively();
        QFile::remove(out + QStringLiteral("/manifest.json"));
    } else {
        QDir(out).removeRecursively();
    }
    return false;
}

// Exits 2 for bad arguments or a refused plan, 1 when writing fails, and 0 on success.
int RunFolderCommand(const QStringList& args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes a local recording folder: varpen-sample folder OUT [options]"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("output folder"));
    const QCommandLineOption channels(QStringLiteral("channels"), QStringLiteral("number of channels (4)"),
                                      QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption firstChannel(QStringLiteral("first-channel"),
                                          QStringLiteral("number of the first channel (1)"), QStringLiteral("n"),
                                          QStringLiteral("1"));
    const QCommandLineOption startDate(QStringLiteral("start-date"),
                                       QStringLiteral("first day, yyyy-MM-dd (2024-01-30)"), QStringLiteral("date"),
                                       QStringLiteral("2024-01-30"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("number of days (2)"), QStringLiteral("n"),
                                  QStringLiteral("2"));
    const QCommandLineOption firstTime(QStringLiteral("first-time"),
                                       QStringLiteral("start of each day's first segment on this machine's clock, "
                                                      "hh:mm:ss (in an hour the clock shows twice, its first pass, "
                                                      "as a clock reaching that time first shows it), or "
                                                      "hh:mm:ss+hh:mm (its offset from UTC: either pass) (10:00:00)"),
                                       QStringLiteral("time"), QStringLiteral("10:00:00"));
    const QCommandLineOption perDay(QStringLiteral("segments-per-day"),
                                    QStringLiteral("segments per channel and day (3)"), QStringLiteral("n"),
                                    QStringLiteral("3"));
    const QCommandLineOption length(QStringLiteral("segment-length"), QStringLiteral("seconds per segment (60)"),
                                    QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption gap(QStringLiteral("gap"), QStringLiteral("seconds between segments (10)"),
                                 QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption channelGaps(QStringLiteral("channel-gaps"),
                                         QStringLiteral("seconds between segments per channel, comma-separated in "
                                                        "channel order, in place of --gap (channels past the list "
                                                        "take --gap): channels that record with gaps of their own, "
                                                        "e.g. 0,8"),
                                         QStringLiteral("list"));
    const QCommandLineOption types(
        QStringLiteral("record-types"),
        QStringLiteral("segment numbers as the folder stores them (2 = recorder type 1, 4 = 10, 5 = 11), cycled (1)"),
        QStringLiteral("list"), QStringLiteral("1"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("picture size WxH (352x288)"),
                                  QStringLiteral("WxH"), QStringLiteral("352x288"));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("frames per second (25)"), QStringLiteral("n"),
                                 QStringLiteral("25"));
    const QCommandLineOption keyint(QStringLiteral("keyint"), QStringLiteral("frames between keyframes (25)"),
                                    QStringLiteral("n"), QStringLiteral("25"));
    const QCommandLineOption bframes(QStringLiteral("bframes"), QStringLiteral("B-frames (0)"), QStringLiteral("n"),
                                     QStringLiteral("0"));
    const QCommandLineOption audio(QStringLiteral("audio"), QStringLiteral("add AAC audio"));
    const QCommandLineOption ps(QStringLiteral("program-stream"),
                                QStringLiteral("MPEG program stream in place of MPEG-TS"));
    const QCommandLineOption source(QStringLiteral("source-name"), QStringLiteral("recorder name (NVR)"),
                                    QStringLiteral("name"), QStringLiteral("NVR"));
    const QCommandLineOption sourceNumber(QStringLiteral("source-number"), QStringLiteral("recorder number (1)"),
                                          QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("segments encoded at once (1)"),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("40 bytes before each stream: ours, other (another recorder's, with "
                                                   "its timing: PTS from --first-pts, audio from 0.5 s before the "
                                                   "video, some pictures without PTS) or none (ours)"),
                                    QStringLiteral("kind"), QStringLiteral("ours"));
    const QCommandLineOption firstPts(
        QStringLiteral("first-pts"),
        QStringLiteral("PTS of the first picture, 90 kHz (90000, with --header other 3600000; "
                       "8589700000 wraps 2^33 after 2.6 s)"),
        QStringLiteral("n"), QStringLiteral("90000"));
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("camera-like pictures: sensor noise and fine moving texture "
                                                   "(use with --bitrate, e.g. 7000 at 1920x1080)"));
    const QCommandLineOption bitrate(QStringLiteral("bitrate"),
                                     QStringLiteral("average video rate in kbit/s (0 = constant quality)"),
                                     QStringLiteral("kbps"), QStringLiteral("0"));
    const QCommandLineOption momentTimes(QStringLiteral("moment-times"),
                                         QStringLiteral("write times as moments of this machine's zone, without "
                                                        "the wall-clock flag, as files were written before"));
    const QCommandLineOption broken(QStringLiteral("broken"),
                                    QStringLiteral("damage every segment file, the index files kept: empty (0 bytes), "
                                                   "missing, unreadable (mode 000) or fifo (a FIFO never written)"),
                                    QStringLiteral("kind"));
    const QCommandLineOption keepOpen(QStringLiteral("keep-open"),
                                      QStringLiteral("a file stays open when the recorder's clock is set forward or "
                                                     "back: it is named by what the clock shows when it opens and "
                                                     "when it closes (across a set-back its name ends before it "
                                                     "starts), its stream, keyframes and marks run on from its "
                                                     "start"));
    const QCommandLineOption setClock(QStringLiteral("set-clock"),
                                      QStringLiteral("on the first day, when the recorder's clock first shows AT, it "
                                                     "is set by hand to TO, on the same day (back or forward): the "
                                                     "open file closes there (unless --keep-open) and the next opens "
                                                     "at the new time; after a set-back both passes over the same "
                                                     "times are written, each in its own files"),
                                      QStringLiteral("AT=TO"));
    p.addOptions({keepOpen, setClock, channelGaps});
    p.addOptions({jobs,   channels,     firstChannel, startDate, days,   firstTime, perDay, length,
                  gap,    types,        size,         fps,       keyint, bframes,   audio,  ps,
                  source, sourceNumber, header,       firstPts,  camera, bitrate,   broken, momentTimes});
    // The parser takes the first item as the program name, so help and errors read "varpen-sample
    // folder".
    p.process(QStringList{QStringLiteral("varpen-sample folder")} + args);
    QTextStream err(stderr);
    if (p.positionalArguments().size() != 1) {
        err << "usage: varpen-sample folder OUT [options]\n";
        return 2;
    }
    FolderOptions o;
    o.channels = p.value(channels).toInt();
    o.first_channel = p.value(firstChannel).toInt();
    o.start_date = QDate::fromString(p.value(startDate), QStringLiteral("yyyy-MM-dd"));
    o.days = p.value(days).toInt();
    const QString first = p.value(firstTime);
    // Only the first eight characters are the time. "10:00:00" is eight long; "02:30:00+02:00" is
    // fourteen and gives an offset of +7200 s, and "-05:30" gives -19800. Any other length, or a
    // bad offset, makes the time invalid, which is reported after the other options.
    o.first_time = QTime::fromString(first.left(8), QStringLiteral("hh:mm:ss"));
    if (first.size() == 14 && (first[8] == QLatin1Char('+') || first[8] == QLatin1Char('-'))) {
        const QTime offset = QTime::fromString(first.mid(9), QStringLiteral("hh:mm"));
        if (offset.isValid())
            o.first_offset_s = (first[8] == QLatin1Char('-') ? -1 : 1) * offset.msecsSinceStartOfDay() / 1000;
        else
            o.first_time = QTime();
    } else if (first.size() != 8) {
        o.first_time = QTime();
    }
    o.segments_per_day = p.value(perDay).toInt();
    o.segment_length_s = p.value(length).toInt();
    o.gap_s = p.value(gap).toInt();
    for (const QString& g : p.value(channelGaps).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool number = false;
        o.channel_gaps_s.push_back(g.trimmed().toInt(&number));
        if (!number)
            o.channel_gaps_s.back() = -1;  // refused with the other bad options
    }
    o.record_types.clear();
    // Each value is taken as the folder's own segment number, with no mapping.
    for (const QString& t : p.value(types).split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.record_types.push_back(t.toUInt());
    // A value without 'x' leaves the height at 0 from value(1); judging it is left to
    // SampleGen::CheckParams.
    const QStringList wh = p.value(size).split(QLatin1Char('x'));
    o.video.width = wh.value(0).toInt();
    o.video.height = wh.value(1).toInt();
    o.video.fps = p.value(fps).toInt();
    o.video.keyint = p.value(keyint).toInt();
    o.video.bframes = p.value(bframes).toInt();
    o.video.audio = p.isSet(audio);
    o.video.program_stream = p.isSet(ps);
    const QString kind = p.value(header);
    if (kind == QLatin1String("other"))
        o.video.header = SampleGen::SegmentParams::Header::Other;
    else if (kind == QLatin1String("none"))
        o.video.header = SampleGen::SegmentParams::Header::None;
    else if (kind != QLatin1String("ours")) {
        err << "bad --header (ours, other or none)\n";
        return 2;
    }
    bool ptsOk = false;
    o.video.first_pts = p.value(firstPts).toLongLong(&ptsOk);
    if (!ptsOk) {
        err << "bad --first-pts\n";
        return 2;
    }
    // Streams with another recorder's header: unless --first-pts is given, the first PTS moves to
    // 3600000, which is 40 s at 90 kHz.
    if (o.video.header != SampleGen::SegmentParams::Header::Ours) {
        if (!p.isSet(firstPts))
            o.video.first_pts = 3600000;  // 40 s: room for the audio before it
        o.video.audio_lead_ms = 500;
        o.video.drop_some_pts = true;
    }
    o.video.camera = p.isSet(camera);
    o.video.bitrate_kbps = p.value(bitrate).toInt();
    o.source_name = p.value(source);
    o.source_number = p.value(sourceNumber).toInt();
    o.jobs = p.value(jobs).toInt();
    o.moment_times = p.isSet(momentTimes);
    if (p.isSet(broken) && !LocalFolder::fileDamageNamed(p.value(broken), &o.broken_segments)) {
        err << "bad --broken (empty, missing, unreadable or fifo)\n";
        return 2;
    }
    if (!o.first_time.isValid()) {
        err << "bad --first-time\n";
        return 2;
    }
    o.keep_open = p.isSet(keepOpen);
    if (p.isSet(setClock)) {
        const QStringList times = p.value(setClock).split(QLatin1Char('='));
        const QTime at = QTime::fromString(times.value(0), QStringLiteral("hh:mm:ss"));
        o.set_clock_to = QTime::fromString(times.value(1), QStringLiteral("hh:mm:ss"));
        // Refuses a missing or extra part, a malformed time, and an AT equal to TO, which would
        // set the clock by nothing.
        if (times.size() != 2 || !at.isValid() || !o.set_clock_to.isValid() || at == o.set_clock_to) {
            err << "bad --set-clock (hh:mm:ss=hh:mm:ss, two different times)\n";
            return 2;
        }
        o.set_clock_at = at;
    }
    QString error;
    // Checked here even though WriteFolder checks again, so a refused plan exits 2 and only write
    // failures exit 1.
    if (!CheckFolderTimes(o, &error)) {
        err << "varpen-sample folder: " << error << "\n";
        return 2;
    }
    if (!WriteFolder(p.positionalArguments().first(), o, &error)) {
        err << "varpen-sample folder: " << error << "\n";
        return 1;
    }
    return 0;
}
