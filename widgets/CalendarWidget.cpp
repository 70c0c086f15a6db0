/*
 * Builds a month calendar from a navigation bar and a table view that draws a CCalendarModel, and
 * keeps the model, the view's selection and current cell, the bar's labels and arrow buttons, and
 * a CCalendarTextNavigator in step. Every change to the chosen date, the allowed range or the page
 * goes into the model first. The widget then reads back what the model kept and, only when
 * something changed, refreshes the selection, shows the matching page, tells the navigator and
 * emits SelectionChanged. Pages change here only through ShowMonth, which updates the bar, emits
 * the page signals and then sets the selection and button states. Days may carry marks of integer
 * kinds, drawn as corner triangles in paintCell, and a Show event schedules a check of whether the
 * cursor is over the widget.
 */
#include "widgets/CalendarWidget.h"

#include "app/ClientSetup.h"
#include "app/WallClock.h"
#include "app/gui/CommonUtilGui.h"
#include "widgets/CalendarDelegate.h"
#include "widgets/CalendarModel.h"
#include "widgets/CalendarTextNavigator.h"
#include "widgets/CalendarView.h"
#include "widgets/Logging.h"

#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPreviousIcon = QStringLiteral(":/images/public/Calendar/CalendarPre.png");
const QString kNextIcon = QStringLiteral(":/images/public/Calendar/CalendarNext.png");
// Width in pixels given to the header sections, whatever minimum the style would ask for.
constexpr int kColumnWidth = 25;
// Delay between a Show event and the check of whether the cursor lies over the widget; see
// event().
constexpr int kJudgePosDelay_ms = 100;

}  // namespace

// The order of steps matters. The model must exist before CreateNavigationBar, which reads its
// date and calls ShowMonth. ShowMonth in turn uses the view and m_selectionModel, so both are set
// up first. The navigator must exist before SetDateEditEnabled and SetSelectionMode, which hand it
// to SetNavigatorEnabled.
CCalendarWidget::CCalendarWidget(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setObjectName(QStringLiteral("CCalendarWidget"));
    setStyleSheet(QStringLiteral("QWidget#CCalendarWidget{background:none;border:none;}"));

    // The locale comes from the current language only when both the manager and a current language
    // are there; otherwise the widget keeps the locale it inherits. The month names, the first
    // weekday and the month label's width all follow it.
    if (CClientLanguageManager* languages = GetLanguageManager()) {
        if (ClientLanguageProperty* language = languages->GetCurrentLanguage())
            setLocale(language->GetLocale());
    }

    auto* boxLayout = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("pFrameBack"));
    frame->setStyleSheet(QStringLiteral("QFrame#pFrameBack{background:none;background-color:rgb(155,155,155);}"));
    auto* gridLayout = new QGridLayout(frame);

    m_model = new CCalendarModel(frame);
    // The week starts on the day the language's locale starts it on.
    m_model->SetFirstColumnDay(locale().firstDayOfWeek());
    // Saturday and Sunday get a red foreground through the per-weekday formats;
    // SetWeekdayTextFormat can replace either.
    QTextCharFormat weekend;
    weekend.setForeground(QBrush(Qt::red, Qt::SolidPattern));
    m_model->m_dayFormats.insert(Qt::Saturday, weekend);
    m_model->m_dayFormats.insert(Qt::Sunday, weekend);

    m_view = new CCalendarView(frame);
    m_view->setModel(m_model);
    m_model->SetView(m_view);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's minimum for the font in use may exceed 25 pixels; the columns are 25 whatever it is.
    m_view->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    m_view->horizontalHeader()->setDefaultSectionSize(kColumnWidth);  // a week column put back later too
    // Sizes sections 0 through 7, eight in all, to kColumnWidth directly, in addition to the
    // default size set above.
    for (int section = 0; section <= 7; ++section)
        m_view->horizontalHeader()->resizeSection(section, kColumnWidth);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_view->verticalHeader()->setSectionsClickable(false);
    // Kept from the view so that UpdateSelection and SetCurrentCell can work on the selection and
    // the current cell directly.
    m_selectionModel = m_view->selectionModel();

    CreateNavigationBar();
    m_view->setFrameStyle(QFrame::NoFrame);
    m_delegate = new CCalendarDelegate(this);
    m_view->setItemDelegate(m_delegate);

    // Runs before the connections below, so none of this initial setup reaches the slots they
    // connect.
    UpdateSelection();
    UpdateNavigationBar();
    setFocusPolicy(Qt::StrongFocus);
    // Keyboard focus given to the widget passes to the view, where the navigator's event filter is
    // installed.
    setFocusProxy(m_view);
    m_view->setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    connect(m_view, &CCalendarView::showDate, this, &CCalendarWidget::OnShowDate);
    // The three-argument overload lets the view choose whether the page follows the date, and
    // whether SelectionChanged fires even when the date stays the same.
    connect(m_view, &CCalendarView::changeDate, this, qOverload<QDate, bool, bool>(&CCalendarWidget::OnChangeDate));
    connect(m_view, &CCalendarView::clicked, this, &CCalendarWidget::clicked);
    connect(m_view, &CCalendarView::editingFinished, this, &CCalendarWidget::OnEditingFinished);
    connect(m_view, &CCalendarView::SignalSelectDate, this, &CCalendarWidget::OnSlotSelectDate);
    connect(m_prevMonth, &QToolButton::clicked, this, &CCalendarWidget::OnPrevMonthClicked);
    connect(m_nextMonth, &QToolButton::clicked, this, &CCalendarWidget::OnNextMonthClicked);
    connect(m_prevYear, &QToolButton::clicked, this, &CCalendarWidget::OnPrevYearClicked);
    connect(m_nextYear, &QToolButton::clicked, this, &CCalendarWidget::OnNextYearClicked);

    gridLayout->addWidget(m_view, 0, 0, 1, 1);
    gridLayout->setContentsMargins(4, 0, 4, 2);
    boxLayout->setSpacing(0);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_navBarBackground);
    boxLayout->addWidget(frame);

    m_navigator = new CCalendarTextNavigator(this);
    // Needs m_navigator, created just above, since enabling hands it this widget and connects its
    // signals.
    SetDateEditEnabled(true);

    SetVerticalHeaderFormat(NoVerticalHeader);
    SetHorizontalHeaderFormat(SingleLetterDayNames);

    setFixedSize(183, 200);
    setMask(CCommonUtil::GetTopRoundRectRegion(QRect(QPoint(0, 0), QSize(187, 200)), 2));

    // Set after the date edit, so the navigator ends up enabled only if both the date edit and
    // this mode allow it.
    SetSelectionMode(SingleSelection);
    SetShowOtherMonthDays(true);
}

CCalendarWidget::~CCalendarWidget() = default;

// Builds the bar with the month arrows around the month label, a 10-pixel spacer, and then the
// year arrows around the year label. The previous buttons share one icon and the next buttons
// share another, so only their place tells month from year. The method ends by setting the button
// states and showing the month of the model's date. This needs m_model and the view already made.
void CCalendarWidget::CreateNavigationBar()
{
    m_navBarBackground = new QWidget(this);
    m_navBarBackground->setObjectName(QStringLiteral("qt_calendar_navigationbar"));
    m_navBarBackground->setAutoFillBackground(true);
    m_navBarBackground->setFixedHeight(26);
    m_navBarBackground->setStyleSheet(QStringLiteral("border:none;background-color: rgb(96, 95, 93);"));

    // Each call makes a new button whose parent is the bar, so the bar owns it and deletes it.
    const auto makeButton = [this](const QString& icon) {
        auto* button = new QToolButton(m_navBarBackground);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        button->setIcon(QIcon(QPixmap(icon)));
        button->setIconSize(QSize(16, 16));
        return button;
    };
    m_prevMonth = makeButton(kPreviousIcon);
    m_nextMonth = makeButton(kNextIcon);
    m_prevYear = makeButton(kPreviousIcon);
    m_nextYear = makeButton(kNextIcon);

    QFont bold = font();
    bold.setBold(true);
    m_monthLabel = new QLabel(m_navBarBackground);
    m_monthLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    m_monthLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_monthLabel->setFont(bold);
    m_yearLabel = new QLabel(m_navBarBackground);
    m_yearLabel->setFixedWidth(30);
    m_yearLabel->setAlignment(Qt::AlignCenter);
    m_yearLabel->setFont(bold);

    auto* layout = new QHBoxLayout(m_navBarBackground);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_prevMonth);
    layout->addWidget(m_monthLabel);
    layout->addWidget(m_nextMonth);
    layout->addItem(new QSpacerItem(10, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addWidget(m_prevYear);
    layout->addWidget(m_yearLabel);
    layout->addWidget(m_nextYear);

    m_prevMonth->setObjectName(QStringLiteral("qt_calendar_prevmonth"));
    m_nextMonth->setObjectName(QStringLiteral("qt_calendar_nextmonth"));
    m_monthLabel->setObjectName(QStringLiteral("qt_calendar_m_monthlabel"));
    m_yearLabel->setObjectName(QStringLiteral("qt_calendar_m_yearlabel"));

    UpdateButtonStates();
    ShowMonth(m_model->m_date.year(), m_model->m_date.month());
}

void CCalendarWidget::UpdateNavigationBar()
{
    // The month's name takes the room of the language's longest one, so that the arrows beside it
    // stand in the same place on every page (they moved with the name's length, and a click on
    // the spot where an arrow stood hit the name a few pages on).
    const QFontMetrics metrics(m_monthLabel->font());
    // For example, if the widest long month name measures 70 pixels, the contents margins are 2 on
    // each side and margin() is 1, the label is fixed at 70 + 2 + 2 + 2 = 76 pixels.
    int widest_px = 0;
    for (int month = 1; month <= 12; ++month)
        widest_px =
            std::max(widest_px, metrics.horizontalAdvance(locale().standaloneMonthName(month, QLocale::LongFormat)));
    const QMargins margins = m_monthLabel->contentsMargins();
    m_monthLabel->setFixedWidth(widest_px + margins.left() + margins.right() + 2 * m_monthLabel->margin());
    // The standalone form is used because the label shows the month on its own, not inside a date.
    m_monthLabel->setText(locale().standaloneMonthName(m_model->m_shownMonth, QLocale::LongFormat));
    m_yearLabel->setText(QString::number(m_model->m_shownYear));
}

void CCalendarWidget::UpdateButtonStates()
{
    const int year = m_model->m_shownYear;
    const int month = m_model->m_shownMonth;
    const QDate min = m_model->m_minimumDate;
    const QDate max = m_model->m_maximumDate;
    // A step back is refused only while the minimum's month is shown, and a step forward only at
    // the maximum's month; the year buttons follow the month buttons. Example: with the minimum in
    // March and May of that year shown, "previous year" stays enabled, and UpdateCurrentPage
    // clamps its date, so it lands on March. An invalid bound has month() 0, which never matches a
    // shown month, so the buttons stay enabled.
    const bool atMinimum = year == min.year() && month == min.month();
    const bool atMaximum = year == max.year() && month == max.month();
    m_prevMonth->setEnabled(!atMinimum);
    m_prevYear->setEnabled(!atMinimum);
    m_nextMonth->setEnabled(!atMaximum);
    m_nextYear->setEnabled(!atMaximum);
}

void CCalendarWidget::ShowMonth(int year, int month)
{
    // A repeated request for the page already shown returns here, so nothing is emitted for it.
    if (m_model->m_shownYear == year && m_model->m_shownMonth == month)
        return;
    m_model->ShowMonth(year, month);
    UpdateNavigationBar();
    // A receiver may show another page in turn: that page is reported and set up by then, and this
    // one is not reported after it.
    const auto stillShown = [&] { return m_model->m_shownYear == year && m_model->m_shownMonth == month; };
    // The general page signal goes out first, with the tag "default"; the year-month signal
    // follows only if no receiver moved the page.
    emit CurrentPageChangedEx(QStringLiteral("default"));
    if (!stillShown())
        return;
    emit CurrentPageChanged(year, month);
    if (!stillShown())
        return;
    // The selection and the buttons are set last, for the page that is still shown.
    m_view->updateGeometry();
    UpdateSelection();
    UpdateButtonStates();
}

void CCalendarWidget::SetCurrentCell(const QDate& date)
{
    // A date off the page shown (a receiver of the page change showed another one) keeps the
    // current cell: the paging, the wheel and the keys go on from it.
    int row = -1;
    int column = -1;
    m_model->CellForDate(date, &row, &column);
    if (row == -1 || column == -1)
        return;
    // NoUpdate moves only the current cell and leaves the selection as it is.
    m_selectionModel->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
}

QDate CCalendarWidget::GetCurrentDate() const
{
    // The current index decides the date, not the selection; paging and the arrow buttons start
    // from here.
    const QModelIndex index = m_view->currentIndex();
    return m_model->DateForCell(index.row(), index.column());
}

void CCalendarWidget::UpdateCurrentPage(QDate date)
{
    // The date is clamped into the allowed range before its page is shown, so a step past either
    // bound lands on the bound. Each bound counts only if it is valid.
    if (!date.isValid())
        return;
    const QDate min = m_model->m_minimumDate;
    const QDate max = m_model->m_maximumDate;
    if (min.isValid() && min > date)
        date = min;
    if (max.isValid() && max < date)
        date = max;
    ShowMonth(date.year(), date.month());
    SetCurrentCell(date);
}

// The days of the range are found among the 42 cells of the page, so that a range of any width
// costs the same.
void CCalendarWidget::UpdateSelection()
{
    m_selectionModel->clearSelection();
    // Single selection marks only the model's date, and only if that date lies on the shown page.
    if (GetSelectionMode() == SingleSelection) {
        int row = -1;
        int column = -1;
        m_model->CellForDate(m_model->m_date, &row, &column);
        if (row != -1 && column != -1)
            m_selectionModel->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::Select);
        return;
    }
    const QDate begin = m_model->m_rangeBegin;
    const QDate end = m_model->m_rangeEnd;
    // If either end of the range is invalid, or the ends are reversed, nothing is selected.
    if (!begin.isValid() || !end.isValid() || begin > end)
        return;
    QItemSelection selection;
    QModelIndex last;
    // Walks the page's rows and columns, starting from the model's first row and column. For a
    // range from the 10th to the 12th of the shown month, three cells are selected, and the cell
    // for the 12th becomes current because it is the last one met.
    for (int row = m_model->m_firstRow; row < m_model->m_firstRow + CCalendarModel::kWeekRows; ++row) {
        for (int column = m_model->m_firstColumn; column < m_model->m_firstColumn + CCalendarModel::kDayColumns;
             ++column) {
            const QDate date = m_model->PageDateForCell(row, column);
            if (date < begin || date > end)
                continue;
            last = m_model->index(row, column);
            selection.select(last, last);
        }
    }
    // If no day of the range is on this page, the selection stays cleared and the current cell is
    // left alone.
    if (!last.isValid())
        return;
    m_selectionModel->select(selection, QItemSelectionModel::Select);
    m_selectionModel->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void CCalendarWidget::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    // The delegate draws the cell first, so the mark is drawn over it.
    m_delegate->paintCell(painter, rect, date);
    const int kind = GetDateMarkType(date);
    if (kind == -1)
        return;
    // The mark is a right triangle in the cell's bottom-right corner, with legs a third of the
    // shorter side; for a 25 by 28 cell the legs are 8 pixels.
    const int side = qMin(rect.width(), rect.height()) / 3;
    const QPoint corners[3] = {QPoint(rect.right(), rect.bottom()), QPoint(rect.right(), rect.bottom() - side),
                               QPoint(rect.right() - side, rect.bottom())};
    // save and restore keep the mark's no-pen brush from reaching later drawing done with the same
    // painter.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(GetDateMarkColor(kind), Qt::SolidPattern));
    painter->drawPolygon(corners, 3);
    painter->restore();
}

// --- selection ----------------------------------------------------------------------------------

QDate CCalendarWidget::GetSelectedDate() const
{
    return m_model->m_date;
}

int CCalendarWidget::GetYearShown() const
{
    return m_model->m_shownYear;
}

int CCalendarWidget::GetMonthShown() const
{
    return m_model->m_shownMonth;
}

void CCalendarWidget::GetDateRange(QDate& begin, QDate& end) const
{
    begin = m_model->m_rangeBegin;
    end = m_model->m_rangeEnd;
}

void CCalendarWidget::SetValidDateRange(const QDate& begin, const QDate& end)
{
    // Sets the selected range, not the minimum and maximum. The selected date moves to the range's
    // start and its page is shown, but no SelectionChanged is emitted. A pair equal to the current
    // range returns at once.
    if (!begin.isValid() || !end.isValid())
        return;
    if (begin == m_model->m_rangeBegin && end == m_model->m_rangeEnd)
        return;
    m_model->SetSelectRange(begin, end);
    m_model->SetDate(begin);
    UpdateSelection();
    ShowMonth(m_model->m_date.year(), m_model->m_date.month());
}

void CCalendarWidget::SetShowOtherMonthDays(bool show)
{
    if (m_model->GetShowOtherMonthDays() == show)
        return;
    m_model->SetShowOtherMonthDays(show);
    m_view->viewport()->update();
}

void CCalendarWidget::SetSelectedDate(QDate date)
{
    if (!date.isValid())
        return;
    // Returns early only when the model already holds the date and the current cell shows it.
    // Otherwise the selection and the page are redone, even for the same date, which brings the
    // current cell back to the selected day.
    if (m_model->m_date == date && date == GetCurrentDate())
        return;
    // Everything after this reads back the date the model kept, not the argument.
    m_model->SetDate(date);
    UpdateSelection();
    const QDate newDate = m_model->m_date;
    ShowMonth(newDate.year(), newDate.month());
    m_navigator->setDate(newDate);
    emit SelectionChanged();
}

void CCalendarWidget::OnChangeDate(QDate date)
{
    // Connected to the navigator's dateChanged. The page follows the date, and nothing is
    // refreshed or emitted unless the date moved.
    OnChangeDate(date, true, false);
}

void CCalendarWidget::OnChangeDate(QDate date, bool changeMonth, bool bChangeDate)
{
    if (!date.isValid())
        return;
    const QDate oldDate = m_model->m_date;
    m_model->SetDate(date);
    const QDate newDate = m_model->m_date;
    // With changeMonth false the page stays put, so a date in another month's cell is chosen
    // without turning the page.
    if (changeMonth)
        ShowMonth(newDate.year(), newDate.month());
    // bChangeDate forces the refresh and SelectionChanged even when the model kept the same date.
    if (oldDate != newDate || bChangeDate) {
        UpdateSelection();
        m_navigator->setDate(newDate);
        emit SelectionChanged();
    }
}

void CCalendarWidget::OnSlotSelectDate(QDate dtBegin, QDate dtEnd)
{
    // The range goes to the model and out through SignalSelectDate before the selection is rebuilt
    // from it. An invalid or reversed pair then selects nothing.
    m_model->SetSelectRange(dtBegin, dtEnd);
    emit SignalSelectDate(dtBegin, dtEnd);
    UpdateSelection();
}

void CCalendarWidget::OnEditingFinished()
{
    // Reports the model's selected date as activated.
    emit activated(m_model->m_date);
}

// --- range --------------------------------------------------------------------------------------

QDate CCalendarWidget::GetMinimumDate() const
{
    return m_model->m_minimumDate;
}

QDate CCalendarWidget::GetMaximumDate() const
{
    return m_model->m_maximumDate;
}

void CCalendarWidget::SetMinimumDate(const QDate& date)
{
    if (!date.isValid() || m_model->m_minimumDate == date)
        return;
    // The model may move the selected date into the new range. Only then are the selection, page
    // and navigator updated and SelectionChanged emitted. The button states are refreshed either
    // way, since the bound itself moved.
    const QDate oldDate = m_model->m_date;
    m_model->SetMinimumDate(date);
    UpdateButtonStates();
    const QDate newDate = m_model->m_date;
    if (oldDate != newDate) {
        UpdateSelection();
        ShowMonth(newDate.year(), newDate.month());
        m_navigator->setDate(newDate);
        emit SelectionChanged();
    }
}

void CCalendarWidget::SetMaximumDate(const QDate& date)
{
    if (!date.isValid() || m_model->m_maximumDate == date)
        return;
    // Same pattern as SetMinimumDate, for the upper bound.
    const QDate oldDate = m_model->m_date;
    m_model->SetMaximumDate(date);
    UpdateButtonStates();
    const QDate newDate = m_model->m_date;
    if (oldDate != newDate) {
        UpdateSelection();
        ShowMonth(newDate.year(), newDate.month());
        m_navigator->setDate(newDate);
        emit SelectionChanged();
    }
}

void CCalendarWidget::SetDateRange(QDate minDate, QDate maxDate)
{
    // A pair equal to the current bounds returns before validity is checked. If either bound is
    // invalid, both are left as they were.
    if (m_model->m_minimumDate == minDate && m_model->m_maximumDate == maxDate)
        return;
    if (!minDate.isValid() || !maxDate.isValid())
        return;
    const QDate oldDate = m_model->m_date;
    m_model->SetRange(minDate, maxDate);
    UpdateButtonStates();
    const QDate newDate = m_model->m_date;
    if (oldDate != newDate) {
        UpdateSelection();
        ShowMonth(newDate.year(), newDate.month());
        m_navigator->setDate(newDate);
        emit SelectionChanged();
    }
}

// --- paging -------------------------------------------------------------------------------------

void CCalendarWidget::SetCurrentPage(int iYear, int iMonth)
{
    // The 1st of the month checks the year and month together; an invalid pair does nothing.
    const QDate first(iYear, iMonth, 1);
    if (!first.isValid())
        return;
    // Keeps the current cell's day of the month where the target month has it. For example, going
    // from the 31st to a month of 30 days gives the 30th. With no valid current cell, day() gives
    // 0 and the 1st is used.
    int day = GetCurrentDate().day();
    if (day < 1)
        day = 1;
    day = qMin(day, first.daysInMonth());
    ShowMonth(iYear, iMonth);
    SetCurrentCell(QDate(iYear, iMonth, day));
}

// December wraps to January of the next year, and ShowPreviousMonth wraps January to December of
// the year before. Unlike the bar's buttons, these page helpers go through SetCurrentPage, which
// does not clamp to the minimum and maximum.
void CCalendarWidget::ShowNextMonth()
{
    int year = GetYearShown();
    int month = GetMonthShown();
    if (month == 12) {
        ++year;
        month = 1;
    } else {
        ++month;
    }
    SetCurrentPage(year, month);
}

void CCalendarWidget::ShowPreviousMonth()
{
    int year = GetYearShown();
    int month = GetMonthShown();
    if (month == 1) {
        --year;
        month = 12;
    } else {
        --month;
    }
    SetCurrentPage(year, month);
}

void CCalendarWidget::ShowNextYear()
{
    SetCurrentPage(GetYearShown() + 1, GetMonthShown());
}

void CCalendarWidget::ShowPreviousYear()
{
    SetCurrentPage(GetYearShown() - 1, GetMonthShown());
}

void CCalendarWidget::ShowSelectedDate()
{
    const QDate date = GetSelectedDate();
    SetCurrentPage(date.year(), date.month());
}

void CCalendarWidget::ShowToDay()
{
    // Today comes from the application's wall clock. Only its page is shown; the selected date
    // stays as it is.
    const QDate today = WallNow().date();
    SetCurrentPage(today.year(), today.month());
}

void CCalendarWidget::OnShowDate(QDate date)
{
    UpdateCurrentPage(date);
}

void CCalendarWidget::OnPrevMonthClicked()
{
    // Steps from the current cell's date, not from the page, so the day carries over. addMonths
    // gives the last day when the target month is shorter, and UpdateCurrentPage then clamps the
    // result to the range.
    UpdateCurrentPage(GetCurrentDate().addMonths(-1));
}

void CCalendarWidget::OnNextMonthClicked()
{
    UpdateCurrentPage(GetCurrentDate().addMonths(1));
}

void CCalendarWidget::OnPrevYearClicked()
{
    UpdateCurrentPage(GetCurrentDate().addYears(-1));
}

void CCalendarWidget::OnNextYearClicked()
{
    UpdateCurrentPage(GetCurrentDate().addYears(1));
}

// --- settings -----------------------------------------------------------------------------------

Qt::DayOfWeek CCalendarWidget::GetFirstDayOfWeek() const
{
    return m_model->GetFirstColumnDay();
}

void CCalendarWidget::SetFirstDayOfWeek(Qt::DayOfWeek dayOfWeek)
{
    if (m_model->GetFirstColumnDay() == dayOfWeek)
        return;
    m_model->SetFirstColumnDay(dayOfWeek);
    // Dates move to other cells when the first column changes, so the selection is rebuilt.
    UpdateSelection();
}

bool CCalendarWidget::IsGridVisible() const
{
    return m_view->showGrid();
}

void CCalendarWidget::SetGridVisible(bool bShow)
{
    m_view->setShowGrid(bShow);
    UpdateView();
}

CCalendarWidget::SelectionMode CCalendarWidget::GetSelectionMode() const
{
    return SelectionMode(m_view->selectionMode());
}

void CCalendarWidget::SetSelectionMode(SelectionMode mode)
{
    m_view->setSelectionMode(QAbstractItemView::SelectionMode(mode));
    SetNavigatorEnabled(m_dateEditEnabled && mode != NoSelection);
    UpdateSelection();
}

CCalendarWidget::HorizontalHeaderFormat CCalendarWidget::GetHorizontalHeaderFormat() const
{
    return HorizontalHeaderFormat(m_model->m_horizontalHeaderFormat);
}

void CCalendarWidget::SetHorizontalHeaderFormat(HorizontalHeaderFormat format)
{
    if (m_model->m_horizontalHeaderFormat == format)
        return;
    m_model->SetHorizontalHeaderFormat(format);
    UpdateView();
}

CCalendarWidget::VerticalHeaderFormat CCalendarWidget::GetVerticalHeaderFormat() const
{
    // Only two formats are told apart here: week numbers shown, or no header.
    return m_model->GetWeekNumbersShown() ? ISOWeekNumbers : NoVerticalHeader;
}

void CCalendarWidget::SetVerticalHeaderFormat(VerticalHeaderFormat format)
{
    // Any format other than ISOWeekNumbers hides the week numbers.
    const bool show = format == ISOWeekNumbers;
    if (m_model->GetWeekNumbersShown() == show)
        return;
    m_model->SetWeekNumbersShown(show);
    UpdateView();
}

void CCalendarWidget::SetNavigationBarVisible(bool bVisible)
{
    m_navBarVisible = bVisible;
    m_navBarBackground->setVisible(bVisible);
    // updateGeometry asks the enclosing layout to take the bar's new visibility into account.
    updateGeometry();
}

void CCalendarWidget::UpdateView()
{
    m_view->viewport()->update();
    m_view->updateGeometry();
}

void CCalendarWidget::SetDateEditEnabled(bool enable)
{
    if (m_dateEditEnabled == enable)
        return;
    m_dateEditEnabled = enable;
    // The navigator runs only while the date edit is on and some selection mode is allowed;
    // SetSelectionMode applies the same rule.
    SetNavigatorEnabled(enable && GetSelectionMode() != NoSelection);
}

void CCalendarWidget::SetNavigatorEnabled(bool enable)
{
    // Whether the navigator has a widget is its on/off state. The early return keeps the
    // connections and the event filter from being added twice.
    const bool enabled = m_navigator->widget() != nullptr;
    if (enable == enabled)
        return;
    if (enable) {
        m_navigator->setWidget(this);
        connect(m_navigator, &CCalendarTextNavigator::dateChanged, this,
                qOverload<QDate>(&CCalendarWidget::OnChangeDate));
        connect(m_navigator, &CCalendarTextNavigator::editingFinished, this, &CCalendarWidget::OnEditingFinished);
        // The navigator filters the view's events for as long as it is enabled.
        m_view->installEventFilter(m_navigator);
    } else {
        m_navigator->setWidget(nullptr);
        disconnect(m_navigator, &CCalendarTextNavigator::dateChanged, this,
                   qOverload<QDate>(&CCalendarWidget::OnChangeDate));
        disconnect(m_navigator, &CCalendarTextNavigator::editingFinished, this, &CCalendarWidget::OnEditingFinished);
        m_view->removeEventFilter(m_navigator);
    }
}

int CCalendarWidget::GetDateEditAcceptDelay() const
{
    return m_navigator->dateEditAcceptDelay();
}

void CCalendarWidget::SetDateEditAcceptDelay(int delay_ms)
{
    m_navigator->setDateEditAcceptDelay(delay_ms);
}

// --- marks --------------------------------------------------------------------------------------

void CCalendarWidget::SetDateMark(const QDate& date, int kind)
{
    // Appends without checking, so a date marked twice is stored twice and UnmarkDate must run
    // twice to clear it. A date marked under two kinds is drawn with whichever kind
    // GetDateMarkType finds first.
    m_dateMarks[kind].append(date);
    updateCell(date);
}

void CCalendarWidget::RemoveDateMark(int kind)
{
    m_dateMarks.remove(kind);
    // Drops every date of this kind and repaints the whole viewport, since those dates may be
    // anywhere on the page.
    m_view->viewport()->update();
}

void CCalendarWidget::UnmarkDate(const QDate& date)
{
    for (auto it = m_dateMarks.begin(); it != m_dateMarks.end(); ++it) {
        // Stops at the first kind that holds the date and removes one copy of it there; other
        // copies and other kinds stay.
        if (it->removeOne(date))
            break;
    }
    updateCell(date);
}

int CCalendarWidget::GetDateMarkType(const QDate& date) const
{
    for (auto it = m_dateMarks.constBegin(); it != m_dateMarks.constEnd(); ++it) {
        if (it->contains(date))
            return it.key();
    }
    // A result of -1 means the date is unmarked; HasDateMark and paintCell test for it.
    return -1;
}

bool CCalendarWidget::HasDateMark(const QDate& date) const
{
    return GetDateMarkType(date) != -1;
}

QColor CCalendarWidget::GetDateMarkColor(int kind) const
{
    // Kinds 0 through 3 share one color; any other kind gets an invalid QColor.
    if (kind >= 0 && kind <= 3)
        return QColor(250, 90, 55, 255);
    return QColor();
}

void CCalendarWidget::updateCell(const QDate& date)
{
    if (!date.isValid()) {
        qCWarning(lcWidgets, "CCalendarWidget::updateCell: Invalid date");
        return;
    }
    // Hidden widgets skip the repaint.
    if (!isVisible())
        return;
    int row = -1;
    int column = -1;
    m_model->CellForDate(date, &row, &column);
    // A date that is not on the shown page has no cell, so nothing is repainted.
    if (row == -1 || column == -1)
        return;
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid())
        return;
    // Only that cell's rectangle is repainted.
    m_view->viewport()->update(m_view->visualRect(index));
}

void CCalendarWidget::UpdateCells()
{
    if (isVisible())
        m_view->viewport()->update();
}

// --- text formats -------------------------------------------------------------------------------

QTextCharFormat CCalendarWidget::GetHeaderTextFormat() const
{
    return m_model->m_headerFormat;
}

void CCalendarWidget::SetHeaderTextFormat(const QTextCharFormat& format)
{
    m_model->m_headerFormat = format;
    UpdateView();
}

QTextCharFormat CCalendarWidget::GetWeekdayTextFormat(Qt::DayOfWeek dayOfWeek) const
{
    return m_model->m_dayFormats.value(dayOfWeek);
}

void CCalendarWidget::SetWeekdayTextFormat(Qt::DayOfWeek dayOfWeek, const QTextCharFormat& format)
{
    m_model->m_dayFormats[dayOfWeek] = format;
    UpdateView();
}

QMap<QDate, QTextCharFormat> CCalendarWidget::GetDateTextFormat() const
{
    return m_model->m_dateFormats;
}

QTextCharFormat CCalendarWidget::GetDateTextFormat(const QDate& date) const
{
    return m_model->m_dateFormats.value(date);
}

void CCalendarWidget::SetDateTextFormat(const QDate& date, const QTextCharFormat& format)
{
    // A null date clears the formats of every date, and the format argument is then unused.
    if (date.isNull())
        m_model->m_dateFormats.clear();
    else
        m_model->m_dateFormats[date] = format;
    UpdateView();
}

// --- position check -----------------------------------------------------------------------------

bool CCalendarWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        // Leave is reported as LeaveCalendar.
        emit LeaveCalendar();
        break;
    case QEvent::Show:
        // When the widget appears with the cursor outside it, no Leave event follows. A delayed
        // check after each show reports that case through the same signal.
        QTimer::singleShot(kJudgePosDelay_ms, this, &CCalendarWidget::OnCallJudgePos);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CCalendarWidget::OnCallJudgePos()
{
    // The cursor's global position is mapped into this widget, and any point outside rect() counts
    // as having left.
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (!rect().contains(pos))
        emit LeaveCalendar();
}
