// The width a view's delegate asks for to show one cell whole, for tests that check that a list
// shows its texts uncut.
#pragma once

#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QTreeView>

inline int CellWidth(const QTreeView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.rect = view.visualRect(index);
    return view.itemDelegateForIndex(index)->sizeHint(option, index).width();
}
