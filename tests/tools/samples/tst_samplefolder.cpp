/*
 * Checks the generated sample recording folders under the build directory against the
 * manifest.json each set carries. The index files are little-endian binaries: index01.bin lists
 * dates, each date's index02.bin lists channels, and each channel folder's index03.bin lists
 * segment files. records() splits any of them after an 8-byte header whose first u32 is the record
 * count. indexMatchesManifest walks that chain down to every listed segment and checks its size,
 * keyframes and first decoded picture. The other tests probe one B-frame segment with libavformat,
 * check the faults planted in the broken set, and stat the segments of the damaged sets.
 */
#include <QtTest>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include "platform/streamfmt/PacketLocator.h"
#include "tools/varpen-sample/SampleCode.h"
#include "tools/varpen-sample/SampleGen.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

QString samplesDir()
{
    return qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/samples/test");
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, which records() and manifest() turn
    // into an empty result.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 u32(const QByteArray& b, int off)
{
    // Little-endian: bytes 01 02 00 00 give 0x0201 = 513. The top byte is widened to quint32
    // before the 24-bit shift, since shifting a promoted int that far could run into its sign bit.
    return quint8(b[off]) | quint8(b[off + 1]) << 8 | quint8(b[off + 2]) << 16 | quint32(quint8(b[off + 3])) << 24;
}
int u16(const QByteArray& b, int off)
{
    // Little-endian 16-bit value, so bytes E8 07 give 2024.
    return quint8(b[off]) | quint8(b[off + 1]) << 8;
}

// Records of an index file, each `size` bytes; fails the test when the count disagrees with the length.
QList<QByteArray> records(const QString& path, int size)
{
    const QByteArray b = readFile(path);
    QList<QByteArray> out;
    // Shorter than the 8-byte header gives no records; callers treat an empty list as a failure or
    // compare its size.
    if (b.size() < 8)
        return out;
    const quint32 count = u32(b, 0);
    // The count is widened to qint64 so that count * size cannot wrap: a count of 0xFFFFFFFF with
    // 4-byte records asks for 17179869188 bytes, which no file here matches, so the list stays
    // empty rather than slicing past the data.
    if (qint64(b.size()) != 8 + qint64(count) * size)
        return out;
    for (quint32 i = 0; i < count; ++i)
        out << b.mid(8 + int(i) * size, size);
    return out;
}

QString timeKey(const QByteArray& r, int off)
{
    // Seven bytes from off: a u16 year, then month, day, hour, minute and second bytes, each
    // zero-padded. Year 2024 with 1, 30, 10, 0, 0 gives 20240130100000, the same form as
    // QDateTime's yyyyMMddhhmmss.
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(u16(r, off), 4, 10, QLatin1Char('0'))
        .arg(int(quint8(r[off + 2])), 2, 10, QLatin1Char('0'))
        .arg(int(quint8(r[off + 3])), 2, 10, QLatin1Char('0'))
        .arg(int(quint8(r[off + 4])), 2, 10, QLatin1Char('0'))
        .arg(int(quint8(r[off + 5])), 2, 10, QLatin1Char('0'))
        .arg(int(quint8(r[off + 6])), 2, 10, QLatin1Char('0'));
}

QJsonObject manifest(const QString& set)
{
    // A missing or unparsable manifest yields an empty object, which the tests catch through
    // isEmpty or a size comparison.
    return QJsonDocument::fromJson(readFile(samplesDir() + QLatin1Char('/') + set + QStringLiteral("/manifest.json")))
        .object();
}

}  // namespace

class TestSampleFolder : public QObject {
    Q_OBJECT
private slots:
    void indexMatchesManifest_data();
    void indexMatchesManifest();
    void bframesSetHasAudioAndReorderedFrames();
    void brokenSet();
    void damagedSegments_data();
    void damagedSegments();
};

// Each row: the set folder, the channel count in the manifest and in every date's index02, the
// dates index01 must list in that order, and the distinct segment types the set must contain.
void TestSampleFolder::indexMatchesManifest_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QList<int>>("types");
    QTest::newRow("tiny") << "tiny" << 1 << QStringList{"20240130"} << QList<int>{1};
    QTest::newRow("month") << "month" << 4 << QStringList{"20240130", "20240131", "20240201"} << QList<int>{2, 4, 5};
    QTest::newRow("bframes") << "bframes" << 1 << QStringList{"20240130"} << QList<int>{1};
}

// Walks the index files as a reader would and checks every level against the manifest, every
// segment file's size, and that the first picture of each file shows its channel and start time.
void TestSampleFolder::indexMatchesManifest()
{
    QFETCH(QString, set);
    QFETCH(int, channels);
    QFETCH(QStringList, dates);
    QFETCH(QList<int>, types);
    const QString root = samplesDir() + QLatin1Char('/') + set;
    const QJsonObject m = manifest(set);
    QVERIFY(!m.isEmpty());
    QCOMPARE(m.value("channels").toArray().size(), channels);

    QStringList seenDates;
    // index01 records are 4 bytes: a u16 year, a month byte and a day byte, rebuilt here as
    // yyyyMMdd.
    for (const QByteArray& r : records(root + QStringLiteral("/RecordFile/index01.bin"), 4))
        seenDates << QStringLiteral("%1%2%3")
                         .arg(u16(r, 0), 4, 10, QLatin1Char('0'))
                         .arg(int(quint8(r[2])), 2, 10, QLatin1Char('0'))
                         .arg(int(quint8(r[3])), 2, 10, QLatin1Char('0'));
    QCOMPARE(seenDates, dates);

    QMap<QString, QJsonObject> byPath;
    // Manifest entries keyed by relative path, the same form the loop below builds from the
    // indexes.
    for (const QJsonValue& v : m.value("files").toArray())
        byPath.insert(v.toObject().value("path").toString(), v.toObject());
    QSet<int> seenTypes;
    int files = 0;
    for (const QString& date : dates) {
        // Each date's index02 holds one 92-byte record per channel.
        const QList<QByteArray> chans = records(root + QStringLiteral("/RecordFile/%1/index02.bin").arg(date), 92);
        QCOMPARE(chans.size(), channels);
        for (const QByteArray& c : chans) {
            // The channel folder joins the 64-byte name field, the u16 at 64 and the byte at 66.
            // fromLatin1 stops at the first NUL, and QByteArray's data is always NUL-terminated,
            // so a name filling all 64 bytes still ends. Name NVR with 1 and 1 gives NVR_1_1.
            const QString key = QStringLiteral("%1_%2_%3")
                                    .arg(QString::fromLatin1(c.left(64).constData()))
                                    .arg(u16(c, 64))
                                    .arg(int(quint8(c[66])));
            const QString dir = QStringLiteral("RecordFile/%1/%2").arg(date, key);
            // index03 lists one channel's segments for the date in 44-byte records: start time at
            // 0, end time at 8, type u32 at 16.
            const QList<QByteArray> segs = records(root + QLatin1Char('/') + dir + QStringLiteral("/index03.bin"), 44);
            QVERIFY(!segs.isEmpty());
            for (const QByteArray& s : segs) {
                // The segment file is named start_end_type.mp4, e.g.
                // 20240130100000_20240130100004_1.mp4.
                const QString name = QStringLiteral("%1_%2_%3.mp4").arg(timeKey(s, 0), timeKey(s, 8)).arg(u32(s, 16));
                const QString path = dir + QLatin1Char('/') + name;
                QVERIFY2(byPath.contains(path), qPrintable(path));
                const QJsonObject f = byPath.value(path);
                QCOMPARE(f.value("key").toString(), key);
                QCOMPARE(int(u32(s, 16)), f.value("type").toInt());
                seenTypes.insert(f.value("type").toInt());
                const qint64 start = f.value("start").toInteger();
                // Manifest start and end are epoch seconds; formatted in UTC they must give the
                // index's time fields, so the test requires those fields to hold UTC wall time.
                QCOMPARE(QDateTime::fromSecsSinceEpoch(start, Qt::UTC).toString("yyyyMMddhhmmss"), timeKey(s, 0));
                QCOMPARE(QDateTime::fromSecsSinceEpoch(f.value("end").toInteger(), Qt::UTC).toString("yyyyMMddhhmmss"),
                         timeKey(s, 8));
                QCOMPARE(QFileInfo(root + QLatin1Char('/') + path).size(), f.value("size").toInteger());
                // The first picture decoded from position 0 carries a mark naming its channel, its
                // time in epoch seconds and its frame number.
                const SampleCode::Mark mark =
                    SampleCode::read(SampleGen::DecodeFirstPicture(root + QLatin1Char('/') + path, 0));
                QVERIFY(mark.valid);
                QCOMPARE(mark.channel, f.value("channel").toInt());
                QCOMPARE(mark.time, start);
                QCOMPARE(mark.frame, 0);
                // Keyframes: increasing positions inside the file, one per second at the default interval.
                const QJsonArray keys = f.value("keyframes").toArray();
                // One keyframe per whole second: a segment from start to start + 4 lists 4
                // keyframes, at start, start + 1, start + 2 and start + 3.
                QCOMPARE(keys.size(), int(f.value("end").toInteger() - start));
                for (int i = 0; i < keys.size(); ++i) {
                    QCOMPARE(keys[i].toObject().value("time").toInteger(), start + i);
                    // Each keyframe position lies inside the file, and from the second on each is
                    // strictly greater than the one before.
                    QVERIFY(keys[i].toObject().value("pos").toInteger() < f.value("size").toInteger());
                    if (i)
                        QVERIFY(keys[i].toObject().value("pos").toInteger() >
                                keys[i - 1].toObject().value("pos").toInteger());
                }
                ++files;
            }
        }
    }
    // The number of segments reached through the indexes must equal the number of manifest
    // entries.
    QCOMPARE(files, byPath.size());
    // Types are compared as sets, so how often a type occurs does not matter.
    QCOMPARE(seenTypes, QSet<int>(types.begin(), types.end()));
}

void TestSampleFolder::bframesSetHasAudioAndReorderedFrames()
{
    const QJsonObject f = manifest("bframes").value("files").toArray().first().toObject();
    const QByteArray path = QFile::encodeName(samplesDir() + QStringLiteral("/bframes/") + f.value("path").toString());
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    // The demuxer starts 40 bytes into the file and is forced to MPEG-TS instead of probing the
    // format.
    av_dict_set_int(&opts, "skip_initial_bytes", 40, 0);
    QVERIFY(avformat_open_input(&ctx, path.constData(), av_find_input_format("mpegts"), &opts) >= 0);
    // avformat_open_input leaves in opts any option it did not consume, so the dictionary is freed
    // here either way.
    av_dict_free(&opts);
    bool audio = false, reordered = false;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        const AVCodecParameters* par = ctx->streams[pkt->stream_index]->codecpar;
        audio = audio || par->codec_id == AV_CODEC_ID_AAC;
        // A video packet whose pts differs from its dts is shown in another order than it is
        // decoded, which is what B-frames cause.
        reordered = reordered || (par->codec_type == AVMEDIA_TYPE_VIDEO && pkt->pts != pkt->dts);
        // The packet is unreferenced before av_read_frame fills it again.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    QVERIFY(audio);
    QVERIFY(reordered);
}

void TestSampleFolder::brokenSet()
{
    const QString root = samplesDir() + QStringLiteral("/broken");
    // faults.json's keys are the broken subfolder names; at least 11 are required and each must
    // hold an index01.
    const QJsonObject faults = QJsonDocument::fromJson(readFile(root + QStringLiteral("/faults.json"))).object();
    QVERIFY(faults.size() >= 11);
    for (const QString& name : faults.keys())
        QVERIFY2(QFileInfo::exists(root + QLatin1Char('/') + name + QStringLiteral("/RecordFile/index01.bin")),
                 qPrintable(name));
    // A header count of 0xFFFFFFFF, which records() rejects through its length check.
    QCOMPARE(u32(readFile(root + QStringLiteral("/count_ffffffff/RecordFile/index01.bin")), 0), 0xFFFFFFFFu);
    const QByteArray nameRecord =
        readFile(root + QStringLiteral("/name_no_nul/RecordFile/20240130/index02.bin")).mid(8, 64);
    QCOMPARE(nameRecord, QByteArray(64, 'N'));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/missing_date/RecordFile/20240131")));
    // The damaged segments: the locator refuses those with nothing to play and copes with the rest.
    const struct {
        const char* set;
        bool opens;
    } segs[] = {{"segment_empty", false},   {"segment_header_only", false}, {"segment_short_header", false},
                {"segment_garbage", false}, {"segment_truncated", true},    {"segment_foreign_header", true}};
    // Each damaged set holds exactly one segment in NVR_1_1 of 20240130; opens says whether
    // SF_LocatorOpen must return a non-negative handle for it.
    for (const auto& s : segs) {
        const QString dir =
            root + QLatin1Char('/') + QLatin1String(s.set) + QStringLiteral("/RecordFile/20240130/NVR_1_1");
        const QStringList mp4 = QDir(dir).entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(mp4.size(), 1);
        const std::int64_t h = SF_LocatorOpen(QFile::encodeName(dir + QLatin1Char('/') + mp4.first()).constData(), 0);
        QVERIFY2((h >= 0) == s.opens, s.set);
        SF_LocatorClose(h);
    }
}

// Folders whose every segment file a copy lost, each as the index still lists it: 0 bytes, gone,
// mode 000 with its bytes, a FIFO.
void TestSampleFolder::damagedSegments_data()
{
    // The four broken-<kind> sets have two damaged segments each; the three broken/segment_*
    // subfolders have one.
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("segments");
    for (const char* kind : {"empty", "missing", "unreadable", "fifo"}) {
        const QString set = QStringLiteral("broken-%1").arg(QLatin1String(kind));
        QTest::newRow(qPrintable(set)) << set << QString::fromLatin1(kind) << 2;
    }
    QTest::newRow("broken/segment_missing") << "broken/segment_missing"
                                            << "missing" << 1;
    QTest::newRow("broken/segment_unreadable") << "broken/segment_unreadable"
                                               << "unreadable" << 1;
    QTest::newRow("broken/segment_fifo") << "broken/segment_fifo"
                                         << "fifo" << 1;
}

void TestSampleFolder::damagedSegments()
{
    QFETCH(QString, set);
    QFETCH(QString, kind);
    QFETCH(int, segments);
    const QJsonObject m = manifest(set);
    const QJsonArray files = m.value("files").toArray();
    QCOMPARE(files.size(), segments);
    // The manifest names the kind of damage, which must match the row.
    QCOMPARE(m.value("broken_segments").toString(), kind);
    for (const QJsonValue& v : files) {
        const QString path =
            samplesDir() + QLatin1Char('/') + set + QLatin1Char('/') + v.toObject().value("path").toString();
        // Listed by its channel's index.
        const QList<QByteArray> entries = records(QFileInfo(path).path() + QStringLiteral("/index03.bin"), 44);
        QVERIFY2(!entries.isEmpty(), qPrintable(path));
        struct stat st {};
        // lstat reads the entry without opening it, so a FIFO does not block and mode 000 does not
        // stop it; it fails only when the entry is absent.
        const bool exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        // Only the missing kind may lack the entry.
        QCOMPARE(exists, kind != QLatin1String("missing"));
        if (kind == QLatin1String("empty"))
            QVERIFY(S_ISREG(st.st_mode) && st.st_size == 0);
        if (kind == QLatin1String("unreadable"))
            QVERIFY(S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0 &&
                    st.st_size == v.toObject().value("size").toInteger());
        if (kind == QLatin1String("fifo"))
            QVERIFY(S_ISFIFO(st.st_mode));
    }
}

QTEST_MAIN(TestSampleFolder)
#include "tst_samplefolder.moc"
