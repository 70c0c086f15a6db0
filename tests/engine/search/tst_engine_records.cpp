// Records, time helpers, role data list and engine events.
#include "app/WallClock.h"
#include "engine/EngineEvents.h"
#include "engine/Records.h"
#include "engine/RoleDataList.h"

#include <QtTest>

using namespace Varpen;

// Qt data-driven test of the engine's record helpers: each slot ending in _data fills a row table,
// and the slot of the same name without it runs once per row, reading the columns back with QFETCH
// in the order they were added.
class TestEngineRecords : public QObject {
    Q_OBJECT
private slots:
    void findFileByTime_data();
    void findFileByTime();
    void findFileByTimeInTheOrderWritten_data();
    void findFileByTimeInTheOrderWritten();
    void writtenShifts_data();
    void writtenShifts();
    void sharedSetBacks_data();
    void sharedSetBacks();
    void cloneWithRangeKeepsSource();
    void stamps_data();
    void stamps();
    void stampToTimeRejectsBadText_data();
    void stampToTimeRejectsBadText();
    void channelDefaults();
    void roleDataList();
    void eventsCarryTheirData();
};

// Only the start and end times vary between the files these tests build, so every search and shift
// result depends on the times alone.
static SingleFilePtr File(time_t start, time_t end)
{
    return std::make_shared<CSingleFile>("f", "", 0, start, end, 1, "", 0);
}

void TestEngineRecords::findFileByTime_data()
{
    QTest::addColumn<qint64>("t");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("startAt");
    // Files [100,200] and [300,400].
    QTest::newRow("before the first") << qint64(50) << true << 0 << qint64(100);
    QTest::newRow("inside the first") << qint64(150) << true << 0 << qint64(150);
    // The search treats a file's end as outside it: at t=200 it moves on to the second file, index
    // 1, starting at 300. ContainsTime (checked further down) does count the end.
    QTest::newRow("at the first's end goes on") << qint64(200) << true << 1 << qint64(300);
    QTest::newRow("in the gap") << qint64(250) << true << 1 << qint64(300);
    QTest::newRow("inside the second") << qint64(399) << true << 1 << qint64(399);
    // A miss returns false and leaves index and start at -1. These are the values the test sets
    // before the call, so the call must either not touch them or set them to -1.
    QTest::newRow("at the last end") << qint64(400) << false << -1 << qint64(-1);
    QTest::newRow("after the last") << qint64(500) << false << -1 << qint64(-1);
}

void TestEngineRecords::findFileByTime()
{
    QFETCH(qint64, t);
    QFETCH(bool, found);
    QFETCH(int, index);
    QFETCH(qint64, startAt);
    const SingleFileList files{File(100, 200), File(300, 400)};
    int gotIndex = -1;
    time_t gotStart = -1;
    QCOMPARE(FindFileByTime(files, t, gotIndex, gotStart), found);
    QCOMPARE(gotIndex, index);
    QCOMPARE(qint64(gotStart), startAt);
}

// Lists in the order the recorder wrote them, across a set-back of its clock: "a" [100,200) then
// "b" [150,250) written after the clock went back 50 s, then "c" [400,500) and "d" [300,350) after
// another set-back across a gap.
void TestEngineRecords::findFileByTimeInTheOrderWritten_data()
{
    QTest::addColumn<qint64>("t");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("startAt");
    QTest::newRow("before everything: the first to start") << qint64(50) << true << 0 << qint64(100);
    QTest::newRow("first pass alone") << qint64(120) << true << 0 << qint64(120);
    // At 160 both "a" [100,200) and "b" [150,250) hold the time; the file written first wins.
    QTest::newRow("recorded twice: the first pass") << qint64(160) << true << 0 << qint64(160);
    // At 200 "a" has ended but "b" still covers it, so the start stays at 200 rather than snapping
    // to a file start.
    QTest::newRow("first pass's end: the second pass") << qint64(200) << true << 1 << qint64(200);
    QTest::newRow("second pass alone") << qint64(249) << true << 1 << qint64(249);
    // Past 250 the files starting later are "c" at 400 and "d" at 300. The earliest start, 300,
    // wins, so the index is 3 although "c" comes first in the list.
    QTest::newRow("gap: the earliest start after it, not the next written") << qint64(260) << true << 3
                                                                             << qint64(300);
    QTest::newRow("inside the last written") << qint64(320) << true << 3 << qint64(320);
    QTest::newRow("gap before the third") << qint64(360) << true << 2 << qint64(400);
    QTest::newRow("after everything") << qint64(500) << false << -1 << qint64(-1);
}

void TestEngineRecords::findFileByTimeInTheOrderWritten()
{
    QFETCH(qint64, t);
    QFETCH(bool, found);
    QFETCH(int, index);
    QFETCH(qint64, startAt);
    const SingleFileList files{File(100, 200), File(150, 250), File(400, 500), File(300, 350)};
    int gotIndex = -1;
    time_t gotStart = -1;
    QCOMPARE(FindFileByTime(files, t, gotIndex, gotStart), found);
    QCOMPARE(gotIndex, index);
    QCOMPARE(qint64(gotStart), startAt);
}

void TestEngineRecords::writtenShifts_data()
{
    QTest::addColumn<QList<qint64>>("times");  // start, end of each file in the order written
    QTest::addColumn<QList<qint64>>("shifts");
    // A shift is the total amount the clock has gone back by the time a file was written; it is
    // kept per file in written order.
    QTest::newRow("forward only") << QList<qint64>{100, 200, 200, 300, 400, 500} << QList<qint64>{0, 0, 0};
    QTest::newRow("set back an hour at a file change")
        << QList<qint64>{0, 3600, 0, 600, 600, 1200} << QList<qint64>{0, 3600, 3600};
    QTest::newRow("second pass over part of the first")
        << QList<qint64>{100, 200, 150, 250, 250, 300} << QList<qint64>{0, 50, 50};
    // Worked: the second file starts at 150, 50 before the first ends at 200, so its shift is 50.
    // The third starts at 240, 10 before 250, so its shift is 50+10=60.
    QTest::newRow("two set-backs add up") << QList<qint64>{100, 200, 150, 250, 240, 260}
                                          << QList<qint64>{0, 50, 60};
    QTest::newRow("a gap after the set-back keeps the shift")
        << QList<qint64>{100, 200, 150, 160, 900, 1000} << QList<qint64>{0, 50, 50};
    // A forward jump of the clock adds nothing; only starts earlier than the previous end add to
    // the shift.
    QTest::newRow("clock set forward: no shift") << QList<qint64>{100, 200, 3800, 3900} << QList<qint64>{0, 0};
}

void TestEngineRecords::writtenShifts()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<qint64>, shifts);
    SingleFileList files;
    // Times are taken in start/end pairs; an odd trailing value would be ignored.
    for (int i = 0; i + 1 < times.size(); i += 2)
        files.push_back(File(time_t(times[i]), time_t(times[i + 1])));
    QList<qint64> got;
    for (time_t shift : WrittenShifts(files))
        got << qint64(shift);
    QCOMPARE(got, shifts);
}

// The lists of one recorder's channels, each measuring a set-back of the one clock by the gap its
// own recordings leave around it, and where each recording lies on the axis once they share it.
// Times in minutes: the clock went back from 03:00 to 02:00 (minute 0 = 02:00).
void TestEngineRecords::sharedSetBacks_data()
{
    using Lists = QList<QList<qint64>>;
    QTest::addColumn<Lists>("lists");   // per list: start, end of each recording in the order written
    QTest::addColumn<Lists>("shifts");  // per list: the shift of each recording
    // Worked: the first list goes back from 55 to 5 (50 minutes) and the second from 20 to 10 (10
    // minutes). The two overlap, so both take the larger, 50.
    QTest::newRow("two channels with gaps of their own take the larger")
        << Lists{{45, 55, 5, 15}, {10, 20, 10, 30}} << Lists{{0, 50}, {0, 50}};
    QTest::newRow("the larger from the second list")
        << Lists{{10, 20, 10, 30}, {45, 55, 5, 15}} << Lists{{0, 50}, {0, 50}};
    QTest::newRow("three channels, one overlapping the widest only")
        << Lists{{10, 20, 10, 30}, {45, 55, 5, 15}, {0, 30, 25, 40}} << Lists{{0, 50}, {0, 50}, {0, 50}};
    // The second list never goes back, so its files get 0, while the first keeps its own 50.
    QTest::newRow("a set-back one list shows keeps its amount")
        << Lists{{45, 55, 5, 15}, {10, 20, 60, 70}} << Lists{{0, 50}, {0, 0}};
    QTest::newRow("set-backs that do not overlap keep theirs")
        << Lists{{45, 55, 5, 15}, {1000, 1100, 1090, 1200}} << Lists{{0, 50}, {0, 10}};
    // The first set-back spans 5..55 and the second 55..70. They only touch at 55, so each list
    // keeps its own amount: 50, and 70 back to 55 = 15.
    QTest::newRow("stretches that only meet are two set-backs")
        << Lists{{45, 55, 5, 15}, {60, 70, 55, 80}} << Lists{{0, 50}, {0, 15}};
    QTest::newRow("a later set-back of one list keeps its amount, the shared one adds")
        << Lists{{100, 200, 150, 250, 240, 260}, {100, 190, 160, 170}} << Lists{{0, 50, 60}, {0, 50}};
    // First shared set-back: 50 against 30, take 50. Second: 10 against 15, take 15. Each list's
    // last file therefore sits at 50+15=65.
    QTest::newRow("two shared set-backs add up")
        << Lists{{100, 200, 150, 250, 240, 260}, {100, 190, 160, 245, 230, 300}}
        << Lists{{0, 50, 65}, {0, 50, 65}};
    QTest::newRow("one list showing two set-backs in one stretch: each keeps its own")
        << Lists{{100, 200, 150, 250, 190, 260}, {100, 195, 170, 180}} << Lists{{0, 50, 110}, {0, 25}};
    QTest::newRow("one list alone") << Lists{{45, 55, 5, 15}} << Lists{{0, 50}};
    QTest::newRow("none") << Lists{} << Lists{};
}

void TestEngineRecords::sharedSetBacks()
{
    QFETCH(QList<QList<qint64>>, lists);
    QFETCH(QList<QList<qint64>>, shifts);
    std::vector<SingleFileList> files;
    std::vector<std::vector<WrittenSetBack>> own;
    for (const QList<qint64>& times : lists) {
        files.emplace_back();
        for (int i = 0; i + 1 < times.size(); i += 2)
            files.back().push_back(File(time_t(times[i] * 60), time_t(times[i + 1] * 60)));
        own.push_back(WrittenSetBacks(files.back()));
    }
    // WrittenSetBacks is run on each list on its own before they are combined; the result has one
    // vector per input list, in the same order.
    const std::vector<std::vector<WrittenSetBack>> shared = SharedSetBacks(own);
    QCOMPARE(shared.size(), own.size());
    QList<QList<qint64>> got;
    for (std::size_t l = 0; l < shared.size(); ++l) {
        got.append(QList<qint64>());
        for (std::size_t i = 0; i < files[l].size(); ++i)
            got.back() << qint64(WrittenShiftAt(shared[l], i) / 60);
        // Each list's axis still only goes forward: moved by the shared shifts, it shows no set-back.
        SingleFileList moved;
        // Moving each file by its shared shift must give a list with no set-backs left, which
        // checks the shifts against the times and not just against the table.
        for (std::size_t i = 0; i < files[l].size(); ++i) {
            const time_t shift = WrittenShiftAt(shared[l], i);
            moved.push_back(File(files[l][i]->GetStartTime() + shift, files[l][i]->GetEndTime() + shift));
        }
        QVERIFY2(WrittenSetBacks(moved).empty(), qPrintable(QStringLiteral("list %1 goes back").arg(l)));
    }
    QCOMPARE(got, shifts);
}

void TestEngineRecords::cloneWithRangeKeepsSource()
{
    // The constructor arguments follow the order shown by the getters below: start 100, end 200,
    // record type 10, label "NVR_1", path "/disk/".
    const CSingleFile source("name", "/disk/", 77, 100, 200, 10, "NVR_1", 3);
    const auto open = source.CloneWithRange(150, -1);
    QCOMPARE(open->GetStartTime(), time_t(150));
    QCOMPARE(open->GetEndTime(), time_t(200));
    QCOMPARE(open->GetRecordType(), 10u);
    QCOMPARE(open->GetLabel(), std::string("NVR_1"));
    QCOMPARE(open->GetPath(), std::string("/disk/"));
    QCOMPARE(source.CloneWithRange(120, 130)->GetEndTime(), time_t(130));
    // Cloning returns a new object and leaves the source's range untouched.
    QCOMPARE(source.GetStartTime(), time_t(100));
    QVERIFY(source.ContainsTime(100) && source.ContainsTime(200) && !source.ContainsTime(201));
}

void TestEngineRecords::stamps_data()
{
    QTest::addColumn<QString>("local");  // yyyy-MM-dd hh:mm:ss, Europe/Berlin
    QTest::addColumn<QString>("fileStamp");
    QTest::addColumn<QString>("dateStamp");
    QTest::newRow("leap day") << "2024-02-29 23:59:59"
                              << "20240229235959"
                              << "20240229";
    // 03:30 is just after the spring-forward gap in that zone, so the conversion must not move it
    // by an hour.
    QTest::newRow("after the clocks go forward") << "2024-03-31 03:30:00"
                                                 << "20240331033000"
                                                 << "20240331";
    // This time is past the largest signed 32-bit seconds value, so it checks that times are held
    // in 64 bits through each helper.
    QTest::newRow("after 2038") << "2040-06-01 12:00:01"
                                << "20400601120001"
                                << "20400601";
}

void TestEngineRecords::stamps()
{
    QFETCH(QString, local);
    QFETCH(QString, fileStamp);
    QFETCH(QString, dateStamp);
    const time_t t = WallSeconds(QDateTime::fromString(local, "yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(QString::fromStdString(TimeToFileStamp(t)), fileStamp);
    QCOMPARE(QString::fromStdString(TimeToDateStamp(t)), dateStamp);
    // StampToTime must turn the 14-digit file stamp back into the same seconds, making the stamp a
    // lossless round trip at one-second resolution.
    QCOMPARE(qint64(StampToTime(fileStamp.toLatin1().constData())), qint64(t));
    const RecordTime f = BreakTime(t);
    // BreakTime and MakeTime must be inverses for the same instant.
    QCOMPARE(qint64(MakeTime(f)), qint64(t));
    QCOMPARE(IntToStdString(-42), std::string("-42"));
}

void TestEngineRecords::stampToTimeRejectsBadText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    // Only 10 digits of the 14 a full stamp has; text that is too short must give -1 rather than a
    // partly filled time.
    QTest::newRow("short") << QByteArray("2024013010");
    QTest::newRow("letters") << QByteArray("2024013010x000");
    QTest::newRow("space") << QByteArray("20240130 00000");
}

void TestEngineRecords::stampToTimeRejectsBadText()
{
    QFETCH(QByteArray, text);
    // A buffer exactly as long as the text: reading past it would be caught by ASan.
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    memcpy(exact.get(), text.constData(), text.size() + 1);
    // The length passed counts the terminating zero. Each bad text must return -1.
    QCOMPARE(qint64(StampToTime(exact.get(), text.size() + 1)), qint64(-1));
}

void TestEngineRecords::channelDefaults()
{
    CChannel c;
    // A default channel has number -1, yet IsNull still reports false.
    QCOMPARE(c.GetNumber(), -1);
    QVERIFY(!c.IsNull());
    QVERIFY(!c.GetFlag());
    c.SetName("Door");
    c.SetNumber(4);
    // A copy carries the name and number set before it was made.
    const CChannel copy = c;
    QCOMPARE(copy.GetName(), QString("Door"));
    QCOMPARE(copy.GetNumber(), 4);
}

void TestEngineRecords::roleDataList()
{
    CRoleDataList list;
    list.SetData(QVariant(), 5);  // an absent role is added even with an invalid value
    QCOMPARE(list.Count(), 1);
    QVERIFY(!list.Data(5).isValid());
    list.SetData(QVariant(), 5);  // present + invalid: removed
    QCOMPARE(list.Count(), 0);
    list.SetData(1, 133);
    // Setting the same role to the same value twice leaves one entry.
    list.SetData(1, 133);
    QCOMPARE(list.Count(), 1);
    list.SetData(QString("x"), 133);  // another type replaces
    QCOMPARE(list.Data(133), QVariant(QString("x")));
    list.SetData(2, 7);
    // Entries keep the order they were first added in; giving role 133 a new value did not move it
    // behind 7.
    QCOMPARE(list.Entries().at(0).role, 133);
    QCOMPARE(list.Entries().at(1).role, 7);
    QVERIFY(!list.Data(99).isValid());
    const CRoleDataList copy = list;
    // An invalid value for a present role removes it, here only from the original and not from the
    // copy.
    list.SetData(QVariant(), 133);
    QCOMPARE(copy.Count(), 2);  // a copy keeps its own entries
    QCOMPARE(list.Count(), 1);
}

void TestEngineRecords::eventsCarryTheirData()
{
    CCustomEvent e;
    QCOMPARE(int(e.type()), 1000);
    e.SetParam(42, 1);
    const CCustomEvent copy(e);
    QCOMPARE(copy.GetParam(1).toInt(), 42);
    QCOMPARE(int(CCustomEvent(1234).type()), 1234);
    CChannel ch(3, "Gate");
    const CPlaybackRemoteEvent remote(ch, 9);
    const CPlaybackRemoteEvent remoteCopy(remote);
    QCOMPARE(remoteCopy.GetChannel().GetNumber(), 3);
    QCOMPARE(remoteCopy.GetValue(), 9);
    // The event pointer type must be known to Qt's meta-type system by name, which it needs to
    // queue it across threads.
    QVERIFY(QMetaType::fromName("CCustomEvent*").isValid());
}

// No QApplication is created, so none of these tests may need an event loop or widgets.
QTEST_APPLESS_MAIN(TestEngineRecords)
#include "tst_engine_records.moc"
