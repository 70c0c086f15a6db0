// The width a view's delegate asks for to show one cell whole, for tests that check that a list
// shows its texts uncut.
#pragma once

#include <QAbstractItemDelegate>
#include <QString>
#include <QStyleOptionViewItem>
#include <QAbstractItemView>

inline int CellWidth(const QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.rect = view.visualRect(index);
    return view.itemDelegateForIndex(index)->sizeHint(option, index).width();
}

// The first cell of `column` the view cuts, said as "TEXT": NEEDED of WIDTH; empty when every
// cell of the column shows whole. `View`: a tree or a table view.
template <typename View>
QString FirstCutCell(const View& view, int column)
{
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const int needed = CellWidth(view, index);
        if (needed > view.columnWidth(column))
            return QStringLiteral("\"%1\": %2 of %3")
                .arg(index.data().toString())
                .arg(needed)
                .arg(view.columnWidth(column));
    }
    return QString();
}
