// The search rules of the playback page as tables: the checks and their order, the whole-day
// window, grid growth for both screen families, the record-type box and the filter entries a
// searched row offers, and the day the time line shows for a multi-day search.
#include "app/WallClock.h"
#include "playback/PlaybackSearchRules.h"
#include "timeline/RecordTypes.h"

#include <QtTest>

using PlaybackSearch::Check;

// Lets a PlaybackSearch::Check ride in a QVariant, which QTest::addColumn<Check> and QFETCH(Check,
// ...) need; without it the checks table does not compile.
Q_DECLARE_METATYPE(PlaybackSearch::Check)

namespace {

// Parses minute-precision text as local time with zero seconds; text not in exactly this shape
// gives an invalid QDateTime, and the row would then test the invalid-time case by accident.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}

// Builds a timeline bar of the given record type between two minute-precision times; the rows and
// days tests vary only the type and the dates.
CTimeSegment Bar(const char* begin, const char* end, int recordType)
{
    return RecordTypes::MakeSegment(At(begin), At(end), recordType);
}

}  // namespace

// Qt Test runs each slot once for every row its "_data" slot adds, and QFETCH reads that row's
// values by the names given to addColumn.
class TestSearchRules : public QObject {
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<Check>("expected");
        QTest::addColumn<QString>("message");
        // Every window row starts here, so the 30-day edge falls at 2024-03-31 10:00.
        const QDateTime b = At("2024-03-01 10:00");
        QTest::newRow("one day, one camera") << b << At("2024-03-01 23:59") << 1 << Check::Ok << QString();
        QTest::newRow("30 days less an hour") << b << At("2024-03-31 09:00") << 2 << Check::Ok << QString();
        // The limit is inclusive: 2024-03-01 10:00 plus exactly 30 days passes, even with 16
        // cameras, while one minute more (the next row) fails.
        QTest::newRow("exactly 30 days") << b << At("2024-03-31 10:00") << 16 << Check::Ok << QString();
        QTest::newRow("30 days and a minute")
            << b << At("2024-03-31 10:01") << 1 << Check::LongerThan30Days << "You can only search video in 30days";
        QTest::newRow("begin equals end")
            << b << b << 1 << Check::BeginNotBeforeEnd << "Begin time should earlier than end time";
        QTest::newRow("end before begin")
            << b << b.addSecs(-60) << 1 << Check::BeginNotBeforeEnd << "Begin time should earlier than end time";
        // The time window is checked before the cameras.
        QTest::newRow("bad window and no camera")
            << b << b.addSecs(-60) << 0 << Check::BeginNotBeforeEnd << "Begin time should earlier than end time";
        // Both the window and the camera count are wrong here; the window error wins, so the
        // window is checked first.
        QTest::newRow("long window and 17 cameras")
            << b << b.addDays(40) << 17 << Check::LongerThan30Days << "You can only search video in 30days";
        QTest::newRow("no camera") << b << b.addDays(1) << 0 << Check::NoCamera << "Please select a camera";
        QTest::newRow("16 cameras") << b << b.addDays(1) << 16 << Check::Ok << QString();
        // 16 cameras is the last count allowed; 17 gives TooManyCameras.
        QTest::newRow("17 cameras") << b << b.addDays(1) << 17 << Check::TooManyCameras << "Camera should less than 16";
        // An invalid begin is reported as a window error, not as a kind of its own.
        QTest::newRow("invalid begin") << QDateTime() << b << 1 << Check::BeginNotBeforeEnd
                                       << "Begin time should earlier than end time";
    }
    // The message is looked up from the expected verdict, so CheckMessage is checked even when
    // CheckSearch returns something else; an Ok verdict maps to an empty string.
    void checks()
    {
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(int, cameras);
        QFETCH(Check, expected);
        QFETCH(QString, message);
        QCOMPARE(PlaybackSearch::CheckSearch(begin, end, cameras), expected);
        QCOMPARE(PlaybackSearch::CheckMessage(expected), message);
    }

    // Whole days whatever the times of the edits; a day of 23 hours still ends at 23:59:59.
    void dayWindow_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("length_s");
        // 86399 is 24 * 3600 - 1: the window runs from 00:00:00 to 23:59:59 inclusive.
        QTest::newRow("ordinary day") << QDate(2024, 3, 1) << qint64(86399);
        // The recorder's clock: every day as long, whatever the machine's clock does that day.
        QTest::newRow("the machine's clock goes forward") << QDate(2024, 3, 31) << qint64(86399);
        QTest::newRow("the machine's clock goes back") << QDate(2024, 10, 27) << qint64(86399);
    }
    // The expected times are built in UTC, so the comparison does not move with the machine's
    // zone; all three rows must give the same length.
    void dayWindow()
    {
        QFETCH(QDate, date);
        QFETCH(qint64, length_s);
        const time_t start = PlaybackSearch::DayStart(date);
        const time_t last = PlaybackSearch::DayLast(date);
        QCOMPARE(WallDateTime(start), QDateTime(date, QTime(0, 0), Qt::UTC));
        QCOMPARE(WallDateTime(last), QDateTime(date, QTime(23, 59, 59), Qt::UTC));
        QCOMPARE(qint64(last - start), length_s);
    }

    void windowsShown_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("windows");
        // The mode numbers are not contiguous; each row's name gives its grid and the windows it
        // shows.
        QTest::newRow("1x1") << 0 << 1;
        QTest::newRow("2x2") << 1 << 4;
        QTest::newRow("3x3-6") << 2 << 6;
        QTest::newRow("3x3-9") << 3 << 9;
        QTest::newRow("4x4-16") << 7 << 16;
        QTest::newRow("5x5-10") << 8 << 10;
        QTest::newRow("1x1-EX") << 17 << 1;
        QTest::newRow("2x2-EX") << 18 << 4;
        QTest::newRow("3x3-EX") << 19 << 9;
        QTest::newRow("4x4-EX") << 20 << 16;
        // A negative mode shows no windows.
        QTest::newRow("no mode") << -1 << 0;
    }
    void windowsShown()
    {
        QFETCH(int, mode);
        QFETCH(int, windows);
        QCOMPARE(PlaybackSearch::WindowsShownBy(mode), windows);
    }

    // (current window, channels, current mode, wide screen) -> windows bound, new mode.
    void gridGrowth_data()
    {
        // Inputs are the first bound window, the ticked channels, the current split mode and the
        // screen family; outputs are how many channels get bound and the mode afterwards.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("newMode");
        QTest::newRow("2 from window 0 in 2x2") << 0 << 2 << 1 << false << 2 << 1;
        QTest::newRow("5 from window 0 in 2x2") << 0 << 5 << 1 << false << 5 << 3;
        QTest::newRow("9 from window 0 in 2x2") << 0 << 9 << 1 << false << 9 << 3;
        QTest::newRow("10 from window 0 in 2x2") << 0 << 10 << 1 << false << 10 << 7;
        // Windows 12 to 15 are the last four of 16, so only 4 of the 6 channels are bound, and
        // 4x4-16 (mode 7) is needed to show window 15.
        QTest::newRow("12+6 drops two, grows to 16") << 12 << 6 << 1 << false << 4 << 7;
        QTest::newRow("2 in 1x1") << 0 << 2 << 0 << false << 2 << 1;
        QTest::newRow("one channel never changes it") << 0 << 1 << 0 << false << 1 << 0;
        QTest::newRow("one channel from window 3") << 3 << 1 << 1 << false << 1 << 1;
        // A mode that already shows enough windows is kept, even when a smaller one would do.
        QTest::newRow("never shrinks") << 0 << 2 << 7 << false << 2 << 7;
        QTest::newRow("3x3-6 covers 5") << 0 << 5 << 2 << false << 5 << 2;
        // 5x5-10 shows only 10 windows, so 12 channels move to 4x4-16 rather than to a larger
        // grid.
        QTest::newRow("5x5-10 grows for 12") << 0 << 12 << 8 << false << 12 << 7;
        QTest::newRow("8x8 covers 16") << 0 << 16 << 16 << false << 16 << 16;
        // The wide family moves only between its own modes 17 to 20: 6 channels need more than 4
        // windows, so 2x2-EX (18) becomes 3x3-EX (19).
        QTest::newRow("wide: 6 in 2x2-EX") << 0 << 6 << 18 << true << 6 << 19;
        QTest::newRow("wide: 12+6") << 12 << 6 << 18 << true << 4 << 20;
        QTest::newRow("wide: 3 in 2x2-EX") << 0 << 3 << 18 << true << 3 << 18;
        QTest::newRow("wide: 2 in 1x1-EX") << 0 << 2 << 17 << true << 2 << 18;
        // With the row below, the bound is the smaller of the channels and the windows left after
        // first: here min(17, 16 - 0) = 16.
        QTest::newRow("17 ticked from window 0") << 0 << 17 << 1 << false << 16 << 7;
        // 16 - 15 leaves one window, so only one channel is bound; mode 7 already shows window 15.
        QTest::newRow("window 15 with 3") << 15 << 3 << 7 << false << 1 << 7;
    }
    void gridGrowth()
    {
        QFETCH(int, first);
        QFETCH(int, channels);
        QFETCH(int, mode);
        QFETCH(bool, wide);
        QFETCH(int, bound);
        QFETCH(int, newMode);
        QCOMPARE(PlaybackSearch::BoundCount(first, channels), bound);
        // Both calls get the same first window and channel count, so the check below can compare
        // the new mode's window count with first + bound; single-channel rows are exempt because
        // they keep their mode.
        QCOMPARE(PlaybackSearch::GrownSplitMode(mode, first, channels, wide), newMode);
        // Every bound window is shown afterwards.
        QVERIFY(PlaybackSearch::WindowsShownBy(newMode) >= first + bound || channels == 1);
    }

    // The choices keep the box's order: each id equals its index, and its text and filter entry
    // are checked against the two tables below at that index.
    void recordTypeBox()
    {
        using namespace RecordTypes;
        const QStringList texts{"All",         "Motion",  "Alarm", "Manual",     "Plan",           "Cash out",
                                "Cash in",     "Command", "Shake", "Enviroment", "Alarm | Motion", "Alarm & Motion",
                                "Intelligent", "Urgent",  "Near"};
        // -1 marks a choice with no filter entry of its own; a Motion search therefore offers
        // nothing until bars are found (see the rows test).
        const int filters[] = {kFilterSchedule, -1,           kFilterAlarm,   -1,           kFilterSchedule,
                               kFilterAlarm,    kFilterAlarm, kFilterCommand, kFilterAlarm, kFilterAlarm,
                               kFilterAlarm,    kFilterAlarm, kFilterCommand, kFilterAlarm, kFilterAlarm};
        const auto& choices = PlaybackSearch::RecordTypeChoices();
        QCOMPARE(choices.size(), 15);
        for (int i = 0; i < choices.size(); ++i) {
            QCOMPARE(choices.at(i).id, i);
            QCOMPARE(PlaybackSearch::RecordTypeText(i), texts.at(i));
            QCOMPARE(choices.at(i).filterId, filters[i]);
        }
        // An index past the last of the 15 choices gives empty text.
        QVERIFY(PlaybackSearch::RecordTypeText(15).isEmpty());
    }

    // A row offers its search's entry and the entry of every bar it holds, so that a search for
    // "All" still lets the operator hide the alarm bars it found.
    void rowFilters_data()
    {
        using namespace RecordTypes;
        QTest::addColumn<int>("searched");
        QTest::addColumn<QList<int>>("barTypes");
        QTest::addColumn<QList<int>>("expected");
        // An "All" search with no bars still offers its own entry.
        QTest::newRow("All, nothing found") << 0 << QList<int>{} << QList<int>{kFilterSchedule};
        QTest::newRow("Motion, nothing found") << 1 << QList<int>{} << QList<int>{};
        // Two bars of one type give a single entry.
        QTest::newRow("Motion, motion bars") << 1 << QList<int>{1, 1} << QList<int>{kFilterAlarm};
        // Four bars plus the search's entry give only three entries: an entry shared by the search
        // and its bars, or by several bars, appears once, and the list must match in this order.
        QTest::newRow("All, mixed bars") << 0 << QList<int>{1, 3, 7, 13}
                                         << QList<int>{kFilterSchedule, kFilterAlarm, kFilterCommand};
        QTest::newRow("Command, command bars") << 7 << QList<int>{12} << QList<int>{kFilterCommand};
    }
    // Every bar spans the same ten minutes, so only its record type can change the result.
    void rowFilters()
    {
        QFETCH(int, searched);
        QFETCH(QList<int>, barTypes);
        QFETCH(QList<int>, expected);
        QList<CTimeSegment> row;
        for (int type : barTypes)
            row << Bar("2024-03-01 10:00", "2024-03-01 10:10", type);
        QCOMPARE(PlaybackSearch::RowFilterIds(searched, row), expected);
    }

    // A three-day search shows the first day that has bars; a calendar click moves within the
    // searched days only.
    void multiDay()
    {
        const QDate first(2024, 3, 1), last(2024, 3, 3);
        TimeSegmentRows rows;
        // With no rows at all, the first searched day is returned.
        QCOMPARE(PlaybackSearch::FirstDayWithBars(rows, first, last), first);
        rows[0] << Bar("2024-03-02 10:00", "2024-03-02 10:10", 1) << Bar("2024-03-03 08:00", "2024-03-03 09:00", 3);
        // This bar starts before the window and ends on 2024-03-02, so it covers 2024-03-01 and
        // makes that the first day with bars.
        rows[3] << Bar("2024-02-29 23:00", "2024-03-02 01:00", 3);  // runs into the window
        QCOMPARE(PlaybackSearch::FirstDayWithBars(rows, first, last), first);
        rows.remove(3);
        // Without it, the earliest bar is row 0's on 2024-03-02.
        QCOMPARE(PlaybackSearch::FirstDayWithBars(rows, first, last), QDate(2024, 3, 2));
        // A window with no bar in it falls back to its own first day.
        QCOMPARE(PlaybackSearch::FirstDayWithBars(rows, QDate(2024, 3, 4), QDate(2024, 3, 5)), QDate(2024, 3, 4));

        QCOMPARE(PlaybackSearch::DayForCalendarClick(QDate(2024, 3, 2), first, last), QDate(2024, 3, 2));
        // A click is clamped into the searched days: a day before them gives the first, and a day
        // after them (next line) gives the last.
        QCOMPARE(PlaybackSearch::DayForCalendarClick(QDate(2024, 2, 20), first, last), first);
        QCOMPARE(PlaybackSearch::DayForCalendarClick(QDate(2024, 4, 1), first, last), last);
        // With no searched days, the click gives an invalid date.
        QVERIFY(!PlaybackSearch::DayForCalendarClick(QDate(2024, 3, 2), QDate(), QDate()).isValid());
    }
};

// Builds a main that runs the slots under a QCoreApplication; nothing here creates a widget.
QTEST_GUILESS_MAIN(TestSearchRules)
#include "tst_search_rules.moc"
