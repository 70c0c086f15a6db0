#include "widgets/ColumnWidths.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace ColumnWidths {

int Needed(QTreeView& view, int column, const QStringList& cellTexts)
{
    // The style sheet's faces and margins apply once the widgets are polished.
    view.ensurePolished();
    QHeaderView* header = view.header();
    header->ensurePolished();
    int needed = header->isSectionHidden(column) ? 0 : header->sectionSizeHint(column);
    // A cell's text is drawn inside the focus frame's margin plus one pixel on either side.
    const int cellMargin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // Laid out at fractional advances: a text needs its width rounded up.
    const QFontMetricsF cellFont(view.font());
    for (const QString& text : cellTexts)
        needed = std::max(needed, int(std::ceil(cellFont.horizontalAdvance(text))) + 2 * cellMargin);
    return needed;
}

void SetWidened(QTreeView& view, const QList<int>& given_px, const QList<QStringList>& cellTexts)
{
    for (int column = 0; column < given_px.size(); ++column) {
        const QStringList texts = column < cellTexts.size() ? cellTexts[column] : QStringList();
        view.setColumnWidth(column, std::max(given_px[column], Needed(view, column, texts)));
    }
}

}  // namespace ColumnWidths
