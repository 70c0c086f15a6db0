// Column widths of the kit's lists measured on the texts they show. A list's widths were chosen
// in pixels for another face: where one of our texts would not fit such a width, the column takes
// what the text needs.
#pragma once

#include <QList>
#include <QStringList>

class QAbstractItemView;

namespace ColumnWidths {

// What column `column` of `view` (a tree or a table: its column header) needs to show its header text and each of
// `cellTexts` whole, in the view's own faces and style (the header's margins and border, the cells' text margins).
int Needed(QAbstractItemView& view, int column, const QStringList& cellTexts = {});

// Sets the width of each column k of `view` below the size of `given_px`: `given_px[k]`, widened
// where its header text or one of `cellTexts[k]` (when given) would not fit it.
void SetWidened(QAbstractItemView& view, const QList<int>& given_px, const QList<QStringList>& cellTexts = {});

}  // namespace ColumnWidths
