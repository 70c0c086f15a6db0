// The recording kinds that sweep tests run through: one set per kind of recording the sample maker
// writes (tests/tools/sweep/make_sweep.cmake, fixture `sweep_samples`), each a folder of one
// channel with three short files and the same files on a disk image of every layout. A sweep is
// one table-driven test: a row per kind (and source), every position of every file inside it,
// checked against the mark burned into each picture (SampleCode::read). Sets for time itself
// ("time-..."; written in one zone, across clock changes, midnight and the year's end, in years the
// packed time does not hold) have an nvr image only and a row per zone they are read in.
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
    std::int64_t start = 0;  // seconds since 1970; the file's pictures lie in [start, end)
    std::int64_t end = 0;
    std::int64_t size_bytes = 0;  // the whole file, its 40-byte header included
    int frames = 0;
    QString path;  // absolute path of the file in the folder
    QVector<Keyframe> keyframes;
};

struct Kind {
    QString name;
    // The zones the tests read the set in (as this machine's zone, TZ), when not their own.
    QStringList zones;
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
    QVector<File> files;      // in time order

    // A picture's place in frames since 1970, as SampleCode::Mark gives it (time x fps + frame).
    std::int64_t Code(std::int64_t time, int frame) const { return time * fps + frame; }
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
        file.start = o.value(QStringLiteral("start")).toInteger();
        file.end = o.value(QStringLiteral("end")).toInteger();
        file.size_bytes = o.value(QStringLiteral("size")).toInteger();
        file.frames = o.value(QStringLiteral("frames")).toInt();
        file.path = k.folder + QLatin1Char('/') + o.value(QStringLiteral("path")).toString();
        for (const QJsonValue& kv : o.value(QStringLiteral("keyframes")).toArray())
            file.keyframes.push_back({kv.toObject().value(QStringLiteral("pos")).toInteger(),
                                      kv.toObject().value(QStringLiteral("time")).toInteger()});
        k.files.push_back(file);
    }
    std::sort(k.files.begin(), k.files.end(), [](const File& a, const File& b) { return a.start < b.start; });
    k.backToBack = k.files.size() > 1;
    for (int i = 1; i < k.files.size(); ++i)
        k.backToBack = k.backToBack && k.files[i].start == k.files[i - 1].end;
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
        if (fields.size() > 1)
            k.zones = fields[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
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

// The sources a kind has among `sources`: a set for time itself has its folder and an nvr image.
inline QVector<Source> SourcesOf(const Kind& k, const QVector<Source>& sources)
{
    if (k.zones.isEmpty())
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

// The codes first, first + 1, ... of `count` pictures in turn.
inline QList<qint64> Run(qint64 first, qint64 count)
{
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
