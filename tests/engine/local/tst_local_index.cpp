// Index files of local recording folders: parsing of broken input, the folder queries, and a
// bounded random-mutation run over the parsers and the queries.
#include "engine/LocalIndex.h"
#include "engine/RecordIndex.h"
#include "tests/engine/local/IndexFixture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Varpen;
using namespace IndexFixture;

// Each slot builds its input in memory or in its own QTemporaryDir, so the slots share no state
// and can run in any order.
class TestLocalIndex : public QObject {
    Q_OBJECT
private slots:
    void dateIndexTrustsOnlyItsBytes_data();
    void dateIndexTrustsOnlyItsBytes();
    void channelNamesStayInsideTheirRecord();
    void segmentRecords();
    void channelGroupsAcrossDates();
    void channelOnDay_data();
    void channelOnDay();
    void channelOnDaysOfEveryYear();
    void filesOfAWindow();
    void missingAndCutPiecesListWhatIsThere();
    void namesAreFoundWhateverTheirCase();
    void mutatedIndexesNeverBreakTheReader();

private:
    // A folder with two dates: 2024-01-30 (NVR_1 channels 3 and 1) and 2024-01-31 (NVR_1 channel
    // 1, DVR_2 channel 5). NVR_1_1 has two segments per day, numbers 2 and 4.
    void WriteFolder(const QString& root, const QString& recordFile = "RecordFile");
};

void TestLocalIndex::dateIndexTrustsOnlyItsBytes_data()
{
    // Each row pairs raw index bytes with the number of dates the parser must return. The header
    // count never outweighs the bytes that are actually present.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dates");
    const QByteArray d1 = LocalFolder::dateRecord(QDate(2024, 1, 30));
    const QByteArray d2 = LocalFolder::dateRecord(QDate(2024, 1, 31));
    QTest::newRow("whole") << Index({d1, d2}) << 2;
    QTest::newRow("count larger than the records") << Index({d1, d2}, 5) << 2;
    // A count of 0xFFFFFFFF with one record behind it must still give one date. The parser stops
    // at the end of the bytes.
    QTest::newRow("huge count") << Index({d1}, 0xFFFFFFFFll) << 1;
    // This keeps 15 bytes: the header, the first date record and three bytes of the second (8 + 4
    // + 3). The partial record is dropped, so one date remains.
    QTest::newRow("cut last record") << Index({d1, d2}).left(8 + 4 + 3) << 1;
    QTest::newRow("count smaller than the records") << Index({d1, d2}, 1) << 1;
    // Three bytes cannot hold a header, so nothing is parsed.
    QTest::newRow("short header") << QByteArray("\x02\x00\x00", 3) << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestLocalIndex::dateIndexTrustsOnlyItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, dates);
    const auto parsed = ParseDateIndex(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(int(parsed.size()), dates);
    // In every row that yields dates, the first record is 2024-01-30.
    if (dates > 0) {
        QCOMPARE(FormatDate(parsed[0].year, parsed[0].month, parsed[0].day), std::string("20240130"));
    }
    // The same through a file.
    QTemporaryDir dir;
    // The same bytes on disk must give the same count through the file reader, including the empty
    // file.
    Write(dir.filePath("index01.bin"), bytes);
    QCOMPARE(int(ReadDateIndex(dir.filePath("index01.bin").toStdString()).size()), dates);
}

void TestLocalIndex::channelNamesStayInsideTheirRecord()
{
    QByteArray full = LocalFolder::channelRecord(Channel("x", 7, 2));
    // This fills the first 64 bytes with 'A' and leaves no terminator. The name must stop at 64
    // characters, and the numbers after it must still read as 7 and 2.
    memset(full.data(), 'A', 64);  // a 64-byte name without its terminator
    // Only the unterminated record and Hall survive. The names "..", "up/../x", "back\\slash" and
    // the empty name are all dropped.
    const QList<QByteArray> records{full,
                                    LocalFolder::channelRecord(Channel("..", 1, 1)),
                                    LocalFolder::channelRecord(Channel("up/../x", 1, 1)),
                                    LocalFolder::channelRecord(Channel("back\\slash", 1, 1)),
                                    LocalFolder::channelRecord(Channel("", 1, 1)),
                                    LocalFolder::channelRecord(Channel("Hall", 65535, 255))};
    const QByteArray bytes = Index(records);
    // Exactly sized heap copy so that a read past the last record is caught by ASan.
    std::vector<char> exact(bytes.begin(), bytes.end());
    const auto channels = ParseChannelIndex(exact.data(), exact.size());
    QCOMPARE(int(channels.size()), 2);
    QCOMPARE(channels[0].sourceName, std::string(64, 'A'));
    QCOMPARE(channels[0].sourceNumber, 7);
    QCOMPARE(channels[0].channelNumber, 2);
    // The key keeps 65535 and 255 exactly as written.
    QCOMPARE(FormatChannelKey(channels[1].sourceName, channels[1].sourceNumber, channels[1].channelNumber),
             std::string("Hall_65535_255"));
}

void TestLocalIndex::segmentRecords()
{
    const qint64 start = At("2024-01-30 10:00:00");
    const QByteArray bytes = Index({LocalFolder::segmentRecord(start, start + 60, 4)});
    const auto segments = ParseSegmentIndex(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(int(segments.size()), 1);
    // The name is start and end as yyyyMMddhhmmss, then the segment number. For example, 10:00:00
    // plus 60 s ends at 100100, and number 4 gives _4.mp4.
    QCOMPARE(FormatClipFileName(segments[0]), std::string("20240130100000_20240130100100_4.mp4"));
    // WriteFolder names the clip files on disk with the tool's function, so the reader's name must
    // equal it.
    QCOMPARE(QString::fromStdString(FormatClipFileName(segments[0])),
             LocalFolder::segmentFileName(start, start + 60, 4));
}

void TestLocalIndex::WriteFolder(const QString& root, const QString& recordFile)
{
    const QString rf = root + "/" + recordFile;
    // Both days list two channels, but only NVR_1_1 gets a segment index and clip files. NVR_1_3
    // and DVR_2_5 have nothing under them.
    Write(rf + "/index01.bin",
          Index({LocalFolder::dateRecord(QDate(2024, 1, 30)), LocalFolder::dateRecord(QDate(2024, 1, 31))}));
    Write(rf + "/20240130/index02.bin",
          Index({LocalFolder::channelRecord(Channel("NVR", 1, 3)), LocalFolder::channelRecord(Channel("NVR", 1, 1))}));
    Write(rf + "/20240131/index02.bin",
          Index({LocalFolder::channelRecord(Channel("NVR", 1, 1)), LocalFolder::channelRecord(Channel("DVR", 2, 5))}));
    // Each day has two one-minute segments: 10:00 numbered 2 and 12:00 numbered 4.
    for (const QString day : {"2024-01-30", "2024-01-31"}) {
        const QString date = QString(day).remove('-');
        const qint64 a = At(day + " 10:00:00");
        const qint64 b = At(day + " 12:00:00");
        // Written out of order: the reader sorts.
        Write(rf + "/" + date + "/NVR_1_1/index03.bin",
              Index({LocalFolder::segmentRecord(b, b + 60, 4), LocalFolder::segmentRecord(a, a + 60, 2)}));
        for (qint64 s : {a, b}) {
            // These one-byte files exist so the tests can check that returned paths point at real
            // files.
            Write(rf + "/" + date + "/NVR_1_1/" + LocalFolder::segmentFileName(s, s + 60, s == a ? 2 : 4), "x");
        }
    }
}

void TestLocalIndex::channelGroupsAcrossDates()
{
    QTemporaryDir dir;
    WriteFolder(dir.path());
    RecordIndex index;
    std::map<std::string, std::vector<int>> groups;
    FileInfo search;
    search.diskPath = dir.path().toStdString();
    // NVR_1 appears on both days, yet channel 1 is kept once. Its list comes out sorted as {1, 3},
    // even though the index gave 3 first.
    QCOMPARE(index.LoadChannelFiles(groups, search), 2);
    QCOMPARE(groups.size(), std::size_t(2));
    QCOMPARE(groups["NVR_1"], (std::vector<int>{1, 3}));
    QCOMPARE(groups["DVR_2"], (std::vector<int>{5}));
    // Loading again into the same map returns 0 and leaves the lists unchanged, so channels are
    // not duplicated.
    QCOMPARE(index.LoadChannelFiles(groups, search), 0);
    QCOMPARE(groups["NVR_1"], (std::vector<int>{1, 3}));
    // The date list runs from the latest date to the earliest.
    std::list<std::string> channelIndexes;
    QCOMPARE(index.ReadIndex01(DateIndexPath(search.diskPath).c_str(), channelIndexes), 2);
    QVERIFY(channelIndexes.front().find("20240131") != std::string::npos);
    std::list<std::string> segmentIndexes;
    // There is one path per channel record over both days, two plus two. Only the two NVR_1_1
    // index files actually exist.
    QCOMPARE(index.ReadIndex01Paths(search.diskPath.c_str(), segmentIndexes), 4);
}

void TestLocalIndex::channelOnDay_data()
{
    // A match needs the full source_number_channel key on a listed day. The false rows miss by
    // day, by a date outside the index, by month 13, or by naming only the group.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("has");
    QTest::newRow("listed") << "DVR_2_5" << 2024 << 1 << 31 << true;
    QTest::newRow("other day") << "DVR_2_5" << 2024 << 1 << 30 << false;
    QTest::newRow("date not in the folder") << "NVR_1_1" << 2024 << 2 << 1 << false;
    QTest::newRow("year 2000") << "NVR_1_1" << 2000 << 1 << 30 << false;
    QTest::newRow("month 13") << "NVR_1_1" << 2024 << 13 << 30 << false;
    QTest::newRow("group key only") << "NVR_1" << 2024 << 1 << 30 << false;
}

void TestLocalIndex::channelOnDay()
{
    QFETCH(QString, key);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, has);
    QTemporaryDir dir;
    WriteFolder(dir.path());
    QCOMPARE(RecordIndex().HasChannelOnDay(dir.path().toUtf8().constData(), key.toStdString(), year, month, day), has);
}

// The recording-day checker's question holds for the days of every year a recording may have.
void TestLocalIndex::channelOnDaysOfEveryYear()
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/RecordFile";
    // The days sit at 1970-01-01 and on both sides of the turns into 2000 and 2064. Each day's
    // only channel is NVR_1_1.
    const QList<QDate> days{QDate(1970, 1, 1), QDate(1999, 12, 31), QDate(2000, 1, 1), QDate(2063, 12, 31),
                            QDate(2064, 1, 1)};
    QList<QByteArray> dates;
    for (const QDate& d : days) {
        dates << LocalFolder::dateRecord(d);
        Write(root + "/" + d.toString("yyyyMMdd") + "/index02.bin",
              Index({LocalFolder::channelRecord(Channel("NVR", 1, 1))}));
    }
    Write(root + "/index01.bin", Index(dates));
    for (const QDate& d : days) {
        // The present channel must be found on each day, and NVR_1_2 on none.
        QVERIFY2(
            RecordIndex().HasChannelOnDay(dir.path().toUtf8().constData(), "NVR_1_1", d.year(), d.month(), d.day()),
            qPrintable(d.toString(Qt::ISODate)));
        QVERIFY(
            !RecordIndex().HasChannelOnDay(dir.path().toUtf8().constData(), "NVR_1_2", d.year(), d.month(), d.day()));
    }
}

static std::vector<std::string> Names(const std::list<std::string>& paths)
{
    // Only file names are compared, because the full paths contain the temporary directory.
    std::vector<std::string> names;
    for (const std::string& p : paths)
        names.push_back(FileNamePart(p));
    return names;
}

void TestLocalIndex::filesOfAWindow()
{
    QTemporaryDir dir;
    WriteFolder(dir.path());
    FileInfo search;
    search.diskPath = dir.path().toStdString() + "/";  // a trailing separator changes nothing
    // The window runs from 30th 11:00:00 to 31st 10:00:30. The 30th's 10:00 segment ends before it
    // and the 31st's 12:00 segment starts after it. That leaves two segments, returned in time
    // order even though the index lists them newest first.
    search.begin = BreakTime(At("2024-01-30 11:00:00"));
    search.end = BreakTime(At("2024-01-31 10:00:30"));
    std::list<std::string> files;
    RecordIndex().FindFilesByIndex(files, "NVR_1_1", &search);
    QCOMPARE(Names(files),
             (std::vector<std::string>{"20240130120000_20240130120100_4.mp4", "20240131100000_20240131100100_2.mp4"}));
    QVERIFY(QFile::exists(QString::fromStdString(files.front())));

    // With indexType 2, only segments numbered 2 remain, so the 30th's segment 4 drops out.
    search.indexType = 2;
    files.clear();
    RecordIndex().FindFilesByIndex(files, "NVR_1_1", &search);
    QCOMPARE(Names(files), (std::vector<std::string>{"20240131100000_20240131100100_2.mp4"}));

    // The list is not cleared across the next three calls. It stays empty only if none of them
    // adds anything: the parent-step key, the channel without a segment index and the null key.
    files.clear();
    RecordIndex().FindFilesByIndex(files, "../NVR_1_1", &search);
    RecordIndex().FindFilesByIndex(files, "NVR_1_3", &search);  // listed, but has no segment index
    RecordIndex().FindFilesByIndex(files, nullptr, &search);
    QVERIFY(files.empty());
}

void TestLocalIndex::missingAndCutPiecesListWhatIsThere()
{
    QTemporaryDir dir;
    WriteFolder(dir.path());
    const QString rf = dir.path() + "/RecordFile";
    // A third date whose folder is missing, and a segment index cut inside its second record.
    Write(rf + "/index01.bin",
          Index({LocalFolder::dateRecord(QDate(2024, 1, 29)), LocalFolder::dateRecord(QDate(2024, 1, 30)),
                 LocalFolder::dateRecord(QDate(2024, 1, 31))}));
    const qint64 a = At("2024-01-31 10:00:00");
    const qint64 b = At("2024-01-31 12:00:00");
    Write(
        rf + "/20240131/NVR_1_1/index03.bin",
        Index({LocalFolder::segmentRecord(a, a + 60, 2), LocalFolder::segmentRecord(b, b + 60, 4)}).left(8 + 44 + 20));
    FileInfo search;
    search.diskPath = dir.path().toStdString();
    // The window covers all three dates. The 29th has no folder and is skipped, while the other
    // days still list what their indexes hold.
    search.begin = BreakTime(At("2024-01-29 00:00:00"));
    search.end = BreakTime(At("2024-01-31 23:59:59"));
    std::list<std::string> files;
    RecordIndex().FindFilesByIndex(files, "NVR_1_1", &search);
    QCOMPARE(Names(files),
             (std::vector<std::string>{"20240130100000_20240130100100_2.mp4", "20240130120000_20240130120100_4.mp4",
                                       "20240131100000_20240131100100_2.mp4"}));
    // A date without its own channel index does not count as a day with that channel.
    QVERIFY(!RecordIndex().HasChannelOnDay(search.diskPath.c_str(), "NVR_1_1", 2024, 1, 29));
}

void TestLocalIndex::namesAreFoundWhateverTheirCase()
{
    QTemporaryDir dir;
    // The record folder is written in lower case and the date index is renamed to upper case.
    // Lookups must still find both.
    WriteFolder(dir.path(), "recordfile");
    QVERIFY(QFile::rename(dir.path() + "/recordfile/index01.bin", dir.path() + "/recordfile/INDEX01.BIN"));
    QVERIFY(IsLocalRecordingFolder(dir.path().toStdString()));
    FileInfo search;
    search.diskPath = dir.path().toStdString();
    search.begin = BreakTime(At("2024-01-30 00:00:00"));
    search.end = BreakTime(At("2024-01-30 23:59:59"));
    std::list<std::string> files;
    RecordIndex().FindFilesByIndex(files, "NVR_1_1", &search);
    // Both segments of the 30th are found.
    QCOMPARE(int(files.size()), 2);
    QVERIFY(QFile::exists(QString::fromStdString(files.front())));
    // A path that does not exist is not taken for a recording folder.
    QVERIFY(!IsLocalRecordingFolder((dir.path() + "/nothing").toStdString()));
}

// Random bit flips, cut tails and rewritten counts on valid index files, read back through the
// parsers and through the folder queries. Bounded in iterations, so it stays quick under load.
void TestLocalIndex::mutatedIndexesNeverBreakTheReader()
{
    QTemporaryDir dir;
    WriteFolder(dir.path());
    const QString rf = dir.path() + "/RecordFile";
    const QStringList files{rf + "/index01.bin", rf + "/20240130/index02.bin", rf + "/20240131/NVR_1_1/index03.bin"};
    QList<QByteArray> originals;
    for (const QString& f : files) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::ReadOnly));
        originals << file.readAll();
    }
    // A fixed seed makes every run apply the same mutations, so a failure can be reproduced.
    QRandomGenerator rng(20240130);
    auto mutate = [&](QByteArray b) {
        // There are four mutations: flip one to eight bits, cut the tail, overwrite the first four
        // bytes with all ones or a value below 1000 in host byte order, or append up to 199 copies
        // of one random byte.
        switch (rng.bounded(4)) {
        case 0:
            for (int i = 0, n = 1 + rng.bounded(8); i < n && !b.isEmpty(); ++i)
                b[rng.bounded(b.size())] ^= char(1 << rng.bounded(8));
            break;
        case 1:
            // The bound of size + 1 lets the cut keep every byte or none.
            b.truncate(rng.bounded(b.size() + 1));
            break;
        case 2:
            // A buffer shorter than four bytes is returned unchanged.
            if (b.size() >= 4) {
                const quint32 count = rng.bounded(2) ? 0xFFFFFFFFu : rng.bounded(1000u);
                memcpy(b.data(), &count, 4);
            }
            break;
        default:
            b += QByteArray(rng.bounded(200), char(rng.bounded(256)));
            break;
        }
        return b;
    };
    for (int i = 0; i < 20000; ++i) {
        // The three files are mutated in turn, and each result goes to all three parsers. So each
        // parser also sees the other two kinds of index.
        const QByteArray b = mutate(originals.at(i % 3));
        // The copy is exactly sized, so a read past the end leaves the allocation.
        std::vector<char> exact(b.begin(), b.end());
        const std::size_t n = exact.size();
        const auto d = ParseDateIndex(exact.data(), n);
        const auto c = ParseChannelIndex(exact.data(), n);
        const auto s = ParseSegmentIndex(exact.data(), n);
        // Parsed records must fit in the n bytes given. Below the header size the bound is the
        // header size itself, which allows zero records, so three bytes give no dates.
        QVERIFY(d.size() * kDateRecordBytes + kIndexHeaderBytes <= std::max<std::size_t>(n, kIndexHeaderBytes));
        QVERIFY(c.size() * kChannelRecordBytes + kIndexHeaderBytes <= std::max<std::size_t>(n, kIndexHeaderBytes));
        QVERIFY(s.size() * kSegmentRecordBytes + kIndexHeaderBytes <= std::max<std::size_t>(n, kIndexHeaderBytes));
        // Each surviving name must pass IsSafeName and fit the 64-byte field.
        for (const IndexChannel& ch : c)
            QVERIFY(IsSafeName(ch.sourceName) && ch.sourceName.size() <= 64);
    }
    FileInfo search;
    search.diskPath = dir.path().toStdString();
    search.begin = BreakTime(At("2024-01-01 00:00:00"));
    search.end = BreakTime(At("2024-12-31 23:59:59"));
    // Each round damages one file on disk, runs both queries, and then restores the original. Only
    // one file is broken at a time.
    for (int i = 0; i < 300; ++i) {
        const int which = rng.bounded(3);
        Write(files.at(which), mutate(originals.at(which)));
        std::map<std::string, std::vector<int>> groups;
        RecordIndex().LoadChannelFiles(groups, search);
        std::list<std::string> found;
        RecordIndex().FindFilesByIndex(found, "NVR_1_1", &search);
        // Four is the number of segment records written across both days.
        QVERIFY(found.size() <= 4);
        for (const std::string& p : found)
            QVERIFY(p.rfind(search.diskPath, 0) == 0);  // never outside the folder
        Write(files.at(which), originals.at(which));
    }
}

// No QApplication is needed, so none is created.
QTEST_APPLESS_MAIN(TestLocalIndex)
#include "tst_local_index.moc"
