#include "widgets/CFlatTableView.h"

#include "widgets/CHeaderView.h"
#include "widgets/CItemDelegates.h"

#include <QHeaderView>
#include <QHoverEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// The kit's table delegate, drawing every cell of the hovered row hovered (a table view itself
// marks the hovered cell only).
class RowHoverDelegate : public CTableDelegate {
public:
    explicit RowHoverDelegate(CFlatTableView* view) : CTableDelegate(view, view), m_list(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() != m_list->HoverRow() || (option.state & QStyle::State_MouseOver)) {
            CTableDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem hovered(option);
        hovered.state |= QStyle::State_MouseOver;
        CTableDelegate::paint(painter, hovered, index);
    }

private:
    CFlatTableView* m_list;
};
}  // namespace

CFlatTableView::CFlatTableView(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new CHeaderView(Qt::Horizontal, this));
    setItemDelegate(new RowHoverDelegate(this));
    // As the kit's tree-based list: one row selected and current at a time, whole rows, no grid,
    // no row header, no wrapped texts, the Tab key leaves the list.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(CTableDelegate::kRowHeight);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
}

CFlatTableView::~CFlatTableView() = default;

int CFlatTableView::RowCount() const
{
    return model() ? model()->rowCount(QModelIndex()) : 0;
}

void CFlatTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The range follows the row count only at the next layout; rows appended just now would
    // otherwise lie beyond it (and the list stop short of them). Bounded work: the rows a
    // viewport holds.
    updateGeometries();
    QTableView::scrollTo(index, hint);
}

void CFlatTableView::KeepTopRowWhole()
{
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem)
        return;
    QHeaderView* rows = verticalHeader();
    const int top = verticalScrollBar()->value();
    const int offset = top < rows->count() ? rows->sectionPosition(top) : 0;
    if (rows->offset() != offset) {
        rows->setOffset(offset);
        viewport()->update();
    }
}

void CFlatTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        KeepTopRowWhole();
}

void CFlatTableView::updateGeometries()
{
    QTableView::updateGeometries();
    KeepTopRowWhole();
}

QModelIndex CFlatTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0 || !current.isValid())
        return QTableView::moveCursor(action, modifiers);
    const auto at = [&](int row) {
        return model()->index(std::clamp(row, 0, rows - 1), current.column(), rootIndex());
    };
    switch (action) {
    case MoveHome:
        return at(0);
    case MoveEnd:
        return at(rows - 1);
    case MovePageUp:
    case MovePageDown: {
        // The row a viewport's height above or below the current one, else the first or the last.
        const int height = viewport()->height();
        const int y = rowViewportPosition(current.row()) + (action == MovePageUp ? -height : height);
        const int row = verticalHeader()->logicalIndexAt(y);
        return at(row >= 0 ? row : (action == MovePageUp ? 0 : rows - 1));
    }
    case MoveLeft:
    case MoveRight: {
        // Rows are selected whole: the arrows scroll the list sideways.
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

bool CFlatTableView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_hoverRow = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row();
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hoverRow = -1;
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void CFlatTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_drawRowLine || !model())
        return;
    // The line under each row that the kit's tree-based list draws.
    const int first = rowAt(event->rect().top());
    if (first < 0)
        return;
    int last = rowAt(event->rect().bottom());
    if (last < 0)
        last = model()->rowCount() - 1;
    QPainter painter(viewport());
    painter.setPen(QColor(229, 229, 229, 255));
    const int right = viewport()->width() - 1;
    for (int row = first; row <= last; ++row) {
        const int bottom = rowViewportPosition(row) + rowHeight(row) - 1;
        painter.drawLine(2, bottom, right, bottom);
    }
}
