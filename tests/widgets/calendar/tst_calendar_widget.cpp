// The calendar widget: paging and its buttons, marks, the dragged range, the language's names
// and first day, and the operations that behave as QCalendarWidget, run side by side with it.
#include "CalendarFixture.h"
#include "tests/support/StationLook.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace CalendarFixture;

namespace {

// The view's current index mapped to a date through the model's DateForCell.
QDate CurrentCellDate(CCalendarWidget& calendar)
{
    const QModelIndex index = calendar.View()->currentIndex();
    return calendar.Model()->DateForCell(index.row(), index.column());
}

// Each selected cell mapped through PageDateForCell and sorted, so results do not depend on the
// order the selection model keeps.
QList<QDate> SelectedDays(CCalendarWidget& calendar)
{
    QList<QDate> days;
    for (const QModelIndex& index : calendar.View()->selectionModel()->selectedIndexes())
        days << calendar.Model()->PageDateForCell(index.row(), index.column());
    std::sort(days.begin(), days.end());
    return days;
}

// Finds a tool button by object name among all descendants.
QToolButton* Button(QWidget& calendar, const char* name)
{
    return calendar.findChild<QToolButton*>(QLatin1String(name));
}

// The year buttons have no names: the second and fourth tool buttons of the bar.
QToolButton* YearButton(CCalendarWidget& calendar, bool next)
{
    // Unnamed tool buttons in findChildren order: index 0 is previous year and 1 next year;
    // value() gives null when fewer than two exist.
    QList<QToolButton*> buttons;
    for (QToolButton* b : calendar.findChildren<QToolButton*>())
        if (b->objectName().isEmpty())
            buttons << b;
    return buttons.value(next ? 1 : 0);
}

}  // namespace

class TestCalendarWidget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stateAfterConstruction();
    void pageChangesAreReportedInOrder();
    void pagingButtonsFollowTheRange();
    void yearPagingKeepsTheDay_data();
    void yearPagingKeepsTheDay();
    void marks();
    void multiSelectionDrag();
    void pagingGoesOnWhenAReceiverTurnsThePage();
    void pressOffTheDaysKeepsTheCurrentCell();
    void validDateRange();
    void wideRangeSelectsOnlyThePage();
    void leaveCalendarAfterShow();
    void languageNamesAndFirstDay_data();
    void languageNamesAndFirstDay();
    void pagingArrowsKeepTheirPlace_data();
    void pagingArrowsKeepTheirPlace();
    void updateCellAndTextFormats();
    void sideBySideWithTheToolkit();
};

void TestCalendarWidget::initTestCase()
{
    // Every test starts in language 0, the English that the expected headers and month names
    // assume.
    LinkTranslations();
    QVERIFY(ChooseLanguage(0));
}

void TestCalendarWidget::stateAfterConstruction()
{
    CCalendarWidget calendar;
    const QDate today = QDate::currentDate();
    QCOMPARE(calendar.GetYearShown(), today.year());
    QCOMPARE(calendar.GetMonthShown(), today.month());
    QCOMPARE(calendar.GetSelectedDate(), today);
    QDate begin;
    QDate end;
    calendar.GetDateRange(begin, end);
    // With nothing dragged, the range is just the selected day.
    QCOMPARE(begin, today);
    QCOMPARE(end, today);
    QCOMPARE(calendar.GetSelectionMode(), CCalendarWidget::SingleSelection);
    QCOMPARE(calendar.GetHorizontalHeaderFormat(), CCalendarWidget::SingleLetterDayNames);
    QCOMPARE(calendar.GetVerticalHeaderFormat(), CCalendarWidget::NoVerticalHeader);
    QCOMPARE(calendar.Model()->columnCount(), 7);
    // Seven rows: one of day names and six weeks, the 42 day cells counted elsewhere.
    QCOMPARE(calendar.Model()->rowCount(), 7);
    QCOMPARE(calendar.size(), QSize(183, 200));
    QVERIFY(calendar.IsDateEditEnabled());
    // Cell (0, 0) is the first day-name header: S for Sunday in English.
    QCOMPARE(calendar.Model()->index(0, 0).data().toString(), QStringLiteral("S"));
    QCOMPARE(CurrentCellDate(calendar), today);
    QCOMPARE(SelectedDays(calendar), QList<QDate>{today});
    QCOMPARE(calendar.findChild<QLabel*>("qt_calendar_m_monthlabel")->text(),
             QLocale(QLocale::English, QLocale::UnitedStates).standaloneMonthName(today.month()));
    QCOMPARE(calendar.findChild<QLabel*>("qt_calendar_m_yearlabel")->text(), QString::number(today.year()));
}

void TestCalendarWidget::pageChangesAreReportedInOrder()
{
    CCalendarWidget calendar;
    calendar.SetSelectedDate(QDate(2024, 5, 14));
    QStringList log;
    // Both signals append to one log, so their relative order is checked.
    connect(&calendar, &CCalendarWidget::CurrentPageChangedEx, this, [&](const QString& text) { log << "ex " + text; });
    connect(&calendar, &CCalendarWidget::CurrentPageChanged, this,
            [&](int year, int month) { log << QStringLiteral("page %1-%2").arg(year).arg(month); });
    calendar.SetCurrentPage(2024, 5);
    // Setting the page already shown emits nothing.
    QVERIFY(log.isEmpty());
    calendar.ShowNextMonth();
    calendar.SetCurrentPage(2023, 12);
    calendar.ShowNextMonth();
    // Each page change emits CurrentPageChangedEx with the text default before CurrentPageChanged
    // with year and month; next month from December 2023 crosses into January 2024.
    QCOMPARE(log,
             (QStringList{"ex default", "page 2024-6", "ex default", "page 2023-12", "ex default", "page 2024-1"}));
    // Paging leaves the selected date as it was.
    QCOMPARE(calendar.GetSelectedDate(), QDate(2024, 5, 14));
}

void TestCalendarWidget::pagingButtonsFollowTheRange()
{
    CCalendarWidget calendar;
    // A range from 10 March to 20 August 2024 with 15 March selected, so the March page shows
    // first.
    calendar.SetDateRange(QDate(2024, 3, 10), QDate(2024, 8, 20));
    calendar.SetSelectedDate(QDate(2024, 3, 15));
    // Enabled states in the order previous month, previous year, next month, next year.
    const auto states = [&] {
        return QList<bool>{
            Button(calendar, "qt_calendar_prevmonth")->isEnabled(), YearButton(calendar, false)->isEnabled(),
            Button(calendar, "qt_calendar_nextmonth")->isEnabled(), YearButton(calendar, true)->isEnabled()};
    };
    // On the March page of a range starting 10 March, both backward buttons are off.
    QCOMPARE(states(), (QList<bool>{false, false, true, true}));
    Button(calendar, "qt_calendar_nextmonth")->click();
    QCOMPARE(calendar.GetMonthShown(), 4);
    // From April all four are enabled; the year buttons clamp their target to the range, as the
    // next steps show.
    QCOMPARE(states(), (QList<bool>{true, true, true, true}));
    calendar.SetCurrentPage(2024, 8);
    // On the August page of a range ending 20 August, both forward buttons are off.
    QCOMPARE(states(), (QList<bool>{true, true, false, false}));
    // The next-year button is clamped to the maximum.
    calendar.SetCurrentPage(2024, 7);
    YearButton(calendar, true)->click();
    QCOMPARE(calendar.GetMonthShown(), 8);
    // July 2025 lies past the maximum, so the page becomes August 2024 and the current cell sits
    // on the maximum itself, 20 August.
    QCOMPARE(CurrentCellDate(calendar), QDate(2024, 8, 20));
    calendar.SetMaximumDate(QDate(2024, 12, 31));
    // Raising the maximum to year end enables the forward buttons again on the August page.
    QCOMPARE(states(), (QList<bool>{true, true, true, true}));
}

void TestCalendarWidget::yearPagingKeepsTheDay_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QDate>("current");
    // Each row: the selected day, the year button clicked, and the current cell expected after it;
    // 29 February falls back to 28 February in a year without it.
    QTest::newRow("31 March back") << QDate(2024, 3, 31) << false << QDate(2023, 3, 31);
    QTest::newRow("29 February back") << QDate(2024, 2, 29) << false << QDate(2023, 2, 28);
    QTest::newRow("29 February on") << QDate(2024, 2, 29) << true << QDate(2025, 2, 28);
}

void TestCalendarWidget::yearPagingKeepsTheDay()
{
    QFETCH(QDate, selected);
    QFETCH(bool, next);
    QFETCH(QDate, current);
    CCalendarWidget calendar;
    calendar.SetSelectedDate(selected);
    YearButton(calendar, next)->click();
    QCOMPARE(calendar.GetYearShown(), current.year());
    QCOMPARE(calendar.GetMonthShown(), current.month());
    QCOMPARE(CurrentCellDate(calendar), current);
    // Year paging moves the page and the current cell only; the selected date is kept.
    QCOMPARE(calendar.GetSelectedDate(), selected);
}

void TestCalendarWidget::marks()
{
    CCalendarWidget calendar;
    const QDate day(2024, 5, 14);
    // 14 May gets kinds 2, 1 and 1; a kind may be added more than once.
    calendar.SetDateMark(day, 2);
    calendar.SetDateMark(day, 1);
    calendar.SetDateMark(day, 1);
    calendar.SetDateMark(QDate(2024, 8, 1), 0);
    calendar.SetDateMark(QDate(2024, 5, 3), 0);
    calendar.SetDateMark(QDate(2024, 5, 4), 4);
    // GetDateMarkType gives the smallest kind on the date, and -1 for an unmarked one.
    QCOMPARE(calendar.GetDateMarkType(day), 1);
    QCOMPARE(calendar.GetDateMarkType(QDate(2024, 5, 15)), -1);
    QCOMPARE(calendar.GetDateMarkColor(0), QColor(250, 90, 55, 255));
    QCOMPARE(calendar.GetDateMarkColor(3), QColor(250, 90, 55, 255));
    // Kinds 0 and 3 share a colour; 4 and -1 have none, though kind 4 was still set on 4 May.
    QVERIFY(!calendar.GetDateMarkColor(4).isValid());
    QVERIFY(!calendar.GetDateMarkColor(-1).isValid());

    // RemoveDateMark takes a kind off every date: 1 August and 3 May lose their only mark, 4 May
    // keeps kind 4.
    calendar.RemoveDateMark(0);
    QVERIFY(!calendar.HasDateMark(QDate(2024, 8, 1)));
    QVERIFY(!calendar.HasDateMark(QDate(2024, 5, 3)));
    QVERIFY(calendar.HasDateMark(QDate(2024, 5, 4)));
    // One occurrence at a time, from the smallest kind on.
    calendar.UnmarkDate(day);
    // Kinds 2, 1, 1: one 1 goes, leaving 2 and 1, still reported as 1; then the other 1 goes,
    // leaving 2; then the 2.
    QCOMPARE(calendar.GetDateMarkType(day), 1);
    calendar.UnmarkDate(day);
    QCOMPARE(calendar.GetDateMarkType(day), 2);
    calendar.UnmarkDate(day);
    QVERIFY(!calendar.HasDateMark(day));
}

void TestCalendarWidget::multiSelectionDrag()
{
    CCalendarWidget calendar;
    calendar.SetSelectedDate(QDate(2024, 5, 14));
    calendar.SetSelectionMode(CCalendarWidget::MultiSelection);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QSignalSpy selectDate(&calendar, &CCalendarWidget::SignalSelectDate);
    QSignalSpy selectionChanged(&calendar, &CCalendarWidget::SelectionChanged);
    // Dragged from 20 May back to 5 May.
    Drag(&calendar, QDate(2024, 5, 20), QDate(2024, 5, 5));
    QCOMPARE(selectDate.size(), 1);
    QCOMPARE(selectDate.at(0).at(0).toDate(), QDate(2024, 5, 5));
    // SignalSelectDate reports the range once, earliest first, whatever way the drag ran.
    QCOMPARE(selectDate.at(0).at(1).toDate(), QDate(2024, 5, 20));
    // A drag emits no SelectionChanged and keeps the selected date; the range is held apart from
    // it and read through GetDateRange.
    QCOMPARE(selectionChanged.size(), 0);
    QCOMPARE(calendar.GetSelectedDate(), QDate(2024, 5, 14));
    QDate begin;
    QDate end;
    calendar.GetDateRange(begin, end);
    QCOMPARE(begin, QDate(2024, 5, 5));
    QCOMPARE(end, QDate(2024, 5, 20));
    // 5 to 20 May inclusive is 16 days.
    QCOMPARE(SelectedDays(calendar).size(), 16);
    QCOMPARE(SelectedDays(calendar).first(), QDate(2024, 5, 5));
    QCOMPARE(SelectedDays(calendar).last(), QDate(2024, 5, 20));
    // Paging away and back keeps the range on show.
    calendar.ShowNextMonth();
    // None of 5 to 20 May stands on the June page, so nothing there is selected.
    QVERIFY(SelectedDays(calendar).isEmpty());
    calendar.ShowPreviousMonth();
    // Back on May, the selection is rebuilt from the kept range.
    QCOMPARE(SelectedDays(calendar).size(), 16);
    // A click picks one day and reports it as a range of one.
    Click(&calendar, QDate(2024, 5, 9));
    QCOMPARE(selectDate.size(), 2);
    QCOMPARE(selectDate.at(1).at(0).toDate(), QDate(2024, 5, 9));
    QCOMPARE(calendar.GetSelectedDate(), QDate(2024, 5, 9));
    // The click replaces the range with the single day and moves the selected date to it.
    QCOMPARE(SelectedDays(calendar), QList<QDate>{QDate(2024, 5, 9)});
}

// A receiver of the page change that turns the page in turn (here it puts the picked days back
// on a home day, which shows the home month): the page it shows is the one reported last, and the
// current cell stays on it, so that the arrows and the wheel page on from there. By mouse, in the
// playback page's selection mode.
void TestCalendarWidget::pagingGoesOnWhenAReceiverTurnsThePage()
{
    const QDate home(2024, 5, 14);
    CCalendarWidget calendar;
    calendar.SetSelectionMode(CCalendarWidget::MultiSelection);
    // In multi-selection the valid range is the picked days; home alone is picked here.
    calendar.SetValidDateRange(home, home);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    // The receiver resets the range to home on every page change, which turns the page back to May
    // whenever the picked days lie elsewhere.
    connect(&calendar, &CCalendarWidget::CurrentPageChangedEx, &calendar,
            [&] { calendar.SetValidDateRange(home, home); });
    QSignalSpy pages(&calendar, &CCalendarWidget::CurrentPageChanged);
    const auto shown = [&] { return QDate(calendar.GetYearShown(), calendar.GetMonthShown(), 1); };
    QToolButton* previous = Button(calendar, "qt_calendar_prevmonth");

    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(shown(), QDate(2024, 4, 1));  // the days are on the home day already: nothing turned back
    // Picking 10 April moves the picked days off home, so the next page change gets turned back.
    Click(&calendar, QDate(2024, 4, 10));
    QTest::mouseClick(previous, Qt::LeftButton);  // March, turned back to May by the receiver
    QCOMPARE(shown(), QDate(2024, 5, 1));
    // The last page reported is the one shown.
    QCOMPARE(pages.last(), (QVariantList{2024, 5}));
    // The current cell follows the turned page onto home, so the next click pages from May.
    QCOMPARE(CurrentCellDate(calendar), home);
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(shown(), QDate(2024, 4, 1));
    // A wheel step of -120 pages forward a month; +120 pages back, as the side-by-side script
    // uses.
    Wheel(calendar.View()->viewport(), -120);
    QCOMPARE(shown(), QDate(2024, 5, 1));
    QTest::mouseClick(YearButton(calendar, false), Qt::LeftButton);
    // Previous year from May 2024 gives May 2023.
    QCOMPARE(shown(), QDate(2023, 5, 1));
}

// A press on a day of another month that is let go off the days picks nothing and leaves the
// current cell where it was: the arrows page on from it.
void TestCalendarWidget::pressOffTheDaysKeepsTheCurrentCell()
{
    const QDate home(2024, 5, 14);
    CCalendarWidget calendar;
    calendar.SetSelectionMode(CCalendarWidget::MultiSelection);
    calendar.SetValidDateRange(home, home);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QSignalSpy picks(&calendar, &CCalendarWidget::SignalSelectDate);
    QWidget* viewport = calendar.View()->viewport();
    // The centre of a day-name header cell, off the days.
    const QPoint dayNames = calendar.View()->visualRect(calendar.Model()->index(0, 3)).center();
    // Pressed on 30 April, a day of the previous month shown on the May page.
    Mouse(viewport, QEvent::MouseButtonPress, CellCentre(&calendar, QDate(2024, 4, 30)), Qt::LeftButton,
          Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, dayNames, Qt::NoButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, dayNames, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(picks.size(), 0);
    // Nothing is picked and no page change happens, so the current cell stays on home.
    QCOMPARE(CurrentCellDate(calendar), home);
    QTest::mouseClick(Button(calendar, "qt_calendar_prevmonth"), Qt::LeftButton);
    QCOMPARE(calendar.GetMonthShown(), 4);
    // Paging back keeps the day of the month: 14 May becomes 14 April.
    QCOMPARE(CurrentCellDate(calendar), QDate(2024, 4, 14));
}

void TestCalendarWidget::validDateRange()
{
    CCalendarWidget calendar;
    calendar.SetSelectionMode(CCalendarWidget::MultiSelection);
    QSignalSpy selectionChanged(&calendar, &CCalendarWidget::SelectionChanged);
    // In multi-selection, setting a valid range moves the selected date to the range start and the
    // page to its month, without SelectionChanged.
    calendar.SetValidDateRange(QDate(2023, 11, 28), QDate(2023, 12, 3));
    QCOMPARE(calendar.GetSelectedDate(), QDate(2023, 11, 28));
    QCOMPARE(calendar.GetMonthShown(), 11);
    QCOMPARE(SelectedDays(calendar).size(), 6);  // 1-2 December stand on the November page
    QCOMPARE(selectionChanged.size(), 0);
    calendar.SetSelectedDate(QDate(2023, 11, 30));
    calendar.SetValidDateRange(QDate(2023, 11, 28), QDate(2023, 12, 3));
    // A selected date already inside the range is kept.
    QCOMPARE(calendar.GetSelectedDate(), QDate(2023, 11, 30));
    calendar.SetValidDateRange(QDate(), QDate(2023, 12, 3));
    // An invalid start leaves the selected date alone.
    QCOMPARE(calendar.GetSelectedDate(), QDate(2023, 11, 30));
}

// Selecting the widest range takes no longer than one page: only the 42 cells are visited.
void TestCalendarWidget::wideRangeSelectsOnlyThePage()
{
    CCalendarWidget calendar;
    calendar.SetSelectionMode(CCalendarWidget::MultiSelection);
    // From Julian day 1 to 7999-12-31.
    calendar.SetValidDateRange(QDate::fromJulianDay(1), QDate(7999, 12, 31));
    calendar.SetCurrentPage(2024, 5);
    // Only the 42 cells of the May page are selected, so the cost does not grow with the range.
    QCOMPARE(SelectedDays(calendar).size(), 42);
    // A range given back to front or with an invalid end selects nothing, and returns.
    QMetaObject::invokeMethod(&calendar, "OnSlotSelectDate", Q_ARG(QDate, QDate(2024, 5, 20)),
                              Q_ARG(QDate, QDate(2024, 5, 5)));
    QVERIFY(SelectedDays(calendar).isEmpty());
    QMetaObject::invokeMethod(&calendar, "OnSlotSelectDate", Q_ARG(QDate, QDate()), Q_ARG(QDate, QDate(2024, 5, 5)));
    QVERIFY(SelectedDays(calendar).isEmpty());
}

void TestCalendarWidget::leaveCalendarAfterShow()
{
    CCalendarWidget calendar;
    calendar.move(100, 100);
    QSignalSpy leave(&calendar, &CCalendarWidget::LeaveCalendar);
    // The cursor is put well outside the calendar, which sits at (100, 100) and is 183 x 200 by
    // default.
    QCursor::setPos(700, 700);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    // LeaveCalendar comes after showing, without any mouse movement, within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(leave.size() >= 1, 2000);
    // With the mouse inside, the check after showing stays quiet.
    calendar.hide();
    leave.clear();
    // (90, 100) lies inside the 183 x 200 calendar.
    QCursor::setPos(calendar.mapToGlobal(QPoint(90, 100)));
    calendar.show();
    // A quarter second gives the check after showing time to run.
    QTest::qWait(250);
    QCOMPARE(leave.size(), 0);
}

void TestCalendarWidget::languageNamesAndFirstDay_data()
{
    QTest::addColumn<int>("translator");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("firstHeader");
    QTest::addColumn<int>("firstDay");
    // The first day is the locale's: Sunday for both in the toolkit's locale data.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QTest::newRow("English") << 0 << "May"
                             << "S" << int(QLocale(QLocale::English, QLocale::UnitedStates).firstDayOfWeek());
    QTest::newRow("Chinese") << 1 << QStringLiteral("五月")
                             << chinese.standaloneDayName(chinese.firstDayOfWeek(), QLocale::NarrowFormat)
                             << int(chinese.firstDayOfWeek());
}

void TestCalendarWidget::languageNamesAndFirstDay()
{
    QFETCH(int, translator);
    QFETCH(QString, month);
    QFETCH(QString, firstHeader);
    QFETCH(int, firstDay);
    // The language is chosen before construction and put back to 0 right after, so the expected
    // names require the calendar to keep the language it was built in.
    QVERIFY(ChooseLanguage(translator));
    CCalendarWidget calendar;
    QVERIFY(ChooseLanguage(0));
    calendar.SetSelectedDate(QDate(2024, 5, 14));
    QCOMPARE(calendar.findChild<QLabel*>("qt_calendar_m_monthlabel")->text(), month);
    QCOMPARE(calendar.Model()->index(0, 0).data().toString(), firstHeader);
    QCOMPARE(int(calendar.GetFirstDayOfWeek()), firstDay);
    // Saturday and Sunday are red wherever they stand.
    const int sunday = calendar.Model()->ColumnForDayOfWeek(Qt::Sunday);
    QCOMPARE(calendar.Model()->index(2, sunday).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

void TestCalendarWidget::pagingArrowsKeepTheirPlace_data()
{
    QTest::addColumn<int>("translator");
    QTest::addColumn<bool>("next");
    QTest::newRow("English, on") << 0 << true;
    QTest::newRow("English, back") << 0 << false;
    QTest::newRow("Chinese, on") << 1 << true;
    QTest::newRow("Chinese, back") << 1 << false;
}

// The operator pages 14 months by clicking the same spot, where a month arrow stood on the first
// page, in the station's face: every click pages, and the four arrows stand where they stood,
// whatever the month's name; the month's name shows whole between them.
void TestCalendarWidget::pagingArrowsKeepTheirPlace()
{
    QFETCH(int, translator);
    QFETCH(bool, next);
    StationLook look;
    const QFont previousFont = QApplication::font();
    // A fixed font keeps the widths independent of the platform default; the scope guard restores
    // it even when a check returns early.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 9));
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(previousFont); });
    QVERIFY(ChooseLanguage(translator));
    CCalendarWidget calendar;
    QVERIFY(ChooseLanguage(0));
    calendar.SetSelectedDate(QDate(2024, 1, 15));
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    auto* label = calendar.findChild<QLabel*>("qt_calendar_m_monthlabel");
    const QList<QToolButton*> arrows{Button(calendar, "qt_calendar_prevmonth"),
                                     Button(calendar, "qt_calendar_nextmonth"), YearButton(calendar, false),
                                     YearButton(calendar, true)};
    const auto places = [&] {
        QList<QRect> rects;
        for (QToolButton* arrow : arrows)
            rects << QRect(arrow->mapTo(&calendar, QPoint(0, 0)), arrow->size());
        return rects;
    };
    const QList<QRect> first = places();
    // Centre of the previous or next month arrow on the first page; every click lands here.
    const QPoint spot = first[next ? 1 : 0].center();
    QDate shown(2024, 1, 1);
    for (int page = 1; page <= 14; ++page) {
        // Whatever widget now stands at the spot is clicked, so an arrow that had moved would be
        // missed and the page would not change.
        QWidget* under = calendar.childAt(spot);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(&calendar, spot));
        QCoreApplication::processEvents();  // the bar is laid out again, as the operator then sees it
        // The expected first of the month, one step per click.
        shown = shown.addMonths(next ? 1 : -1);
        const QString where = QStringLiteral("page %1, %2").arg(page).arg(label->text());
        QCOMPARE(QDate(calendar.GetYearShown(), calendar.GetMonthShown(), 1), shown);
        // All four arrows keep their first-page rectangles.
        QVERIFY2(places() == first, qPrintable(where));
        // The label is wide enough for its whole text.
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(where));
        for (QToolButton* arrow : arrows)
            QVERIFY2(calendar.rect().contains(QRect(arrow->mapTo(&calendar, QPoint(0, 0)), arrow->size())),
                     qPrintable(where));
    }
}

void TestCalendarWidget::updateCellAndTextFormats()
{
    CCalendarWidget calendar;
    // The invalid date must give this warning; ignoreMessage keeps it from counting as unexpected
    // output.
    QTest::ignoreMessage(QtWarningMsg, "CCalendarWidget::updateCell: Invalid date");
    calendar.updateCell(QDate());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    calendar.SetDateTextFormat(QDate(2024, 5, 14), bold);
    calendar.SetDateTextFormat(QDate(2024, 5, 15), bold);
    // Two dated formats are kept, one per date.
    QCOMPARE(calendar.GetDateTextFormat().size(), 2);
    QCOMPARE(calendar.GetDateTextFormat(QDate(2024, 5, 14)).fontWeight(), int(QFont::Bold));
    // An invalid date with an empty format clears every dated format.
    calendar.SetDateTextFormat(QDate(), QTextCharFormat());
    QVERIFY(calendar.GetDateTextFormat().isEmpty());
    calendar.SetWeekdayTextFormat(Qt::Monday, bold);
    QCOMPARE(calendar.GetWeekdayTextFormat(Qt::Monday).fontWeight(), int(QFont::Bold));
    // Sunday's weekday format is red by default.
    QCOMPARE(calendar.GetWeekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    calendar.SetHeaderTextFormat(bold);
    QCOMPARE(calendar.GetHeaderTextFormat().fontWeight(), int(QFont::Bold));
}

// One script of calls run on QCalendarWidget and on the program's calendar: after every step
// both show the same page, the same selected date and the same current cell, and have reported
// as many selection and page changes.
void TestCalendarWidget::sideBySideWithTheToolkit()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QCalendarWidget theirs;
    // Both calendars get the same locale, first day, range and selected date, so their pages line
    // up cell by cell.
    theirs.setLocale(english);
    theirs.setFirstDayOfWeek(Qt::Sunday);
    // Only the toolkit calendar needs its vertical header turned off; ours starts with none.
    theirs.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    theirs.setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    theirs.setSelectedDate(QDate(2024, 1, 31));
    CCalendarWidget ours;
    ours.setLocale(english);
    ours.SetFirstDayOfWeek(Qt::Sunday);
    ours.SetDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    ours.SetSelectedDate(QDate(2024, 1, 31));
    theirs.show();
    ours.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ours));
    // The toolkit calendar's day table, used for keys, wheel and clicks.
    QTableView* theirView = theirs.findChild<QTableView*>();
    // The spies count from here on, and after each step the totals must agree.
    QSignalSpy theirSelections(&theirs, &QCalendarWidget::selectionChanged);
    QSignalSpy ourSelections(&ours, &CCalendarWidget::SelectionChanged);
    QSignalSpy theirPages(&theirs, &QCalendarWidget::currentPageChanged);
    QSignalSpy ourPages(&ours, &CCalendarWidget::CurrentPageChanged);

    struct Step {
        const char* name;
        std::function<void()> theirsDo;
        std::function<void()> oursDo;
    };
    const QDate today = QDate::currentDate();
    // Each step runs the same action on both: paging, year changes, an invalid date, range
    // clamping, keys, wheel and a click.
    const std::vector<Step> script = {
        {"next month", [&] { theirs.showNextMonth(); }, [&] { ours.ShowNextMonth(); }},
        {"next month again", [&] { theirs.showNextMonth(); }, [&] { ours.ShowNextMonth(); }},
        {"previous year", [&] { theirs.showPreviousYear(); }, [&] { ours.ShowPreviousYear(); }},
        {"next year", [&] { theirs.showNextYear(); }, [&] { ours.ShowNextYear(); }},
        {"page 2023-02", [&] { theirs.setCurrentPage(2023, 2); }, [&] { ours.SetCurrentPage(2023, 2); }},
        {"same page", [&] { theirs.setCurrentPage(2023, 2); }, [&] { ours.SetCurrentPage(2023, 2); }},
        {"December to January",
         [&] {
             theirs.setCurrentPage(2023, 12);
             theirs.showNextMonth();
         },
         [&] {
             ours.SetCurrentPage(2023, 12);
             ours.ShowNextMonth();
         }},
        {"January to December", [&] { theirs.showPreviousMonth(); }, [&] { ours.ShowPreviousMonth(); }},
        {"selected page", [&] { theirs.showSelectedDate(); }, [&] { ours.ShowSelectedDate(); }},
        {"today", [&] { theirs.showToday(); }, [&] { ours.ShowToDay(); }},
        {"select 2024-03-31", [&] { theirs.setSelectedDate(QDate(2024, 3, 31)); },
         [&] { ours.SetSelectedDate(QDate(2024, 3, 31)); }},
        {"select the same", [&] { theirs.setSelectedDate(QDate(2024, 3, 31)); },
         [&] { ours.SetSelectedDate(QDate(2024, 3, 31)); }},
        {"select invalid", [&] { theirs.setSelectedDate(QDate()); }, [&] { ours.SetSelectedDate(QDate()); }},
        {"previous month button", [&] { Button(theirs, "qt_calendar_prevmonth")->click(); },
         [&] { Button(ours, "qt_calendar_prevmonth")->click(); }},
        {"next month button", [&] { Button(theirs, "qt_calendar_nextmonth")->click(); },
         [&] { Button(ours, "qt_calendar_nextmonth")->click(); }},
        {"minimum above the date", [&] { theirs.setMinimumDate(QDate(2024, 4, 10)); },
         [&] { ours.SetMinimumDate(QDate(2024, 4, 10)); }},
        {"previous month at the minimum", [&] { Button(theirs, "qt_calendar_prevmonth")->click(); },
         [&] { Button(ours, "qt_calendar_prevmonth")->click(); }},
        {"minimum unchanged", [&] { theirs.setMinimumDate(QDate(2024, 4, 10)); },
         [&] { ours.SetMinimumDate(QDate(2024, 4, 10)); }},
        {"maximum below the minimum", [&] { theirs.setMaximumDate(QDate(2024, 2, 2)); },
         [&] { ours.SetMaximumDate(QDate(2024, 2, 2)); }},
        {"range back to front", [&] { theirs.setDateRange(QDate(2024, 9, 1), QDate(2024, 6, 1)); },
         [&] { ours.SetDateRange(QDate(2024, 9, 1), QDate(2024, 6, 1)); }},
        {"range with an invalid end", [&] { theirs.setDateRange(QDate(2020, 1, 1), QDate()); },
         [&] { ours.SetDateRange(QDate(2020, 1, 1), QDate()); }},
        {"wide range", [&] { theirs.setDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31)); },
         [&] { ours.SetDateRange(QDate(2000, 1, 1), QDate(2030, 12, 31)); }},
        {"select outside the range", [&] { theirs.setSelectedDate(QDate(2040, 1, 1)); },
         [&] { ours.SetSelectedDate(QDate(2040, 1, 1)); }},
        {"key right", [&] { QTest::keyClick(theirView, Qt::Key_Right); },
         [&] { QTest::keyClick(ours.View(), Qt::Key_Right); }},
        {"keys up, page up, home",
         [&] {
             for (Qt::Key k : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home})
                 QTest::keyClick(theirView, k);
         },
         [&] {
             for (Qt::Key k : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home})
                 QTest::keyClick(ours.View(), k);
         }},
        {"key end", [&] { QTest::keyClick(theirView, Qt::Key_End); },
         [&] { QTest::keyClick(ours.View(), Qt::Key_End); }},
        {"wheel back a month", [&] { Wheel(theirView->viewport(), 120); },
         [&] { Wheel(ours.View()->viewport(), 120); }},
        {"click a day",
         [&] {
             const QDate d(2030, 11, 20);
             // Row 4, column 3 is a day cell in the fourth week row; the same cell is clicked on
             // both.
             const QModelIndex i = theirView->model()->index(4, 3);
             Q_UNUSED(d);
             QTest::mouseClick(theirView->viewport(), Qt::LeftButton, {}, theirView->visualRect(i).center());
         },
         [&] {
             const QModelIndex i = ours.Model()->index(4, 3);
             QTest::mouseClick(ours.View()->viewport(), Qt::LeftButton, {}, ours.View()->visualRect(i).center());
         }},
        {"first day Monday", [&] { theirs.setFirstDayOfWeek(Qt::Monday); },
         [&] { ours.SetFirstDayOfWeek(Qt::Monday); }},
        {"select today", [&] { theirs.setSelectedDate(today); }, [&] { ours.SetSelectedDate(today); }},
    };
    for (const Step& step : script) {
        // Theirs runs first, then ours; the checks below compare the state after both.
        step.theirsDo();
        step.oursDo();
        const QModelIndex theirCurrent = theirView->currentIndex();
        const QModelIndex ourCurrent = ours.View()->currentIndex();
        const QByteArray where = QByteArray("step: ") + step.name;
        QVERIFY2(ours.GetSelectedDate() == theirs.selectedDate(), where.constData());
        QVERIFY2(ours.GetYearShown() == theirs.yearShown(), where.constData());
        QVERIFY2(ours.GetMonthShown() == theirs.monthShown(), where.constData());
        QVERIFY2(ours.GetMinimumDate() == theirs.minimumDate(), where.constData());
        QVERIFY2(ours.GetMaximumDate() == theirs.maximumDate(), where.constData());
        QVERIFY2(ourSelections.size() == theirSelections.size(),
                 (where + " selections " + QByteArray::number(ourSelections.size()) + " vs " +
                  QByteArray::number(theirSelections.size()))
                     .constData());
        QVERIFY2(ourPages.size() == theirPages.size(), where.constData());
        // The current cells must sit at the same row and column, not only hold the same date.
        QVERIFY2(ourCurrent.row() == theirCurrent.row() && ourCurrent.column() == theirCurrent.column(),
                 (where + " current " + QByteArray::number(ourCurrent.row()) + "," +
                  QByteArray::number(ourCurrent.column()) + " vs " + QByteArray::number(theirCurrent.row()) + "," +
                  QByteArray::number(theirCurrent.column()))
                     .constData());
        // The month arrows' enabled states must agree as well.
        QVERIFY2(Button(ours, "qt_calendar_prevmonth")->isEnabled() ==
                     Button(theirs, "qt_calendar_prevmonth")->isEnabled(),
                 where.constData());
        QVERIFY2(Button(ours, "qt_calendar_nextmonth")->isEnabled() ==
                     Button(theirs, "qt_calendar_nextmonth")->isEnabled(),
                 where.constData());
    }
}

QTEST_MAIN(TestCalendarWidget)
#include "tst_calendar_widget.moc"
