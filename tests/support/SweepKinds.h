// The recording kinds that sweep tests run through: one set per kind of recording the sample maker
// writes (tests/tools/sweep/make_sweep.cmake, fixture `sweep_samples`), each a folder of one
// channel with three short files and the same files on a disk image of every layout. A sweep is
// one table-driven test: a row per kind (and source), every position of every file inside it,
// checked against the mark burned into each picture (SampleCode::read). Sets for time itself
// ("time-..."; written in one zone, across clock changes, midnight and the year's end, in years the
// packed time does not hold) have an nvr image only and a row per zone they are read in.
//
// A set's files are kept in the order the recorder wrote them (its manifest's), never sorted by
// their times: where the recorder's clock went back, a later recording covers times of an earlier
// one, and each is its own. The place of a picture (Code) is on the written axis: each recording's
// times shifted on by how far the clock had gone back before it, so that places tell recordings
// apart and run forward in the order written. A mark gives its place with its recording number.
//
// Needs only Qt Core: layer tests use it as well as engine and player tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace sweep {

// Where a kind's recordings are read from: its folder (through its index files) or a disk image
// of one layout (volume "", "_NVR_DIR_\Package000\" or "_DVR_DIR_\Package000\").
enum class Source { Folder, DiskPlain, DiskNvr, DiskDvr };

inline const QVector<Source>& AllSources()
{
    static const QVector<Source> all{Source::Folder, Source::DiskPlain, Source::DiskNvr, Source::DiskDvr};
    return all;
}

inline QString SourceName(Source s)
{
    switch (s) {
    case Source::Folder:
        return QStringLiteral("folder");
    case Source::DiskPlain:
        return QStringLiteral("plain");
    case Source::DiskNvr:
        return QStringLiteral("nvr");
    case Source::DiskDvr:
        return QStringLiteral("dvr");
    }
    return {};
}

inline bool IsDisk(Source s)
{
    return s != Source::Folder;
}

struct Keyframe {
    std::int64_t pos = 0;   // byte offset in the file (the 40-byte header included)
    std::int64_t time = 0;  // whole second of the picture, seconds since 1970
};

struct File {
    int recording = 0;       // its number within its channel, in the order written
    std::int64_t start = 0;  // seconds since 1970; the file's pictures lie in [start, end)
    std::int64_t end = 0;    // its own end: start + its length
    std::int64_t named_end = 0;  // the end in its name: what the recorder's clock showed when it
                                 // closed (before its start when the clock went back during it)
    std::int64_t shift_s = 0;    // how far the clock had gone back before it: its written axis
    std::int64_t size_bytes = 0;  // the whole file, its 40-byte header included
    int frames = 0;
    QString path;  // absolute path of the file in the folder
    QVector<Keyframe> keyframes;
};

struct Kind {
    QString name;
    // The zones the tests read the set in (as this machine's zone, TZ), when not their own.
    QStringList zones;
    bool allLayouts = true;  // an image of every layout (a set for time itself: an nvr image, unless
                             // its options say "layouts=all")
    // Where a search of the set starts ("search=midnight": the first midnight after the first file's
    // start); its files are the ones the search finds. -1: at the first file's start.
    std::int64_t searchFrom = -1;
    QString root;  // <build>/samples/sweep/<name>
    QString folder;
    QString group;  // the channel's group in the folder ("NVR_1")
    int channel = 0;  // the channel's number (1-based)
    QString container;  // "ts" or "ps"
    QString header;     // "ours", "other" or "none"
    int bframes = 0;
    int fps = 25;
    int keyint = 25;
    int width = 0;
    int height = 0;
    bool camera = false;
    bool backToBack = false;  // each file starts where the one before ends
    bool setBack = false;     // a file starts before the end of one written before it
    QVector<File> files;      // in the order written

    // A picture's place on the written axis in frames: (time + the file's shift) x fps + frame.
    // Where the clock never went back, its frames since 1970.
    std::int64_t Code(const File& f, std::int64_t time, int frame) const { return (time + f.shift_s) * fps + frame; }
    std::int64_t StartCode(const File& f) const { return Code(f, f.start, 0); }
    std::int64_t EndCode(const File& f) const { return Code(f, f.end, 0); }  // past its last picture
    // The file a click at `time` plays: the first written that holds it (where one second was
    // recorded twice, the first pass); for a second no file holds, the next to start after it
    // (the first written of those that start then); past every file, the last written.
    const File& FileAt(std::int64_t time) const
    {
        const File* next = nullptr;
        for (const File& f : files) {
            if (f.start <= time && time < f.end)
                return f;
            if (f.start > time && (!next || f.start < next->start))
                next = &f;
        }
        return next ? *next : files.back();
    }
    // The place of `time` in the file a click at it plays.
    std::int64_t Code(std::int64_t time, int frame) const { return Code(FileAt(time), time, frame); }
    // The place of a mark (time, frame, recording); -1 for a recording the set does not hold.
    std::int64_t MarkCode(std::int64_t time, int frame, int recording) const
    {
        for (const File& f : files)
            if (f.recording == recording)
                return Code(f, time, frame);
        return -1;
    }
    // The file a place lies in (the last written that starts at or before it); null for none.
    const File* FileOfCode(std::int64_t code) const
    {
        const File* in = nullptr;
        for (const File& f : files)
            if (StartCode(f) <= code)
                in = &f;
        return in;
    }
    // The time of a place in ms since 1970, on its recorder's clock.
    std::int64_t CodeTime_ms(std::int64_t code) const
    {
        const File* f = FileOfCode(code);
        const std::int64_t shifted = code - (f ? f->shift_s * fps : 0);
        return shifted / fps * 1000 + shifted % fps * 1000 / fps;
    }
    // The earliest start (or where the search starts) and the latest end of the set's files.
    std::int64_t First() const
    {
        std::int64_t t = files.front().start;
        for (const File& f : files)
            t = std::min(t, f.start);
        return std::max(t, searchFrom);
    }
    std::int64_t Last() const
    {
        std::int64_t t = files.front().end;
        for (const File& f : files)
            t = std::max(t, f.end);
        return t;
    }
    // Every picture of the set: the bound of every list of places a test expects.
    std::int64_t Pictures() const
    {
        std::int64_t n = 0;
        for (const File& f : files)
            n += f.frames;
        return n;
    }
    // The places first, first + 1, ... of `count` pictures in turn: at most as many as the set
    // holds (a count a bad mark set gives {-1} and a warning, never a list of its size).
    QList<qint64> Run(qint64 first, qint64 count) const;
    // The path an engine or the disk layer opens for a source.
    QString DiskPath(Source s) const
    {
        return s == Source::Folder ? folder : root + QStringLiteral("/disk-%1.img").arg(SourceName(s));
    }
};

inline QString Root()
{
    return QString::fromLocal8Bit(qgetenv("VARPEN_BUILD_DIR")) + QStringLiteral("/samples/sweep");
}

// The fields of a kind's line in kinds.txt (its name, then for a set for time its zones and its
// options); empty when the fixture did not list it.
inline QStringList KindLine(const QString& name)
{
    QFile list(Root() + QStringLiteral("/kinds.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line.trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!fields.isEmpty() && fields.first() == name)
            return fields;
    }
    return {};
}

// Reads one kind's set; `ok` false when its manifest is missing or holds no file.
inline Kind LoadKind(const QString& name, bool* ok)
{
    Kind k;
    k.name = name;
    k.root = Root() + QLatin1Char('/') + name;
    k.folder = k.root + QStringLiteral("/folder");
    QFile f(k.folder + QStringLiteral("/manifest.json"));
    *ok = false;
    if (!f.open(QIODevice::ReadOnly))
        return k;
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject ch = m.value(QStringLiteral("channels")).toArray().first().toObject();
    k.group = ch.value(QStringLiteral("group")).toString();
    k.channel = ch.value(QStringLiteral("number")).toInt();
    k.container = m.value(QStringLiteral("container")).toString();
    k.header = m.value(QStringLiteral("header")).toString();
    k.bframes = m.value(QStringLiteral("bframes")).toInt();
    k.fps = m.value(QStringLiteral("fps")).toInt(25);
    k.keyint = m.value(QStringLiteral("keyint")).toInt(25);
    k.width = m.value(QStringLiteral("width")).toInt();
    k.height = m.value(QStringLiteral("height")).toInt();
    k.camera = m.value(QStringLiteral("camera")).toBool();
    for (const QJsonValue& v : m.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("channel")).toInt() != k.channel)
            continue;
        File file;
        file.recording = o.value(QStringLiteral("recording")).toInt(k.files.size());
        file.start = o.value(QStringLiteral("start")).toInteger();
        file.named_end = o.value(QStringLiteral("end")).toInteger();
        file.end = o.value(QStringLiteral("span_end")).toInteger(file.named_end);
        file.size_bytes = o.value(QStringLiteral("size")).toInteger();
        file.frames = o.value(QStringLiteral("frames")).toInt();
        file.path = k.folder + QLatin1Char('/') + o.value(QStringLiteral("path")).toString();
        for (const QJsonValue& kv : o.value(QStringLiteral("keyframes")).toArray())
            file.keyframes.push_back({kv.toObject().value(QStringLiteral("pos")).toInteger(),
                                      kv.toObject().value(QStringLiteral("time")).toInteger()});
        k.files.push_back(file);
    }
    // The written axis: a file that starts before the end of the one written before it is shifted
    // on by as much.
    k.backToBack = k.files.size() > 1;
    for (int i = 1; i < k.files.size(); ++i) {
        const File& before = k.files[i - 1];
        File& f = k.files[i];
        k.backToBack = k.backToBack && f.start == before.end;
        f.shift_s = before.shift_s + std::max<std::int64_t>(0, before.end - f.start);
        k.setBack = k.setBack || f.start < before.end;
    }
    const QStringList line = KindLine(name);
    if (line.size() > 1) {
        k.zones = line[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
        k.allLayouts = line.mid(2).contains(QStringLiteral("layouts=all"));
        if (line.mid(2).contains(QStringLiteral("search=midnight")) && !k.files.isEmpty()) {
            // The files a search from the first midnight after the first file's start finds.
            k.searchFrom = (k.files.front().start / 86400 + 1) * 86400;
            k.files.erase(std::remove_if(k.files.begin(), k.files.end(),
                                         [&](const File& f) { return f.end <= k.searchFrom; }),
                          k.files.end());
        }
    }
    *ok = !k.files.isEmpty();
    return k;
}

// This machine's zone as the tests see it (TZ, and the C library's view of it) for one row: the
// zone given, or left as it is for none; the zone before comes back at the end of the scope.
class ReadZone {
public:
    explicit ReadZone(const QString& zone) : m_set(!zone.isEmpty()), m_before(qgetenv("TZ"))
    {
        if (m_set) {
            qputenv("TZ", zone.toUtf8());
            tzset();
        }
    }
    ~ReadZone()
    {
        if (m_set) {
            qputenv("TZ", m_before);
            tzset();
        }
    }
    ReadZone(const ReadZone&) = delete;
    ReadZone& operator=(const ReadZone&) = delete;

private:
    bool m_set;
    QByteArray m_before;
};

// Every kind the fixture wrote, in its order. Fails the calling test when the fixture is missing.
inline QVector<Kind> Kinds()
{
    QVector<Kind> kinds;
    QFile list(Root() + QStringLiteral("/kinds.txt"));
    if (!list.open(QIODevice::ReadOnly)) {
        qWarning("sweep: %s missing (run the test through ctest: fixture sweep_samples)",
                 qPrintable(list.fileName()));
        return kinds;
    }
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line.trimmed()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        const QString name = fields.first();
        bool ok = false;
        Kind k = LoadKind(name, &ok);
        if (!ok) {
            qWarning("sweep: the set %s cannot be read", qPrintable(name));
            return {};
        }
        kinds.push_back(k);
    }
    return kinds;
}

// The kind of a data row's "kind" column (see AddRows).
inline Kind KindNamed(const QString& name)
{
    bool ok = false;
    Kind k = LoadKind(name, &ok);
    if (!ok)
        qWarning("sweep: no set %s", qPrintable(name));
    return k;
}

// The sources a kind has among `sources`: a set for time itself has its folder and an nvr image,
// unless it has an image of every layout.
inline QVector<Source> SourcesOf(const Kind& k, const QVector<Source>& sources)
{
    if (k.zones.isEmpty() || k.allLayouts)
        return sources;
    QVector<Source> some;
    for (Source s : sources)
        if (s == Source::Folder || s == Source::DiskNvr)
            some << s;
    return some;
}

// Which of the zones a set for time itself is read in make rows: all, or only the writer's own.
enum class Zones { All, Writer };

// In a _data function: columns "kind" (QString), "source" (int, a Source) and "zone" (QString, the
// zone to read in, ReadZone), a row per kind that `keep` accepts, per source in `sources` it has and
// per zone it is read in ("<kind>/<source>", "<kind>/<source>@<zone>"). QFAILs when no kind is
// there.
inline void AddColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("zone");
}

// The rows of AddRows, its columns added before (AddColumns): to give some kinds other rows.
template <class Keep>
void AddKindRows(const QVector<Source>& sources, Keep keep, Zones zones = Zones::All)
{
    const QVector<Kind> kinds = Kinds();
    QVERIFY2(!kinds.isEmpty(), "no recording kinds: the sweep_samples fixture did not run");
    for (const Kind& k : kinds) {
        if (!keep(k))
            continue;
        for (Source s : SourcesOf(k, sources)) {
            const QString row = k.name + QLatin1Char('/') + SourceName(s);
            if (k.zones.isEmpty())
                QTest::newRow(qPrintable(row)) << k.name << int(s) << QString();
            for (const QString& zone : zones == Zones::All ? k.zones : k.zones.mid(0, 1))
                QTest::newRow(qPrintable(row + QLatin1Char('@') + zone)) << k.name << int(s) << zone;
        }
    }
}

template <class Keep>
void AddRows(const QVector<Source>& sources, Keep keep, Zones zones = Zones::All)
{
    AddColumns();
    AddKindRows(sources, keep, zones);
}

inline void AddRows(const QVector<Source>& sources)
{
    AddRows(sources, [](const Kind&) { return true; });
}

inline QList<qint64> Kind::Run(qint64 first, qint64 count) const
{
    if (count < 0 || count > Pictures()) {
        qWarning("sweep: a run of %lld pictures from %lld in a set of %lld", qlonglong(count), qlonglong(first),
                 qlonglong(Pictures()));
        return {-1};
    }
    QList<qint64> codes;
    for (qint64 c = first; c < first + count; ++c)
        codes << c;
    return codes;
}

// The runs of codes in turn ("a..b c d..e"), for failure messages.
inline QString Runs(const QList<qint64>& codes)
{
    QStringList runs;
    for (int i = 0; i < codes.size();) {
        int j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        runs << (i == j ? QString::number(codes[i]) : QStringLiteral("%1..%2").arg(codes[i]).arg(codes[j]));
        i = j + 1;
    }
    return runs.join(QLatin1Char(' '));
}

}  // namespace sweep
