// Recording times on the recorder's wall clock: one count for one set of fields, the same on every
// machine whatever its zone, across the clock changes of the zone the recorder kept (Europe/Berlin
// here) and of the machine's; index entries of the repeated autumn hour and across it, and a
// sample folder written across both changes, listed as their names give them.
#include "app/WallClock.h"
#include "engine/FileSearch.h"
#include "engine/RecordIndex.h"
#include "platform/diskrec/DiskTime.h"
#include "platform/rtk/WallClock.h"
#include "tests/engine/local/IndexFixture.h"
#include "tests/engine/local/SampleRun.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <ctime>

using namespace Varpen;

Q_DECLARE_METATYPE(Varpen::RecordTime)

namespace {

// The machine zones the conversions are tried in: east and west of UTC, a half-hour zone, zones
// with clock changes (Lord Howe sets its clock by half an hour).
const char* const kZones[] = {"UTC",          "Europe/Berlin",       "Asia/Shanghai",   "America/Los_Angeles",
                              "Asia/Kolkata", "Australia/Lord_Howe", "America/St_Johns"};

void SetZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

// h:m on 2025-10-26 on the recorder's clock.
qint64 Wall(int h, int m)
{
    return 1761436800 + h * 3600 + m * 60;
}

QByteArray Time(int y, int mo, int d, int h, int mi, int s)
{
    QByteArray b(8, '\0');
    b[0] = char(y & 0xFF), b[1] = char(y >> 8), b[2] = char(mo), b[3] = char(d), b[4] = char(h), b[5] = char(mi),
    b[6] = char(s);
    return b;
}

QByteArray Segment(const QByteArray& start, const QByteArray& end, unsigned number)
{
    QByteArray b = start + end + QByteArray(28, '\0');
    for (int i = 0; i < 4; ++i)
        b[16 + i] = char((number >> (8 * i)) & 0xFF);
    return b;
}

bool Same(const RecordTime& a, const RecordTime& b)
{
    return std::equal(a.Fields(), a.Fields() + 6, b.Fields());
}

}  // namespace

class TestWallClock : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetZone("Europe/Berlin"); }
    void conversions_data();
    void conversions();
    void spanAcrossTheSetBack_data();
    void spanAcrossTheSetBack();
    void momentsOfFilesWrittenBefore();
    void indexTimesAcrossTheRepeatedHour();
    void sampleFolderAcrossBothChanges();
};

// One date-time struct, one set of conversions: the count both ways, QDateTime both ways, the
// recorder-disk record both ways; the same in every zone of the machine. MakeTime rolls fields over
// as timegm does; a QDateTime is only made of fields that name a real date and time of day.
void TestWallClock::conversions_data()
{
    QTest::addColumn<RecordTime>("fields");
    QTest::addColumn<qint64>("count");           // MakeTime; -1 none
    QTest::addColumn<RecordTime>("normalised");  // BreakTime of the count
    QTest::addColumn<bool>("realDateTime");      // FieldsToDateTime valid

    const auto row = [](const char* name, RecordTime f, qint64 t, RecordTime n, bool real) {
        QTest::newRow(name) << f << t << n << real;
    };
    row("leap day", {2024, 2, 29, 12, 0, 0}, 1709208000, {2024, 2, 29, 12, 0, 0}, true);
    row("leap day of a 400th year", {2000, 2, 29, 0, 0, 0}, 951782400, {2000, 2, 29, 0, 0, 0}, true);
    row("no leap day", {2023, 2, 29, 0, 0, 0}, 1677628800, {2023, 3, 1, 0, 0, 0}, false);
    row("no leap day of a 100th year", {2100, 2, 29, 0, 0, 0}, 4107542400, {2100, 3, 1, 0, 0, 0}, false);
    row("last second of a year", {2024, 12, 31, 23, 59, 59}, 1735689599, {2024, 12, 31, 23, 59, 59}, true);
    row("first second of a year", {2025, 1, 1, 0, 0, 0}, 1735689600, {2025, 1, 1, 0, 0, 0}, true);
    row("second 60 ends the year", {2024, 12, 31, 23, 59, 60}, 1735689600, {2025, 1, 1, 0, 0, 0}, false);
    row("month 13", {2024, 13, 1, 0, 0, 0}, 1735689600, {2025, 1, 1, 0, 0, 0}, false);
    row("month 0", {2024, 0, 10, 8, 0, 0}, 1702195200, {2023, 12, 10, 8, 0, 0}, false);
    row("hour 24", {2024, 12, 31, 24, 0, 0}, 1735689600, {2025, 1, 1, 0, 0, 0}, false);
    row("negative minute", {2025, 1, 1, 0, -1, 59}, 1735689599, {2024, 12, 31, 23, 59, 59}, false);
    row("the repeated autumn hour of Berlin", {2025, 10, 26, 2, 10, 0}, 1761444600, {2025, 10, 26, 2, 10, 0}, true);
    row("the skipped spring hour of Berlin", {2025, 3, 30, 2, 30, 0}, 1743301800, {2025, 3, 30, 2, 30, 0}, true);
    row("the first second of 1970", {1970, 1, 1, 0, 0, 0}, 0, {1970, 1, 1, 0, 0, 0}, true);
    row("the last second of 1999", {1999, 12, 31, 23, 59, 59}, 946684799, {1999, 12, 31, 23, 59, 59}, true);
    row("the first second of 2064", {2064, 1, 1, 0, 0, 0}, 2966371200, {2064, 1, 1, 0, 0, 0}, true);
    row("the last second of 9999", {9999, 12, 31, 23, 59, 59}, 253402300799, {9999, 12, 31, 23, 59, 59}, true);
    row("before 1970", {1969, 12, 31, 23, 59, 59}, -1, {}, false);
    row("year after 9999", {10000, 1, 1, 0, 0, 0}, -1, {}, false);
    row("all zero", {}, -1, {}, false);
}

void TestWallClock::conversions()
{
    QFETCH(RecordTime, fields);
    QFETCH(qint64, count);
    QFETCH(RecordTime, normalised);
    QFETCH(bool, realDateTime);
    for (const char* zone : kZones) {
        SetZone(zone);
        const QString in = QStringLiteral("in %1").arg(QLatin1String(zone));
        QVERIFY2(qint64(MakeTime(fields)) == count, qPrintable(in));
        if (count != -1)
            QVERIFY2(Same(BreakTime(time_t(count)), normalised), qPrintable(in));

        const QDateTime dt = FieldsToDateTime(fields);
        QVERIFY2(dt.isValid() == realDateTime, qPrintable(in));
        if (realDateTime) {
            QVERIFY2(dt.toSecsSinceEpoch() == count, qPrintable(in));
            QVERIFY2(Same(DateTimeToFields(dt), fields), qPrintable(in));
            // What a widget holds in the machine's zone reads as the same count, where the zone
            // shows those fields at all.
            const QDateTime local(dt.date(), dt.time());
            if (local.isValid() && local.time() == dt.time())
                QVERIFY2(qint64(WallSeconds(local)) == count, qPrintable(in));
        }
    }

    const DR_DateTime disk = ToDiskTime(fields);
    const int asDisk[6] = {disk.year, disk.month, disk.day, disk.hour, disk.minute, disk.second};
    QVERIFY(std::equal(asDisk, asDisk + 6, fields.Fields()));
    QVERIFY(Same(FromDiskTime(disk), fields));
}

// A name that ends less than an hour before it starts crossed the set back; further before, it is
// no span.
void TestWallClock::spanAcrossTheSetBack_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("spanEnd");
    QTest::newRow("forward") << Wall(2, 0) << Wall(2, 15) << Wall(2, 15);
    QTest::newRow("no length") << Wall(2, 0) << Wall(2, 0) << Wall(2, 0);
    QTest::newRow("across the set back") << Wall(2, 50) << Wall(2, 5) << Wall(3, 5);
    QTest::newRow("a second before the change") << Wall(2, 59) + 59 << Wall(2, 0) << Wall(3, 0);
    QTest::newRow("an hour before: none") << Wall(3, 0) << Wall(2, 0) << Wall(2, 0);
    QTest::newRow("no end") << Wall(2, 0) << qint64(-1) << qint64(-1);
}

void TestWallClock::spanAcrossTheSetBack()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, spanEnd);
    QCOMPARE(qint64(SpanEnd(time_t(start), time_t(end))), spanEnd);
}

// A time written as a moment (files written before) reads as the machine's clock shows it: right
// where the machine keeps the writer's zone, whatever that zone does that day.
void TestWallClock::momentsOfFilesWrittenBefore()
{
    SetZone("Europe/Berlin");
    QCOMPARE(rtk::MomentToWall(1761440400 - 600), Wall(2, 50));  // 00:50 UTC: 02:50 summer time
    QCOMPARE(rtk::MomentToWall(1761440400 + 600), Wall(2, 10));  // 01:10 UTC: 02:10 winter time
    SetZone("Asia/Shanghai");
    QCOMPARE(rtk::MomentToWall(1761440400), Wall(9, 0));
    SetZone("Asia/Kolkata");
    QCOMPARE(rtk::MomentToWall(1761440400), Wall(6, 30));
}

// A table of index entries as recorders write them around the change, and damaged ones: each
// listed where its name puts it on the recorder's clock, a span across the change as long as it
// ran.
void TestWallClock::indexTimesAcrossTheRepeatedHour()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    IndexFixture::Write(root + "/RecordFile/index01.bin",
                        IndexFixture::Index({LocalFolder::dateRecord(QDate(2025, 10, 26))}));
    IndexFixture::Write(root + "/RecordFile/20251026/index02.bin",
                        IndexFixture::Index({LocalFolder::channelRecord(IndexFixture::Channel("NVR", 1, 1))}));
    IndexFixture::Write(root + "/RecordFile/20251026/NVR_1_1/index03.bin",
                        IndexFixture::Index({
                            Segment(Time(2025, 10, 26, 2, 35, 0), Time(2025, 10, 26, 2, 50, 0), 1),
                            // across the change: its name ends before it starts, its real length is 15 min
                            Segment(Time(2025, 10, 26, 2, 50, 0), Time(2025, 10, 26, 2, 5, 0), 1),
                            // the second pass of the repeated hour
                            Segment(Time(2025, 10, 26, 2, 5, 0), Time(2025, 10, 26, 2, 20, 0), 2),
                            // damaged: ends more than an hour before it starts; a month that is none
                            Segment(Time(2025, 10, 26, 10, 5, 0), Time(2025, 10, 26, 8, 0, 0), 1),
                            Segment(Time(2025, 13, 26, 10, 5, 0), Time(2025, 13, 26, 10, 9, 0), 1),
                        }));
    for (const char* zone : kZones) {
        SetZone(zone);
        const QString in = QStringLiteral("in %1").arg(QLatin1String(zone));
        FileInfo search;
        search.diskPath = root.toStdString();
        search.begin = RecordTime{2025, 10, 26, 0, 0, 0};
        search.end = RecordTime{2025, 10, 26, 23, 59, 59};
        std::vector<LocalSegmentFile> found;
        RecordIndex().FindSegments(found, "NVR_1_1", &search);
        QVERIFY2(found.size() == 3, qPrintable(in));
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        QVERIFY2(qint64(found[0].start) == Wall(2, 5) && qint64(found[0].end) == Wall(2, 20), qPrintable(in));
        QVERIFY2(qint64(found[1].start) == Wall(2, 35) && qint64(found[1].end) == Wall(2, 50), qPrintable(in));
        QVERIFY2(qint64(found[2].start) == Wall(2, 50) && qint64(found[2].end) == Wall(3, 5), qPrintable(in));

        // The search gives the same in the order written; 02:52 is found in the crossing file,
        // 02:10 in the second pass.
        SingleFileList files;
        QVERIFY2(
            CFileSearch().SearchChannelFiles(files, root.toStdString(), 1, "NVR_1", Wall(0, 0), Wall(23, 0), 0, true),
            qPrintable(in));
        QVERIFY2(files.size() == 3, qPrintable(in));
        int index = -1;
        time_t at = -1;
        QVERIFY2(FindFileByTime(files, MakeTime(RecordTime{2025, 10, 26, 2, 52, 0}), index, at) && index == 1 &&
                     qint64(at) == Wall(2, 52),
                 qPrintable(in));
        QVERIFY2(FindFileByTime(files, MakeTime(RecordTime{2025, 10, 26, 2, 10, 0}), index, at) && index == 2,
                 qPrintable(in));
    }
}

// varpen-sample recording through both clock changes of its zone: as a recorder does, a file
// closes at the change and the next one opens there, so that no name ends before it starts and
// every file's span is as long as its recording; the engine lists every file, in any zone, where
// its name puts it, in the order written.
void TestWallClock::sampleFolderAcrossBothChanges()
{
    struct Case {
        const char* date;
        const char* first;
        QList<QPair<QString, QString>> spans;  // start and end of each file, hh:mm:ss
    };
    const Case cases[] = {
        {"2025-03-30", "01:50:00", {{"01:50:00", "02:00:00"}, {"03:00:00", "03:10:00"}, {"03:10:00", "03:20:00"}}},
        {"2025-10-26",
         "02:50:00+02:00",
         {{"02:50:00", "03:00:00"}, {"02:00:00", "02:10:00"}, {"02:10:00", "02:20:00"}}},
    };
    for (const Case& c : cases) {
        SetZone("Europe/Berlin");
        QTemporaryDir dir;
        const QJsonObject manifest = SampleRun::Folder(
            dir.path(),
            {"--channels",         "1", "--days",           "1",    "--start-date", c.date, "--first-time", c.first,
             "--segments-per-day", "3", "--segment-length", "600",  "--gap",        "0",    "--fps",        "1",
             "--keyint",           "1", "--size",           "96x64"});
        QVERIFY(!manifest.isEmpty());
        const QDate day = QDate::fromString(QLatin1String(c.date), Qt::ISODate);
        QStringList want;
        for (const auto& [from, to] : c.spans)
            want << QDateTime(day, QTime::fromString(from), Qt::UTC).toString(Qt::ISODate) + QLatin1Char('/') +
                        QDateTime(day, QTime::fromString(to), Qt::UTC).toString(Qt::ISODate);
        for (const char* zone : kZones) {
            SetZone(zone);
            SingleFileList files;
            QVERIFY(CFileSearch().SearchChannelFiles(files, dir.path().toStdString(), 1, "NVR_1",
                                                     time_t(WallSeconds(day)),
                                                     time_t(WallSeconds(day, QTime(23, 59, 59))), 0, true));
            QStringList listed;
            for (const SingleFilePtr& f : files)
                listed << WallDateTime(f->GetStartTime()).toString(Qt::ISODate) + QLatin1Char('/') +
                              WallDateTime(f->GetEndTime()).toString(Qt::ISODate);
            // In the order written: the second pass after the first.
            QVERIFY2(listed == want,
                     qPrintable(QStringLiteral("%1 in %2: %3").arg(c.date, zone, listed.join(QLatin1Char(' ')))));
        }
    }
}

QTEST_GUILESS_MAIN(TestWallClock)
#include "tst_wall_clock.moc"
