// varpen-sample disk OUT.img: a recorder-disk image holding the recordings the folder command
// makes, with device-log records of every type; or a broken variant of such an image.
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

#include "platform/diskrec/DiskImageWriter.h"
#include "platform/diskrec/DiskLayout.h"
#include "engine/FileSearch.h"
#include "tools/varpen-sample/Commands.h"

namespace {

// One --broken choice. Content damage sets `kind` and leaves `file` at None; damage to the image
// file leaves `kind` empty and names the FileDamage. RunDiskCommand rewrites the image only when
// `kind` is set, and passes `file` to LocalFolder::damageFile for every choice.
struct BrokenName {
    const char* name;
    std::optional<diskrec::BrokenImage> kind;                      // damaged contents ...
    LocalFolder::FileDamage file = LocalFolder::FileDamage::None;  // ... or the image file itself
};

// Matched by exact name. The eight content kinds come first, then the two kinds that act on the
// finished image file.
const BrokenName kBroken[] = {
    {"bad-magic", diskrec::BrokenImage::BadMagic},
    {"bad-checksum", diskrec::BrokenImage::BadChecksum},
    {"truncated", diskrec::BrokenImage::TruncatedMidData},
    {"end-before-start", diskrec::BrokenImage::EndBeforeStart},
    {"counts-past-end", diskrec::BrokenImage::CountsPastEnd},
    {"offsets-past-end", diskrec::BrokenImage::OffsetsPastEnd},
    {"zeroed-data", diskrec::BrokenImage::ZeroedData},
    {"data-missing", diskrec::BrokenImage::DataMissing},
    {"unreadable", std::nullopt, LocalFolder::FileDamage::Unreadable},
    {"fifo", std::nullopt, LocalFolder::FileDamage::Fifo},
};

// Adds the folder's segments (listed in its manifest) to the image under `volume`. The folder
// numbers its segments in its own scheme; the disk keeps the recorder's record type.
bool AddFolderFiles(const QString& folder, const std::string& volume, diskrec::DiskImageWriter* writer, QString* error)
{
    // The manifest is the only listing read; segment files are reached through each entry's "path"
    // relative to `folder`.
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file.fileName());
        return false;
    }
    // Text that is not a JSON object gives an empty object and so no "files" array, and the
    // function ends with the no-recordings error rather than a read error.
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray files = manifest.value(QStringLiteral("files")).toArray();
    // A folder whose times are moments (written so on purpose, or before the manifest said where
    // each file starts on the recorder's clock) makes an image of moments too.
    const bool moments = manifest.value(QStringLiteral("times")).toString() == QLatin1String("moment");
    for (const QJsonValue& v : files) {
        const QJsonObject f = v.toObject();
        diskrec::ImageFile image;
        image.channel = f.value(QStringLiteral("channel")).toInt();
        // "type" is the folder's own segment number; LibraryTypeOfIndex turns it into the record
        // type the disk stores, the reverse direction of the IndexTypeFor step in RunDiskCommand.
        image.record_type = Varpen::LibraryTypeOfIndex(unsigned(f.value(QStringLiteral("type")).toInt()));
        image.start = f.value(QStringLiteral("start")).toInteger();
        image.end = f.value(QStringLiteral("end")).toInteger();
        // From the recorder's clock to the moment: the same shift for a whole file (a file
        // closes where the clock changes).
        qint64 shift_s = 0;
        // Times stay wall-clock counts only when the manifest is not a moment manifest and the
        // entry has "start_moment". Otherwise they become moments and the file is marked as not
        // wall clock.
        if (moments || !f.contains(QStringLiteral("start_moment"))) {
            image.wall_clock = false;
            // The shift is the wall start minus the moment start. A file named 10:00:00 on
            // 2024-01-30 (wall 1706608800), on a machine one hour ahead of UTC, has start_moment
            // 1706605200, so the shift is 3600 and both start and end move back an hour. An entry
            // with no start_moment keeps a shift of 0.
            shift_s = f.contains(QStringLiteral("start_moment"))
                          ? image.start - f.value(QStringLiteral("start_moment")).toInteger()
                          : 0;
            image.start -= shift_s;
            image.end -= shift_s;
        }
        image.name = f.value(QStringLiteral("name")).toString().toStdString();
        image.data_path = (folder + QLatin1Char('/') + f.value(QStringLiteral("path")).toString()).toStdString();
        // Each keyframe at its own time, as a recorder keeps it (a folder written before the
        // manifest gave it: the start of its second).
        for (const QJsonValue& k : f.value(QStringLiteral("keyframes")).toArray()) {
            const QJsonObject key = k.toObject();
            const qint64 second = key.value(QStringLiteral("time")).toInteger();
            // time_ms falls back to `second` * 1000 when absent. The same shift applies in
            // milliseconds, so keyframes stay inside the shifted span.
            image.keyframes.push_back({key.value(QStringLiteral("time_ms")).toInteger(second * 1000) - shift_s * 1000,
                                       uint64_t(key.value(QStringLiteral("pos")).toInteger())});
        }
        writer->AddFile(volume, std::move(image));
    }
    // The comma expression sets `error` and yields false only for an empty "files" list; with
    // entries, every one has already been handed to the writer.
    return !files.isEmpty() || (*error = QStringLiteral("the folder holds no recordings"), false);
}

}  // namespace

// Returns 2 for bad arguments or for times the marks cannot hold, 1 when the work folder, image or
// damage step fails, and 0 on success.
int RunDiskCommand(const QStringList& args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes a recorder-disk image: varpen-sample disk OUT.img [options]"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("image file"));
    const QCommandLineOption layout(QStringLiteral("layout"), QStringLiteral("plain, nvr or dvr (plain)"),
                                    QStringLiteral("layout"), QStringLiteral("plain"));
    const QCommandLineOption logs(QStringLiteral("logs"), QStringLiteral("device-log records (300)"),
                                  QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption broken(QStringLiteral("broken"),
                                    QStringLiteral("write a damaged image: bad-magic, bad-checksum, truncated, "
                                                   "end-before-start, counts-past-end, offsets-past-end, zeroed-data "
                                                   "(every file's data reads as zeros), data-missing (the image ends "
                                                   "where the files' data begins), unreadable (mode 000) or fifo (a "
                                                   "FIFO never written in place of the image)"),
                                    QStringLiteral("kind"));
    const QCommandLineOption channels(QStringLiteral("channels"), QStringLiteral("number of channels (2)"),
                                      QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption startDate(QStringLiteral("start-date"),
                                       QStringLiteral("first day, yyyy-MM-dd (2024-01-30)"), QStringLiteral("date"),
                                       QStringLiteral("2024-01-30"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("number of days (2)"), QStringLiteral("n"),
                                  QStringLiteral("2"));
    const QCommandLineOption perDay(QStringLiteral("segments-per-day"),
                                    QStringLiteral("segments per channel and day (2)"), QStringLiteral("n"),
                                    QStringLiteral("2"));
    const QCommandLineOption length(QStringLiteral("segment-length"), QStringLiteral("seconds per segment (4)"),
                                    QStringLiteral("s"), QStringLiteral("4"));
    const QCommandLineOption types(QStringLiteral("record-types"),
                                   QStringLiteral("recorder record types 1-14, cycled (1,10,11)"),
                                   QStringLiteral("list"), QStringLiteral("1,10,11"));
    const QCommandLineOption fromFolder(QStringLiteral("folder"),
                                        QStringLiteral("take the recordings of a folder written by 'varpen-sample "
                                                       "folder' in place of writing new ones (give the same "
                                                       "--start-date and --days for the device logs)"),
                                        QStringLiteral("dir"));
    p.addOptions({layout, logs, broken, channels, startDate, days, perDay, length, types, fromFolder});
    p.process(QStringList{QStringLiteral("varpen-sample disk")} + args);
    QTextStream err(stderr);
    const QString kind = p.value(layout);
    // "plain" maps to an empty volume name, but so does any unknown layout, so the check below
    // tells them apart by the text.
    const std::string volume = kind == QLatin1String("nvr")   ? std::string(diskrec::kVolumeNvr)
                               : kind == QLatin1String("dvr") ? std::string(diskrec::kVolumeDvr)
                                                              : std::string();
    if (p.positionalArguments().size() != 1 || (volume.empty() && kind != QLatin1String("plain"))) {
        err << "usage: varpen-sample disk OUT.img [--layout plain|nvr|dvr] [options]\n";
        return 2;
    }
    // Without --broken this stays null, and the image is written straight to OUT with no damage.
    const BrokenName* brokenKind = nullptr;
    if (p.isSet(broken)) {
        for (const BrokenName& b : kBroken)
            if (p.value(broken) == QLatin1String(b.name))
                brokenKind = &b;
        if (!brokenKind) {
            err << "unknown --broken kind " << p.value(broken) << "\n";
            return 2;
        }
    }
    FolderOptions o;
    o.channels = p.value(channels).toInt();
    o.start_date = QDate::fromString(p.value(startDate), QStringLiteral("yyyy-MM-dd"));
    o.days = p.value(days).toInt();
    o.segments_per_day = p.value(perDay).toInt();
    o.segment_length_s = p.value(length).toInt();
    // A fixed two-second gap, since this command has no --gap option; the video settings stay at
    // the FolderOptions defaults.
    o.gap_s = 2;
    // Recorder record types in, the folder's segment numbers for the recordings made on the way.
    o.record_types.clear();
    for (const QString& t : p.value(types).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A result of 0 or less means no counterpart. Each type is checked even when --folder
        // leaves the list unused.
        const int number = Varpen::IndexTypeFor(t.toInt());
        if (number <= 0) {
            err << "varpen-sample disk: record type " << t << " has no recorder counterpart\n";
            return 2;
        }
        o.record_types.push_back(unsigned(number));
    }
    const int logCount = p.value(logs).toInt();

    // Serves two uses: it holds the folder written when --folder is absent, and it holds the
    // intact image kept before a content-damaged copy. Both go when it is destroyed on return.
    QTemporaryDir work;
    QString error;
    // Recordings whose marks cannot hold their times are refused before anything is written.
    if (!p.isSet(fromFolder) && !CheckFolderTimes(o, &error)) {
        err << "varpen-sample disk: " << error << "\n";
        return 2;
    }
    diskrec::DiskImageWriter writer;
    const QString folder = p.isSet(fromFolder) ? p.value(fromFolder) : work.path();
    // Order matters. The work folder must exist, and the folder must be written before
    // AddFolderFiles reads its manifest; with --folder, only the reading step runs.
    if (!work.isValid() || (!p.isSet(fromFolder) && !WriteFolder(work.path(), o, &error)) ||
        !AddFolderFiles(folder, volume, &writer, &error)) {
        // Every failing step except the invalid work folder sets `error`, so an empty message
        // means the temporary directory could not be made.
        err << "varpen-sample disk: " << (error.isEmpty() ? QStringLiteral("no work folder") : error) << "\n";
        return 1;
    }
    // Midnight of the start date read as UTC is a wall-clock count, so the logs begin when the
    // recorder's clock shows 00:00 that day. With --folder this still comes from --start-date, not
    // from the folder.
    const qint64 first = QDateTime(o.start_date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();  // the recorder's clock
    // Spreads the logs over the days: 2 days and 300 records give 172800 / 300 = 576 s. More
    // records than seconds gives the minimum step of 1; with no records the step is 1 as well.
    const int step = logCount > 0 ? std::max(1, int(qint64(o.days) * 86400 / logCount)) : 1;
    for (const DR_LogRecord& r : diskrec::MakeSampleLogs(logCount, first, step))
        writer.AddLog(r);

    const std::string out = p.positionalArguments().first().toStdString();
    // Only content damage needs the intact image first. It goes to sound.img in the work folder,
    // and WriteBrokenImage writes the damaged copy to OUT.
    const bool rewrite = brokenKind && brokenKind->kind;
    const std::string sound = rewrite ? work.filePath(QStringLiteral("sound.img")).toStdString() : out;
    std::string writeError;
    if (!writer.Write(sound, &writeError) ||
        (rewrite && !diskrec::WriteBrokenImage(sound, out, *brokenKind->kind, &writeError))) {
        err << "varpen-sample disk: " << QString::fromStdString(writeError) << "\n";
        return 1;
    }
    // Runs for every --broken choice. The content kinds pass FileDamage::None here; unreadable and
    // fifo act on OUT after it has been written.
    if (brokenKind && !LocalFolder::damageFile(QString::fromStdString(out), brokenKind->file)) {
        err << "varpen-sample disk: cannot damage " << QString::fromStdString(out) << "\n";
        return 1;
    }
    return 0;
}
