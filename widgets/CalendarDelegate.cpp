/*
 * Paints the calendar's month grid with the program's images. Day cells are handed to the calendar
 * widget's paintCell, and their option is stored first so that the delegate's own paintCell can
 * repaint the day with the same state. Day-name cells in row 0 get strip images chosen by column.
 * Base QItemDelegate painting calls drawDecoration before drawDisplay, so each day gets its grey
 * fill, its normal or hover image and then its text, and a selected day shows the focus image
 * behind the text. Images are loaded once and kept in m_images.
 */
#include "widgets/CalendarDelegate.h"

#include "widgets/CalendarModel.h"
#include "widgets/CalendarWidget.h"

#include <QPainter>
#include <QPixmap>

namespace {

const QString kWeekLeft = QStringLiteral(":/images/public/Calendar/WeekLeft.png");
const QString kWeekRight = QStringLiteral(":/images/public/Calendar/WeekRight.png");
const QString kWeekMiddle = QStringLiteral(":/images/public/Calendar/WeekMiddle.png");
const QString kCellNormal = QStringLiteral(":/images/public/Calendar/CalendarNormal.png");
const QString kCellHover = QStringLiteral(":/images/public/Calendar/CalendarHover.png");
const QString kCellFocus = QStringLiteral(":/images/public/Calendar/CalendarFocus.png");
const QColor kCellFill(155, 155, 155, 255);
constexpr int kAlignCentre = 132;  // Qt::AlignCenter

}  // namespace

CCalendarDelegate::CCalendarDelegate(CCalendarWidget* widget) : QItemDelegate(widget), m_calendarWidget(widget) {}

CCalendarDelegate::~CCalendarDelegate() = default;

void CCalendarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CCalendarModel* model = m_calendarWidget->Model();
    const QDate date = model->DateForCell(index.row(), index.column());
    // A cell that maps to a date; any other cell falls through to the strip or the base paint.
    if (date.isValid()) {
        // Stored before the widget is called, because the delegate's paintCell reads it from
        // there.
        m_storedOption = option;
        m_calendarWidget->paintCell(painter, option.rect, date);
        return;
    }
    if (index.row() == 0) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // By column number, whatever the week-number column.
        const QString& image = index.column() == 0 ? kWeekLeft : index.column() == 6 ? kWeekRight : kWeekMiddle;
        painter->drawPixmap(option.rect, Image(image));
        painter->drawText(option.rect, kAlignCentre, text);
        return;
    }
    QItemDelegate::paint(painter, option, index);
}

const QPixmap& CCalendarDelegate::Image(const QString& path) const
{
    auto it = m_images.constFind(path);
    // The first request loads the file; later requests return the stored pixmap.
    if (it == m_images.constEnd())
        it = m_images.insert(path, QPixmap(path));
    return *it;
}

void CCalendarDelegate::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    const CCalendarModel* model = m_calendarWidget->Model();
    // The stored option keeps the state of the cell painted last, such as selection or hover,
    // while the rectangle is replaced by the one passed in.
    QStyleOptionViewItem option = m_storedOption;
    option.rect = rect;
    int row = -1;
    int column = -1;
    // The date is mapped back to its cell so that the base paint reads that cell's text and data.
    model->CellForDate(date, &row, &column);
    QItemDelegate::paint(painter, option, model->index(row, column));
}

void CCalendarDelegate::drawDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QRect&,
                                       const QPixmap&) const
{
    // The pixmap and rectangle passed in are ignored: the whole cell is filled and covered, even
    // when the cell has no decoration.
    painter->fillRect(option.rect, kCellFill);
    painter->drawPixmap(option.rect, Image(kCellNormal));
    if (option.state & QStyle::State_MouseOver)
        painter->drawPixmap(option.rect, Image(kCellHover));
}

void CCalendarDelegate::drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                                    const QString& text) const
{
    if (option.state & QStyle::State_Selected) {
        // The focus image is drawn first, and the text is centred over it.
        painter->drawPixmap(rect, Image(kCellFocus));
        painter->drawText(rect, kAlignCentre, text);
        return;
    }
    QItemDelegate::drawDisplay(painter, option, rect, text);
}
