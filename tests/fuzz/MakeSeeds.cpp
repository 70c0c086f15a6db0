// fuzz-seeds VARPEN_SAMPLE TEMPLATE OUT: writes the seeds of every fuzz target into OUT/<target>/
// from recordings that varpen-sample makes now (a local folder, small recorder-disk images with
// device logs, program streams of every header and a disk image of one), from the program's own
// settings writer and from the window-grid template.
// OUT is written anew on every run; no two seeds of a target are the same.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/SettingsManager.h"
#include "platform/diskrec/diskrec.h"

namespace {

QString g_out;

bool Fail(const QString& text)
{
    std::fprintf(stderr, "fuzz-seeds: %s\n", qPrintable(text));
    return false;
}

bool WriteSeed(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(g_out + QLatin1Char('/') + target);
    QFile file(g_out + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return Fail(file.fileName());
    return true;
}

bool ReadFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + path);
    *bytes = file.readAll();
    return true;
}

bool RunSample(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Fail(QStringLiteral("varpen-sample %1 failed").arg(args.join(QLatin1Char(' '))));
    return true;
}

// Local index files, each behind the byte that tells the target its kind; a file that another
// holds byte for byte (the same channels on another day) once.
bool IndexSeeds(const QString& folder)
{
    QSet<QByteArray> written;
    QDirIterator it(folder + QStringLiteral("/RecordFile"), {QStringLiteral("index0*.bin")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const char kind = path.endsWith(QLatin1String("index01.bin"))   ? '0'
                          : path.endsWith(QLatin1String("index02.bin")) ? '1'
                                                                        : '2';
        QByteArray bytes;
        if (!ReadFile(path, &bytes))
            return false;
        bytes.prepend(kind);
        if (written.contains(bytes))
            continue;
        if (!WriteSeed(QStringLiteral("fuzz_local_index"), QString::number(written.size()), bytes))
            return false;
        written.insert(bytes);
    }
    return !written.isEmpty() || Fail(QStringLiteral("no index file in ") + folder);
}

// The device-log records of a disk image, as the disk layer delivers them.
bool LogSeeds(const QString& image)
{
    const QByteArray path = QFile::encodeName(image);
    const int handle = DR_FILE_FindLog(path.constData(), 3, 0, 0, nullptr, nullptr);
    if (handle < 0)
        return Fail(QStringLiteral("no device log on ") + image);
    QByteArray records;
    DR_LogRecord record{};
    while (DR_FILE_FindNextLog(handle, &record) == 1)
        records.append(reinterpret_cast<const char*>(&record), sizeof record);
    DR_FILE_FindLogClose(handle);
    if (records.isEmpty())
        return Fail(QStringLiteral("no device log on ") + image);
    return WriteSeed(QStringLiteral("fuzz_devicelog"), QStringLiteral("all"), records) &&
           WriteSeed(QStringLiteral("fuzz_devicelog"), QStringLiteral("one"), records.left(sizeof record));
}

bool SettingsSeeds()
{
    const SettingsEntries six{{QStringLiteral("CaptureSaveType"), QStringLiteral("0")},
                              {QStringLiteral("CaptureSavePath"), QStringLiteral("/home/operator/Videos/Varpen")},
                              {QStringLiteral("ClipPackageSize"), QStringLiteral("1")},
                              {QStringLiteral("ClipSavePath"), QString::fromUtf8("/media/录像/clips")},
                              {QStringLiteral("DownloadPackageSize"), QStringLiteral("0")},
                              {QStringLiteral("DownloadSavePath"), QString()}};
    QDir().mkpath(g_out + QStringLiteral("/fuzz_settings"));
    CSettingsManager store;
    if (!store.SaveSettings(six, g_out + QStringLiteral("/fuzz_settings/Settings.xml")))
        return Fail(QStringLiteral("cannot write Settings.xml"));
    // Nothing in the program writes "Setup.xml": this is its shape.
    return WriteSeed(QStringLiteral("fuzz_settings"), QStringLiteral("Setup.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configs>\n"
                     "    <Translator>\n        <Value>1</Value>\n    </Translator>\n"
                     "    <LogLevel>\n        <Value>0</Value>\n    </LogLevel>\n"
                     "    <VersionType>\n        <Value>1</Value>\n    </VersionType>\n</Configs>\n");
}

// The files of a folder's manifest with their keyframes' positions, in the manifest's order.
struct SegmentFile {
    QString path;
    QList<qint64> keyframes;
};
QList<SegmentFile> ManifestFiles(const QString& folder)
{
    QList<SegmentFile> out;
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray files = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& v : files) {
        SegmentFile f;
        f.path = folder + QLatin1Char('/') + v.toObject().value(QStringLiteral("path")).toString();
        for (const QJsonValue& k : v.toObject().value(QStringLiteral("keyframes")).toArray())
            f.keyframes << k.toObject().value(QStringLiteral("pos")).toInteger();
        out << f;
    }
    return out;
}

// Program streams: recordings of 1 s with a keyframe every 5 pictures, with our header, another
// recorder's and none, without and with B-frames, whole; a camera-like one (a pack header only
// every ~0.5 MB) as 64 KiB windows from its start and around its keyframes; and a disk image of
// one of them for the disk target.
bool ProgramStreamSeeds(const QString& tool, const QString& work)
{
    constexpr qint64 kWindow = 65536;
    const QStringList one{QStringLiteral("--start-date"),       QStringLiteral("2024-01-30"),
                          QStringLiteral("--channels"),         QStringLiteral("1"),
                          QStringLiteral("--days"),             QStringLiteral("1"),
                          QStringLiteral("--segments-per-day"), QStringLiteral("1"),
                          QStringLiteral("--program-stream")};
    const QString target = QStringLiteral("fuzz_program_stream");
    for (const QString& header : {QStringLiteral("ours"), QStringLiteral("other"), QStringLiteral("none")}) {
        for (const QString& bframes : {QStringLiteral("0"), QStringLiteral("2")}) {
            const QString name = QStringLiteral("ps-%1-b%2").arg(header, bframes);
            const QString folder = work + QLatin1Char('/') + name;
            if (!RunSample(tool, QStringList{QStringLiteral("folder"), folder} + one +
                                     QStringList{QStringLiteral("--segment-length"), QStringLiteral("1"),
                                                 QStringLiteral("--keyint"), QStringLiteral("5"),
                                                 QStringLiteral("--header"), header, QStringLiteral("--bframes"),
                                                 bframes, QStringLiteral("--size"), QStringLiteral("176x144")}))
                return false;
            const QList<SegmentFile> files = ManifestFiles(folder);
            QByteArray bytes;
            if (files.isEmpty() || !ReadFile(files.first().path, &bytes) || !WriteSeed(target, name, bytes))
                return Fail(QStringLiteral("no program stream in ") + folder);
        }
    }
    const QString camera = work + QStringLiteral("/ps-camera");
    if (!RunSample(tool, QStringList{QStringLiteral("folder"), camera} + one +
                             QStringList{QStringLiteral("--segment-length"), QStringLiteral("2"),
                                         QStringLiteral("--bframes"), QStringLiteral("2"), QStringLiteral("--size"),
                                         QStringLiteral("1280x720"), QStringLiteral("--camera"),
                                         QStringLiteral("--bitrate"), QStringLiteral("4000")}))
        return false;
    const QList<SegmentFile> files = ManifestFiles(camera);
    QByteArray bytes;
    if (files.isEmpty() || !ReadFile(files.first().path, &bytes))
        return Fail(QStringLiteral("no program stream in ") + camera);
    if (!WriteSeed(target, QStringLiteral("camera-start"), bytes.left(kWindow)))
        return false;
    for (int k = 1; k < files.first().keyframes.size(); ++k) {
        const qint64 from = std::max<qint64>(0, files.first().keyframes[k] - kWindow / 2);
        if (!WriteSeed(target, QStringLiteral("camera-key%1").arg(k), bytes.mid(from, kWindow)))
            return false;
    }
    // The disk target streams by time inside a file too, where a cut's edges are.
    const QString image = work + QStringLiteral("/disk-ps.img");
    return RunSample(tool, {QStringLiteral("disk"), image, QStringLiteral("--folder"), work + QStringLiteral("/ps-ours-b2"),
                            QStringLiteral("--start-date"), QStringLiteral("2024-01-30"), QStringLiteral("--days"),
                            QStringLiteral("1"), QStringLiteral("--logs"), QStringLiteral("4")}) &&
           ReadFile(image, &bytes) && WriteSeed(QStringLiteral("fuzz_diskimage"), QStringLiteral("program-stream"), bytes);
}

// The template, and its first two layouts alone (a small start for the fuzzer).
bool TemplateSeeds(const QString& path)
{
    QByteArray bytes;
    if (!ReadFile(path, &bytes))
        return false;
    const QByteArray end = "</ElementConfig>";
    const qsizetype second = bytes.indexOf(end, bytes.indexOf(end) + 1);
    if (second < 0)
        return Fail(QStringLiteral("not a template: ") + path);
    return WriteSeed(QStringLiteral("fuzz_grid_template"), QStringLiteral("Default.xml"), bytes) &&
           WriteSeed(QStringLiteral("fuzz_grid_template"), QStringLiteral("two"),
                     bytes.left(second + end.size()) + "\n</Config>\n");
}

// A seed that repeats another of its target (a damage that found nothing to damage, a window
// that fell on the same bytes) only costs the fuzzer a run: every target's seeds differ.
bool NoSeedTwice()
{
    bool ok = true;
    const QFileInfoList targets = QDir(g_out).entryInfoList({QStringLiteral("fuzz_*")}, QDir::Dirs);
    for (const QFileInfo& target : targets) {
        QHash<QByteArray, QString> seen;  // digest of the bytes -> seed
        for (const QFileInfo& seed : QDir(target.filePath()).entryInfoList(QDir::Files, QDir::Name)) {
            QByteArray bytes;
            if (!ReadFile(seed.filePath(), &bytes))
                return false;
            const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            const auto twin = seen.constFind(digest);
            if (twin != seen.constEnd())
                ok = Fail(QStringLiteral("%1: seed %2 is seed %3 byte for byte")
                              .arg(target.fileName(), seed.fileName(), twin.value()));
            else
                seen.insert(digest, seed.fileName());
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: fuzz-seeds VARPEN_SAMPLE TEMPLATE OUT\n");
        return 2;
    }
    const QString tool = args.at(1);
    g_out = args.at(3);
    const QString work = g_out + QStringLiteral("/recordings");
    if (!QDir(g_out).removeRecursively() || !QDir().mkpath(work)) {
        Fail(QStringLiteral("cannot make ") + work);
        return 1;
    }

    const QStringList small{QStringLiteral("--channels"),       QStringLiteral("1"),
                            QStringLiteral("--days"),           QStringLiteral("1"),
                            QStringLiteral("--segment-length"), QStringLiteral("1")};
    bool ok =
        RunSample(tool, QStringList{QStringLiteral("folder"), work + QStringLiteral("/folder"),
                                    QStringLiteral("--channels"), QStringLiteral("2"), QStringLiteral("--days"),
                                    QStringLiteral("2"), QStringLiteral("--segments-per-day"), QStringLiteral("2"),
                                    QStringLiteral("--segment-length"), QStringLiteral("1")}) &&
        IndexSeeds(work + QStringLiteral("/folder"));
    // Small images of each layout, and damaged ones, whole as the disk target takes them. Each
    // damaged one is made as a sound one of the seeds (the plain layout, one or two files), so
    // that a damage that finds nothing to damage gives that seed's twin. The offsets past the end
    // are those of a volume's second file: that image holds two.
    struct Image {
        QString name;
        QString option;  // "--layout" or "--broken"
        QString kind;
        int files;
    };
    const QList<Image> images{
        {QStringLiteral("plain"), QStringLiteral("--layout"), QStringLiteral("plain"), 1},
        {QStringLiteral("plain-two-files"), QStringLiteral("--layout"), QStringLiteral("plain"), 2},
        {QStringLiteral("nvr"), QStringLiteral("--layout"), QStringLiteral("nvr"), 1},
        {QStringLiteral("dvr"), QStringLiteral("--layout"), QStringLiteral("dvr"), 1},
        {QStringLiteral("truncated"), QStringLiteral("--broken"), QStringLiteral("truncated"), 1},
        {QStringLiteral("counts-past-end"), QStringLiteral("--broken"), QStringLiteral("counts-past-end"), 1},
        {QStringLiteral("offsets-past-end"), QStringLiteral("--broken"), QStringLiteral("offsets-past-end"), 2}};
    for (const Image& i : images) {
        if (!ok)
            break;
        const QString image = work + QStringLiteral("/disk-%1.img").arg(i.name);
        QByteArray bytes;
        ok = RunSample(tool, QStringList{QStringLiteral("disk"), image, i.option, i.kind, QStringLiteral("--logs"),
                                         QStringLiteral("20"), QStringLiteral("--segments-per-day"),
                                         QString::number(i.files)} +
                                 small) &&
             ReadFile(image, &bytes) && WriteSeed(QStringLiteral("fuzz_diskimage"), i.name, bytes);
    }
    ok = ok && LogSeeds(work + QStringLiteral("/disk-nvr.img")) && ProgramStreamSeeds(tool, work) && SettingsSeeds() &&
         TemplateSeeds(args.at(2)) && NoSeedTwice();
    return ok ? 0 : 1;
}
