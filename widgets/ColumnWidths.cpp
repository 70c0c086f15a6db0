#include "widgets/ColumnWidths.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace ColumnWidths {

namespace {
QHeaderView* ColumnHeader(QAbstractItemView& view)
{
    if (auto* tree = qobject_cast<QTreeView*>(&view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&view))
        return table->horizontalHeader();
    return nullptr;
}
}  // namespace

int Needed(QAbstractItemView& view, int column, const QStringList& cellTexts)
{
    // The style sheet's faces and margins apply once the widgets are polished.
    view.ensurePolished();
    QHeaderView* header = ColumnHeader(view);
    int needed = 0;
    if (header) {
        header->ensurePolished();
        needed = header->isSectionHidden(column) ? 0 : header->sectionSizeHint(column);
    }
    // A cell's text is drawn inside the focus frame's margin plus one pixel on either side.
    const int cellMargin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // Laid out at fractional advances: a text needs its width rounded up.
    const QFontMetricsF cellFont(view.font());
    for (const QString& text : cellTexts)
        needed = std::max(needed, int(std::ceil(cellFont.horizontalAdvance(text))) + 2 * cellMargin);
    return needed;
}

void SetWidened(QAbstractItemView& view, const QList<int>& given_px, const QList<QStringList>& cellTexts)
{
    QHeaderView* header = ColumnHeader(view);
    if (!header)
        return;
    for (int column = 0; column < given_px.size(); ++column) {
        const QStringList texts = column < cellTexts.size() ? cellTexts[column] : QStringList();
        header->resizeSection(column, std::max(given_px[column], Needed(view, column, texts)));
    }
}

}  // namespace ColumnWidths
