// The time line's arithmetic: span, zoom, move and drag; the shown day on the days the clock
// changes; ticks and clock labels; projection of recordings onto the day; where a click on the
// painted bars lands; the record-type table.
// The shown day is the recorder's clock: 24 hours long whatever the machine's zone (CTest runs the
// test in Europe/Berlin, where 2024-03-31 has 23 hours and 2024-10-27 has 25).
#include "timeline/RecordTypes.h"
#include "timeline/TimeSegment.h"
#include "timeline/TimelineMath.h"

#include <QtTest>

using namespace Timeline;

using Range = QPair<double, double>;
// Registered so that a pair of seconds can serve as a QTest data column.
Q_DECLARE_METATYPE(Range)
// Recordings on the axis: [x1, x2] seconds from the day's start.
using Bars = QList<QPair<qint64, qint64>>;
Q_DECLARE_METATYPE(Bars)

namespace {

// With no zone in the format the result is in the machine's local zone, Europe/Berlin here. Text
// that does not match gives an invalid QDateTime.
QDateTime Local(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The default limits reach half a day before and after the shown day, -43200 to 129600, matching
// DayWindow's limits. The limits are set before the range.
TimeSpan SpanOf(Range r, qint64 lower = -43200, qint64 upper = 129600)
{
    TimeSpan s;
    s.SetLimits(lower, upper);
    s.SetRange(r.first, r.second);
    return s;
}

// Turns the [x1, x2] pairs of a data row into the Projection list ClickSecond takes.
QList<Projection> Projections(const Bars& bars)
{
    QList<Projection> out;
    for (const auto& [x1, x2] : bars)
        out.append({x1, x2});
    return out;
}

// The panel widths of the time line in the station's window: on a screen of 1024 x 768 (or of
// 1280 x 1024: the window is 950 pixels wide) and on a wide one (1366 x 768, 1920 x 1080: 1250
// pixels); 864 is the slider tests' own.
struct PanelWidth {
    const char* name;
    int width_px;
};
// Each entry's width is the chart area's column count at the named screen size.
constexpr PanelWidth kPanelWidths[] = {{"1024 x 768", 515}, {"1366 x 768", 815}, {"864 px", 864}};
// Left edge of the chart area in these tests: pixel x maps to column x - 112.
constexpr int kPanelLeft = 112;

// Formats each tick as "t=label" so that a whole tick list compares as one string list.
QStringList Labels(const QList<Tick>& ticks)
{
    QStringList out;
    for (const Tick& t : ticks)
        out << QStringLiteral("%1=%2").arg(t.t).arg(t.label);
    return out;
}

}  // namespace

class TestTimelineMath : public QObject {
    Q_OBJECT

private slots:
    // The daylight-saving rows only mean something in Europe/Berlin, so every test fails unless TZ
    // names that zone.
    void initTestCase() { QCOMPARE(qEnvironmentVariable("TZ"), QStringLiteral("Europe/Berlin")); }

    // Levels 7 to 13 map to spans of 24, 24, 24, 12, 6, 2 and 1 hours. Outside that range the span
    // is 86400 and the tick step is -1, which AxisTicks turns into no ticks.
    void zoomTable()
    {
        const int spans[] = {24, 24, 24, 12, 6, 2, 1};
        const int steps[] = {43200, 21600, 7200, 3600, 1800, 600, 300};
        for (int level = 7; level <= 13; ++level) {
            QCOMPARE(ZoomFor(level).span_s, spans[level - 7] * 3600);
            QCOMPARE(ZoomFor(level).tickStep_s, steps[level - 7]);
        }
        QCOMPARE(ZoomFor(6).span_s, 86400);
        QCOMPARE(ZoomFor(6).tickStep_s, -1);
        QCOMPARE(ZoomFor(14).tickStep_s, -1);
    }

    // ApplySpan keeps the centre where it can. 0 to 86400 is centred on 43200, so a 12 h span
    // gives 21600 to 64800. Near a limit the span is shifted inside it: centre -20600 would start
    // at -63800, so it is moved up to -43200 to 43200. A span wider than the 172800 s between the
    // limits keeps the lower limit and runs past the upper one.
    void applySpan_data()
    {
        QTest::addColumn<Range>("before");
        QTest::addColumn<int>("span");
        QTest::addColumn<Range>("after");
        QTest::newRow("24h to 12h keeps noon") << Range(0, 86400) << 43200 << Range(21600, 64800);
        QTest::newRow("12h to 1h") << Range(21600, 64800) << 3600 << Range(41400, 45000);
        QTest::newRow("widen near the lower limit") << Range(-42200, 1000) << 86400 << Range(-43200, 43200);
        QTest::newRow("widen near the upper limit") << Range(85400, 128600) << 86400 << Range(43200, 129600);
        QTest::newRow("both limits crossed: lower wins") << Range(-43200, 129600) << 200000 << Range(-43200, 156800);
    }

    void applySpan()
    {
        QFETCH(Range, before);
        QFETCH(int, span);
        QFETCH(Range, after);
        TimeSpan s = SpanOf(before);
        s.ApplySpan(span);
        QCOMPARE(Range(s.Min(), s.Max()), after);
    }

    // Each step moves both ends by the same amount, and a move that would cross a limit stops at
    // it. 126000 + 7200 would pass 129600, so the last row moves only 3600: 40000 to 43600.
    // Repeated moves end on the limit with the width unchanged.
    void move_data()
    {
        QTest::addColumn<Range>("before");
        QTest::addColumn<int>("step");  // positive: right, negative: left
        QTest::addColumn<int>("times");
        QTest::addColumn<Range>("after");
        QTest::newRow("right 300 s") << Range(41400, 45000) << 300 << 1 << Range(41700, 45300);
        QTest::newRow("right to the upper limit") << Range(41400, 45000) << 300 << 1000 << Range(126000, 129600);
        QTest::newRow("left 2 h") << Range(0, 86400) << -7200 << 1 << Range(-7200, 79200);
        QTest::newRow("left to the lower limit") << Range(0, 86400) << -7200 << 10 << Range(-43200, 43200);
        QTest::newRow("right, a part step to the limit") << Range(40000, 126000) << 7200 << 1 << Range(43600, 129600);
    }

    void move()
    {
        QFETCH(Range, before);
        QFETCH(int, step);
        QFETCH(int, times);
        QFETCH(Range, after);
        TimeSpan s = SpanOf(before);
        for (int i = 0; i < times; ++i) {
            if (step > 0)
                s.MoveRight(step);
            else
                s.MoveLeft(-step);
        }
        QCOMPARE(Range(s.Min(), s.Max()), after);
    }

    // A panel of 864 pixels from x 112 over 24 hours: 100 s per pixel.
    void drag_data()
    {
        QTest::addColumn<Range>("before");
        QTest::addColumn<int>("pressX");
        QTest::addColumn<int>("moveX");
        QTest::addColumn<Range>("after");
        QTest::newRow("left 100 px: later") << Range(0, 86400) << 512 << 412 << Range(10000, 96400);
        QTest::newRow("right 100 px: earlier") << Range(0, 86400) << 512 << 612 << Range(-10000, 76400);
        QTest::newRow("far left: held at the upper limit") << Range(0, 86400) << 512 << -500 << Range(43200, 129600);
        QTest::newRow("far right: held at the lower limit") << Range(0, 86400) << 512 << 1012 << Range(-43200, 43200);
        QTest::newRow("no movement") << Range(0, 86400) << 512 << 512 << Range(0, 86400);
        QTest::newRow("1 h span, 1 px") << Range(41400, 45000) << 300 << 299 << Range(41403, 45003);
    }

    // BeginDrag returns true for a positive width and records the starting minimum. DragTo moves
    // relative to that record, which stays the minimum from before the drag.
    void drag()
    {
        QFETCH(Range, before);
        QFETCH(int, pressX);
        QFETCH(int, moveX);
        QFETCH(Range, after);
        TimeSpan s = SpanOf(before);
        QVERIFY(s.BeginDrag(pressX, 112, 864));
        s.DragTo(moveX, 112, 864);
        QCOMPARE(Range(s.Min(), s.Max()), after);
        QCOMPARE(s.SavedMin(), before.first);
    }

    // A chart area without width (a slider 213 px wide or less, or not laid out yet): no drag,
    // no time under the mouse, no division by zero.
    void zeroWidthPanel()
    {
        // Negative widths are handled the same as zero: BeginDrag refuses, DragTo changes nothing,
        // and ValueAt and SecondAt give empty optionals.
        for (int width : {0, -5}) {
            TimeSpan s = SpanOf(Range(0, 86400));
            QVERIFY(!s.BeginDrag(200, 112, width));
            s.DragTo(100, 112, width);
            QCOMPARE(Range(s.Min(), s.Max()), Range(0, 86400));
            QVERIFY(!s.ValueAt(200, 112, width));
            QVERIFY(!s.SecondAt(200, 112, width));
        }
    }

    // At 100 s per pixel, x 409 is column 297, or 29700 s (08:15). One column into a 1 h span is
    // 4.1666 s and truncates to 41404. x 543 is column 431: -43200 + 43100 = -100.
    void pixelToTime_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("x");
        QTest::addColumn<qint64>("second");
        QTest::newRow("08:15:00 at 100 s/px") << Range(0, 86400) << 409 << qint64(29700);
        QTest::newRow("left edge") << Range(0, 86400) << 112 << qint64(0);
        QTest::newRow("1 h span: 4.1666 s/px, truncated") << Range(41400, 45000) << 113 << qint64(41404);
        QTest::newRow("before the day truncates towards zero") << Range(-43200, 43200) << 111 + 432 << qint64(-100);
    }

    void pixelToTime()
    {
        QFETCH(Range, range);
        QFETCH(int, x);
        QFETCH(qint64, second);
        const TimeSpan s = SpanOf(range);
        // Every row has a positive width, so SecondAt has a value to dereference.
        QCOMPARE(*s.SecondAt(x, 112, 864), second);
    }

    // A centre of 86400 with a 1 h span lies inside the limits, so the span is just shifted to
    // 84600 to 88200.
    void centreOn()
    {
        TimeSpan s = SpanOf(Range(0, 3600));
        s.CentreOn(86400);
        QCOMPARE(Range(s.Min(), s.Max()), Range(84600, 88200));
    }

    // A click on the columns a bar is painted on plays that bar's recording, at the station's
    // widths and zooms however short the recordings are, wherever they fall on the columns: a
    // recording shorter than a column is painted one column wide, and the time under that column
    // may lie before its start or past its end (where the player finds no recording at all).
    void clickOnAPaintedBarPlaysItsRecording_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<Range>("span");
        QTest::addColumn<int>("length");  // seconds of each recording
        QTest::addColumn<int>("gap");     // seconds between them
        for (const PanelWidth& p : kPanelWidths) {
            QTest::addRow("%s, 24 h, 40 s alone", p.name) << p.width_px << Range(0, 86400) << 40 << 3600;
            QTest::addRow("%s, 24 h, 1 s alone", p.name) << p.width_px << Range(0, 86400) << 1 << 3600;
            QTest::addRow("%s, 24 h, 20 s, 10 s apart", p.name) << p.width_px << Range(0, 86400) << 20 << 10;
            QTest::addRow("%s, 24 h, 6 s back to back", p.name) << p.width_px << Range(0, 86400) << 6 << 0;
            QTest::addRow("%s, 24 h, 10 min", p.name) << p.width_px << Range(0, 86400) << 600 << 300;
            QTest::addRow("%s, 1 h, 3 s, 5 s apart", p.name) << p.width_px << Range(41400, 45000) << 3 << 5;
        }
    }

    void clickOnAPaintedBarPlaysItsRecording()
    {
        QFETCH(int, width);
        QFETCH(Range, span);
        QFETCH(int, length);
        QFETCH(int, gap);
        const TimeSpan s = SpanOf(span);
        // Four recordings from half an hour into the span on, moved a second later each round,
        // over a few columns.
        for (qint64 offset = 0; offset < 600; ++offset) {
            QList<Projection> bars;
            for (int k = 0; k < 4; ++k) {
                // Recording k starts half an hour into the span, plus the round's offset, plus k
                // times length and gap. A gap of 0 puts the recordings end to end.
                const qint64 b = qint64(span.first) + 1800 + offset + k * (length + gap);
                bars.append({b, b + length});
            }
            for (const Projection& bar : bars) {
                // BarPixels gives the columns [left, right) a bar is painted on.
                const std::optional<PixelRun> run =
                    BarPixels(double(bar.x1), double(bar.x2), s.Min(), s.Max(), kPanelLeft, width);
                // However short, every recording must be painted at least one column wide.
                QVERIFY(run && run->right > run->left);
                for (int x = run->left; x < run->right; ++x) {
                    const std::optional<qint64> t = ClickSecond(s, x, kPanelLeft, width, bars);
                    QVERIFY(t);
                    // A recording holds the second: the second under the pointer, or else the
                    // start of a recording painted on this column (played from its beginning,
                    // not from a last second that runs on into the next recording).
                    const bool under = *t == *s.SecondAt(x, kPanelLeft, width);
                    const bool played = std::any_of(bars.cbegin(), bars.cend(), [&](const Projection& p) {
                        const std::optional<PixelRun> r =
                            BarPixels(double(p.x1), double(p.x2), s.Min(), s.Max(), kPanelLeft, width);
                        // Accepted when a recording holds the second, and either the second is the
                        // one under the pointer, or it is the start of a recording painted on this
                        // column.
                        return p.x1 <= *t && *t < p.x2 && (under || (r && r->left <= x && x < r->right && *t == p.x1));
                    });
                    QVERIFY2(played, qPrintable(QStringLiteral("recording %1..%2, column %3: second %4")
                                                    .arg(bar.x1)
                                                    .arg(bar.x2)
                                                    .arg(x)
                                                    .arg(*t)));
                }
            }
        }
    }

    // Where a click lands: in a recording, the second under the pointer; on the column of a short
    // recording that does not hold it, that recording's start (the earliest recording's, when the
    // column holds several), also where the column lies past its end; on the time line between
    // recordings, the second under the pointer, as before.
    void clickSecond_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<Range>("span");
        QTest::addColumn<Bars>("bars");
        QTest::addColumn<int>("column");  // from the panel's left
        QTest::addColumn<qint64>("second");
        const Range day(0, 86400);
        // 1024 x 768: 515 columns for the day, 168 s each.
        QTest::newRow("1024: 40 s painted on a column past its end: its start")
            << 515 << day << Bars{{32470, 32510}} << 194 << qint64(32470);
        QTest::newRow("1024: 40 s painted on a column past its end, 2 h before the next: its start")
            << 515 << day << Bars{{32470, 32510}, {39670, 39710}} << 194 << qint64(32470);
        QTest::newRow("1024: 40 s painted on a column before its start: its first second")
            << 515 << day << Bars{{32400, 32440}} << 193 << qint64(32400);
        QTest::newRow("1024: two in one column past their ends: the earlier one's start")
            << 515 << day << Bars{{32470, 32490}, {32500, 32520}} << 194 << qint64(32470);
        QTest::newRow("1024: two in one column, listed latest first: the earlier one's start")
            << 515 << day << Bars{{32500, 32520}, {32470, 32490}} << 194 << qint64(32470);
        QTest::newRow("1024: the column after a short one: the time line's second")
            << 515 << day << Bars{{32470, 32510}} << 195 << qint64(32714);
        QTest::newRow("1366, 1 h: 1 s painted from the column before it: its first second")
            << 815 << Range(41400, 45000) << Bars{{41401, 41402}} << 0 << qint64(41401);
        // 864 columns for the day, 100 s each.
        QTest::newRow("inside a long one: the second under the pointer")
            << 864 << day << Bars{{28800, 32400}} << 300 << qint64(30000);
        QTest::newRow("a long one's first column, begun before it: its first second")
            << 864 << day << Bars{{28830, 32400}} << 288 << qint64(28830);
        QTest::newRow("the time line before a recording: the second under the pointer")
            << 864 << day << Bars{{28800, 32400}} << 144 << qint64(14400);
        QTest::newRow("no length: its second") << 864 << day << Bars{{36000, 36000}} << 360 << qint64(36000);
        // Column 360 is 36000, which the first recording holds, so the pointer's second wins over
        // the second bar on that column.
        QTest::newRow("on a recording beside another's column: the one that holds it")
            << 864 << day << Bars{{36000, 36040}, {36040, 36400}} << 360 << qint64(36000);
    }

    // The same call with width 0 must give no value at all, not a second.
    void clickSecond()
    {
        QFETCH(int, width);
        QFETCH(Range, span);
        QFETCH(Bars, bars);
        QFETCH(int, column);
        QFETCH(qint64, second);
        const std::optional<qint64> t =
            ClickSecond(SpanOf(span), kPanelLeft + column, kPanelLeft, width, Projections(bars));
        QVERIFY(t);
        QCOMPARE(*t, second);
        // No panel width, no second.
        QVERIFY(!ClickSecond(SpanOf(span), kPanelLeft + column, kPanelLeft, 0, Projections(bars)));
    }

    // The shown day is 86400 s even on the days Berlin's clock changes. Its upper limit is 86400 +
    // 43200, and second 43200 always reads 12:00:00.
    void dayWindow_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("upper");
        QTest::addColumn<QString>("noon");
        QTest::newRow("ordinary") << QDate(2024, 1, 30) << qint64(86400) << qint64(129600)
                                  << QStringLiteral("12:00:00");
        QTest::newRow("spring forward") << QDate(2024, 3, 31) << qint64(86400) << qint64(129600)
                                        << QStringLiteral("12:00:00");
        QTest::newRow("fall back") << QDate(2024, 10, 27) << qint64(86400) << qint64(129600)
                                   << QStringLiteral("12:00:00");
    }

    void dayWindow()
    {
        QFETCH(QDate, date);
        QFETCH(qint64, length);
        QFETCH(qint64, upper);
        QFETCH(QString, noon);
        const DayWindow day(date);
        QCOMPARE(day.Length_s(), length);
        QCOMPARE(day.LowerLimit(), qint64(-43200));
        QCOMPARE(day.UpperLimit(), upper);
        QCOMPARE(day.TimeAt(43200).toString(QStringLiteral("hh:mm:ss")), noon);
        QCOMPARE(day.ClampSecs(0), day.Begin().toSecsSinceEpoch());
        // ClampSecs holds epoch seconds inside [Begin, End]: a second before the day gives Begin,
        // one past its end gives End.
        QCOMPARE(day.ClampSecs(day.End().toSecsSinceEpoch() + 5), day.End().toSecsSinceEpoch());
    }

    // The first tick is the first multiple of the step at or above the minimum: -1800 gives 0,
    // 1000.5 gives 3600. A maximum on a multiple is included. The 43200 step labels whole hours 0,
    // 12 and 24, other steps use hh:mm. Labels wrap, so 86400 reads 00:00 and -7200 reads 22:00.
    void ticks_data()
    {
        QTest::addColumn<QDate>("date");  // invalid: no origin, midnight plus t
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("expected");
        const QDate plain(2024, 1, 30);
        QTest::newRow("no step") << plain << Range(0, 86400) << -1 << QStringList();
        QTest::newRow("hours over a day")
            << plain << Range(0, 86400) << 43200 << QStringList{"0=0", "43200=12", "86400=24"};
        QTest::newRow("hh:mm, first tick after a negative minimum")
            << plain << Range(-1800, 5400) << 3600 << QStringList{"0=00:00", "3600=01:00"};
        QTest::newRow("the evening before")
            << plain << Range(-7200, 0) << 3600 << QStringList{"-7200=22:00", "-3600=23:00", "0=00:00"};
        QTest::newRow("the next morning")
            << plain << Range(82800, 90000) << 3600 << QStringList{"82800=23:00", "86400=00:00", "90000=01:00"};
        QTest::newRow("fractional minimum")
            << plain << Range(1000.5, 8000) << 3600 << QStringList{"3600=01:00", "7200=02:00"};
        QTest::newRow("6 h step is hh:mm")
            << plain << Range(0, 43200) << 21600 << QStringList{"0=00:00", "21600=06:00", "43200=12:00"};
        QTest::newRow("no origin: midnight plus t")
            << QDate() << Range(-3600, 3600) << 3600 << QStringList{"-3600=23:00", "0=00:00", "3600=01:00"};
        // The days the machine's clock changes: the recorder's clock goes on hour by hour.
        const QDate spring(2024, 3, 31);
        // Berlin skips an hour on this day, but the labels run 00:00 to 04:00 with every hour
        // once.
        QTest::newRow("spring: every hour once")
            << spring << Range(0, 14400) << 3600
            << QStringList{"0=00:00", "3600=01:00", "7200=02:00", "10800=03:00", "14400=04:00"};
        QTest::newRow("spring: hours, day end at 86400")
            << spring << Range(0, 86400) << 43200 << QStringList{"0=0", "43200=12", "86400=24"};
        QTest::newRow("spring: the next midnight")
            << spring << Range(79200, 90000) << 3600
            << QStringList{"79200=22:00", "82800=23:00", "86400=00:00", "90000=01:00"};
        const QDate autumn(2024, 10, 27);
        // Berlin repeats an hour on this day, but 02:00 appears once and the hours keep a 3600 s
        // stride.
        QTest::newRow("autumn: 02:00 once")
            << autumn << Range(0, 14400) << 3600
            << QStringList{"0=00:00", "3600=01:00", "7200=02:00", "10800=03:00", "14400=04:00"};
        QTest::newRow("autumn: hours, day end at 86400")
            << autumn << Range(0, 90000) << 43200 << QStringList{"0=0", "43200=12", "86400=24"};
    }

    void ticks()
    {
        QFETCH(QDate, date);
        QFETCH(Range, range);
        QFETCH(int, step);
        QFETCH(QStringList, expected);
        // An invalid date gives an invalid origin, and the labels are then midnight plus t.
        const QDateTime origin = date.isValid() ? DayWindow(date).Begin() : QDateTime();
        QCOMPARE(Labels(AxisTicks(range.first, range.second, step, origin)), expected);
    }

    // Seconds outside the day wrap onto the neighbouring day's clock: -3600 reads 23:00:00 and
    // 86461 reads 00:01:01. On the spring day 7259 reads 02:00:59, a time Berlin's clock skips,
    // because the day counts seconds on the recorder's clock.
    void clockText()
    {
        const QDateTime plain = DayWindow(QDate(2024, 1, 30)).Begin();
        QCOMPARE(ClockText(-3600, plain), QStringLiteral("23:00:00"));
        QCOMPARE(ClockText(29700, plain), QStringLiteral("08:15:00"));
        QCOMPARE(ClockText(86400 + 61, plain), QStringLiteral("00:01:01"));
        QCOMPARE(ClockText(-3600, QDateTime()), QStringLiteral("23:00:00"));
        const QDateTime spring = DayWindow(QDate(2024, 3, 31)).Begin();
        QCOMPARE(ClockText(7200 + 59, spring), QStringLiteral("02:00:59"));
        QCOMPARE(ClockText(7199, spring), QStringLiteral("01:59:59"));
    }

    // Projections are clipped to 0 to 86400. A recording wholly outside the day, reversed, or with
    // an invalid end gives nothing. One that ends exactly at the day's start is kept as 0 to 0,
    // while one ending at 23:30 the evening before is dropped. Wall-clock fields are what count:
    // 01:00 to 04:00 on the spring day gives 3600 to 14400, and 02:30 UTC gives 9000, with no
    // conversion to Berlin time.
    void project_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<qint64>("x1");
        QTest::addColumn<qint64>("x2");
        const QDate day(2024, 1, 30);
        QTest::newRow("inside") << day << Local("2024-01-30 08:00:00") << Local("2024-01-30 09:30:00") << true
                                << qint64(28800) << qint64(34200);
        QTest::newRow("covers the whole day") << day << Local("2024-01-29 23:00:00") << Local("2024-01-31 01:00:00")
                                              << true << qint64(0) << qint64(86400);
        QTest::newRow("the evening before")
            << day << Local("2024-01-29 22:00:00") << Local("2024-01-29 23:30:00") << false << qint64(0) << qint64(0);
        QTest::newRow("the next day") << day << Local("2024-01-31 00:00:01") << Local("2024-01-31 02:00:00") << false
                                      << qint64(0) << qint64(0);
        QTest::newRow("from the evening before")
            << day << Local("2024-01-29 23:00:00") << Local("2024-01-30 01:00:00") << true << qint64(0) << qint64(3600);
        QTest::newRow("into the next day") << day << Local("2024-01-30 23:00:00") << Local("2024-01-31 02:00:00")
                                           << true << qint64(82800) << qint64(86400);
        QTest::newRow("ends at the day begin")
            << day << Local("2024-01-29 23:00:00") << Local("2024-01-30 00:00:00") << true << qint64(0) << qint64(0);
        QTest::newRow("zero length") << day << Local("2024-01-30 10:00:00") << Local("2024-01-30 10:00:00") << true
                                     << qint64(36000) << qint64(36000);
        QTest::newRow("reversed") << day << Local("2024-01-30 10:00:00") << Local("2024-01-30 09:00:00") << false
                                  << qint64(0) << qint64(0);
        QTest::newRow("invalid end") << day << Local("2024-01-30 10:00:00") << QDateTime() << false << qint64(0)
                                     << qint64(0);
        const QDate spring(2024, 3, 31);
        QTest::newRow("spring: across the hour the machine's clock skips")
            << spring << Local("2024-03-31 01:00:00") << Local("2024-03-31 04:00:00") << true << qint64(3600)
            << qint64(14400);
        QTest::newRow("spring: to the next midnight")
            << spring << Local("2024-03-31 22:00:00") << Local("2024-04-01 03:00:00") << true << qint64(79200)
            << qint64(86400);
        QTest::newRow("spring: kept in UTC, read as the recorder's clock")
            << spring << QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)
            << QDateTime(QDate(2024, 3, 31), QTime(2, 45), Qt::UTC) << true << qint64(9000) << qint64(9900);
        const QDate autumn(2024, 10, 27);
        QTest::newRow("autumn: after the hour the machine's clock repeats")
            << autumn << Local("2024-10-27 04:00:00") << Local("2024-10-27 05:00:00") << true << qint64(14400)
            << qint64(18000);
    }

    void project()
    {
        QFETCH(QDate, date);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(bool, kept);
        QFETCH(qint64, x1);
        QFETCH(qint64, x2);
        const std::optional<Projection> p = Project(DayWindow(date), begin, end);
        // x1 and x2 are only compared when a projection is expected.
        QCOMPARE(p.has_value(), kept);
        if (kept) {
            QCOMPARE(p->x1, x1);
            QCOMPARE(p->x2, x2);
        }
    }

    // One table gives each record type its colour, its filter entry and what a segment carries.
    void recordTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<QColor>("colour");  // invalid: no brush
        const QColor alarm(197, 113, 43), schedule(103, 121, 254), command(141, 239, 41);
        for (int t : {1, 2, 5, 6, 8, 9, 10, 11})
            QTest::addRow("type %d", t) << t << int(RecordTypes::kFilterAlarm) << alarm;
        for (int t : {3, 4})
            QTest::addRow("type %d", t) << t << int(RecordTypes::kFilterSchedule) << schedule;
        for (int t : {7, 12})
            QTest::addRow("type %d", t) << t << int(RecordTypes::kFilterCommand) << command;
        for (int t : {0, 13, 255, -1})
            QTest::addRow("type %d", t) << t << int(RecordTypes::kFilterSchedule) << QColor();
    }

    // The segment stores the filter id under kRoleRecordType, not the raw type, and a solid brush
    // only for known types.
    void recordTypes()
    {
        QFETCH(int, type);
        QFETCH(int, filterId);
        QFETCH(QColor, colour);
        const CTimeSegment s =
            RecordTypes::MakeSegment(Local("2024-01-30 08:00:00"), Local("2024-01-30 09:00:00"), type);
        QCOMPARE(s.GetData(RecordTypes::kRoleRecordType), QVariant(filterId));
        const QVariant brush = s.GetData(RecordTypes::kRoleBrush);
        QCOMPARE(brush.isValid(), colour.isValid());
        if (colour.isValid()) {
            QCOMPARE(brush.value<QBrush>().color(), colour);
            QCOMPARE(brush.value<QBrush>().style(), Qt::SolidPattern);
        }
        // The filter entry the bar belongs to exists in the pop-up's list.
        QCOMPARE(RecordTypes::FilterEntryFor(filterId).id, filterId);
    }

    // The pop-up lists Schedule, Alarm and Command in that order. FilterIdsIn collects each id
    // once and in ascending order: types 7, 3 and 12 give schedule 0 and command 2, with command
    // listed once although two segments carry it.
    void filterEntries()
    {
        const QList<RecordTypes::FilterEntry>& entries = RecordTypes::FilterEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(QString::fromLatin1(entries.at(0).text), QStringLiteral("Schedule"));
        QCOMPARE(QString::fromLatin1(entries.at(1).text), QStringLiteral("Alarm"));
        QCOMPARE(QString::fromLatin1(entries.at(2).text), QStringLiteral("Command"));
        const QList<CTimeSegment> row{RecordTypes::MakeSegment(QDateTime(), QDateTime(), 7),
                                      RecordTypes::MakeSegment(QDateTime(), QDateTime(), 3),
                                      RecordTypes::MakeSegment(QDateTime(), QDateTime(), 12)};
        QCOMPARE(RecordTypes::FilterIdsIn(row), (QList<int>{0, 2}));
    }
};

// These tests use no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTimelineMath)
#include "tst_timeline_math.moc"
