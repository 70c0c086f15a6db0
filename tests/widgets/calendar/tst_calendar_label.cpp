// The calendar label: its card layout, the calendar shown on hover and handed clicks, and the
// calendar going with the label.
#include "CalendarFixture.h"
#include "tests/support/StationLook.h"
#include "widgets/CalendarLabel.h"

#include <QEnterEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestCalendarLabel : public QObject {
    Q_OBJECT
private slots:
    void cardLayout_data();
    void cardLayout();
    void monthNamesFitTheCard_data();
    void monthNamesFitTheCard();
    void hoverShowsTheCalendarAboveTheBottomRow();
};

// Margins stay put as the card doubles: the month rectangle starts at x 5, y 12 in both rows, and
// only widths and heights grow.
void TestCalendarLabel::cardLayout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("month");
    QTest::addColumn<QRect>("weekday");
    QTest::addColumn<QRect>("day");
    QTest::addColumn<QRect>("year");
    QTest::newRow("100 x 50") << QSize(100, 50) << QRect(5, 12, 51, 18) << QRect(5, 30, 51, 18) << QRect(61, 9, 34, 24)
                              << QRect(61, 33, 34, 12);
    QTest::newRow("200 x 100") << QSize(200, 100) << QRect(5, 12, 111, 42) << QRect(5, 54, 111, 42)
                               << QRect(121, 9, 74, 56) << QRect(121, 65, 74, 28);
}

void TestCalendarLabel::cardLayout()
{
    QFETCH(QSize, size);
    // The layout is a function of the size alone, so no widget is needed.
    const CalendarLabelLayout layout = CalendarLabelLayout::ForSize(size);
    QTEST(layout.month, "month");
    QTEST(layout.weekday, "weekday");
    QTEST(layout.day, "day");
    QTEST(layout.year, "year");
}

void TestCalendarLabel::monthNamesFitTheCard_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China);
}

// Every short month name of the station's languages fits the month's rectangle of the fixed card,
// in the font the card draws it with under the station's style.
void TestCalendarLabel::monthNamesFitTheCard()
{
    QFETCH(QLocale, locale);
    const StationLook look;
    QVERIFY(look.SheetLoaded());
    CCalendarLabel label;
    // Polishing applies the loaded style before the size and font are read.
    label.ensurePolished();
    QCOMPARE(label.size(), CCalendarLabel::kCardSize);
    const QRect month = CalendarLabelLayout::ForSize(label.size()).month;
    QFont bold = label.font();
    bold.setBold(true);
    bold.setPointSize(CCalendarLabel::kMonthPointSize);
    // Metrics are taken against a pixmap of the card's size, so they use that paint device's
    // resolution rather than the screen's.
    const QPixmap card(label.size());
    const QFontMetrics metrics(bold, &card);
    for (int m = 1; m <= 12; ++m) {
        const QString name = locale.standaloneMonthName(m, QLocale::ShortFormat);
        // Measured as laid out centred in the month rectangle; a name too wide for it gives a
        // bounding width above the rectangle's.
        const int needed_px = metrics.boundingRect(month, Qt::AlignCenter, name).width();
        QVERIFY2(needed_px <= month.width(),
                 qPrintable(QStringLiteral("%1: %2 px in %3").arg(name).arg(needed_px).arg(month.width())));
    }
}

void TestCalendarLabel::hoverShowsTheCalendarAboveTheBottomRow()
{
    auto label = std::make_unique<CCalendarLabel>();
    // The default size is the 100 x 50 card of the first layout row.
    QCOMPARE(label->size(), QSize(100, 50));
    QCOMPARE(label->GetDate(), QDate::currentDate());
    label->move(300, 400);
    label->show();
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    // QPointer turns null when the calendar is deleted, which is checked once the label goes.
    QPointer<CCalendarWidget> calendar = label->GetCalendar();
    QVERIFY(calendar && calendar->isWindow());
    const QPointF inside(10, 10);
    // The enter event is sent directly, so the test does not rely on where the real cursor is.
    QEnterEvent enter(inside, inside, label->mapToGlobal(inside));
    QApplication::sendEvent(label.get(), &enter);
    QVERIFY(calendar->isVisible());
    const QPoint corner = label->mapToGlobal(label->rect().bottomLeft());
    // The calendar's bottom-left overlaps the label's bottom-left corner by one pixel each way: a
    // corner at (300, 449) and a calendar 200 high put it at (299, 250).
    QCOMPARE(calendar->pos(), QPoint(corner.x() - 1, corner.y() - calendar->height() + 1));
    // A day clicked on the calendar becomes the label's date and is passed on.
    QSignalSpy clicked(label.get(), &CCalendarLabel::clicked);
    // Selecting 14 May brings up the May 2024 page, so 20 May can be clicked on it.
    calendar->SetSelectedDate(QDate(2024, 5, 14));
    CalendarFixture::Click(calendar, QDate(2024, 5, 20));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(label->GetDate(), QDate(2024, 5, 20));
    label->HideCalender();
    QVERIFY(!calendar->isVisible());
    label.reset();
    // Destroying the label destroys its calendar window too.
    QVERIFY(calendar.isNull());
}

QTEST_MAIN(TestCalendarLabel)
#include "tst_calendar_label.moc"
