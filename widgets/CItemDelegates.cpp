/*
 * Item delegates for the program's tables and trees. CTableDelegate fixes every row's height,
 * draws icon-only cells, paints a tree's left margin and expand arrow for column 0, and chooses
 * the editor from model roles: a combo box for kChoices, a date-time or date editor for kDateTime
 * or kDate, and the base editor otherwise. setEditorData and setModelData follow the same order,
 * so each editor is read and written in the role it came from. CTreeViewDelegate draws top-level
 * rows as group bars with an arrow at the right, keeping their text clear of it, and child rows
 * with a selection image.
 */
#include "widgets/CItemDelegates.h"

#include "widgets/CDateEdit.h"
#include "widgets/ItemRoles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

#include <algorithm>

namespace {
// Shared through QPixmapCache under the resource path, so each image is read from file only when
// the cache lacks it.
QPixmap Image(const QString& path)
{
    QPixmap pm;
    if (!QPixmapCache::find(path, &pm)) {
        pm.load(path);
        QPixmapCache::insert(path, pm);
    }
    return pm;
}

// Falls back to the application style when there is no widget.
QStyle* StyleOf(const QWidget* w)
{
    return w ? w->style() : QApplication::style();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CTableDelegate

CTableDelegate::CTableDelegate(QWidget* view, QObject* parent) : QStyledItemDelegate(parent), m_view(view) {}

CTableDelegate::~CTableDelegate() = default;

// Every valid hint becomes kRowHeight tall, whatever the contents; an invalid hint is passed on
// unchanged.
QSize CTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (size.isValid())
        size.setHeight(kRowHeight);
    return size;
}

void CTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A cell with kIconCell shows no text: only the item panel, plus the icon when the role is
    // true.
    const QVariant iconCell = index.data(ItemRoles::kIconCell);
    if (iconCell.isValid()) {
        QStyleOptionViewItem opt(option);
        // The offset moves the cell's rectangle 4 pixels right and 2 down before anything is
        // drawn.
        if (index.data(ItemRoles::kIconOffset).toBool())
            opt.rect.adjust(4, 2, 0, 0);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull()) {
            opt.icon = icon;
            QIcon::Mode mode = QIcon::Normal;
            // A disabled cell gets the disabled mode even when it is selected.
            if (!(option.state & QStyle::State_Enabled))
                mode = QIcon::Disabled;
            else if (option.state & QStyle::State_Selected)
                mode = QIcon::Selected;
            const QIcon::State state = (option.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
            // Takes the icon's real size within the option's decoration size, so it is not scaled
            // up.
            opt.decorationSize = icon.actualSize(option.decorationSize, mode, state);
        }
        QStyle* style = StyleOf(m_view);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, m_view);
        if (iconCell.toBool() && !opt.icon.isNull())
            style->drawItemPixmap(painter, opt.rect, Qt::AlignLeft | Qt::AlignVCenter,
                                  opt.icon.pixmap(opt.decorationSize, QIcon::Normal, QIcon::Off));
        return;
    }

    const QRect& r = option.rect;
    // In a tree, column 0 starts after the indentation. That strip left of the cell gets the
    // selection image or the hover colour only when the cell is enabled, and it always gets an
    // arrow.
    if (index.column() == 0 && r.isValid() && r.x() != 0 && option.showDecorationSelected) {
        const QRect margin(0, r.y(), r.x(), r.height());
        if (option.state & QStyle::State_Enabled) {
            if (option.state & QStyle::State_Selected)
                painter->drawPixmap(margin, Image(QStringLiteral(":/images/public/TreeView/ViewMidItem.png")));
            else if (option.state & QStyle::State_MouseOver)
                painter->fillRect(margin, QColor(251, 251, 194));
        }
        // The arrow box ends 3 pixels inside the cell: with the cell at x = 20, the margin's right
        // is 19, so the box spans x 7 to 22.
        const QRect arrowBox(margin.right() - 12, margin.y(), 16, r.height());
        if (arrowBox.isValid()) {
            const QPixmap arrow =
                Image((option.state & QStyle::State_Open) ? QStringLiteral(":/images/button/down-arrow.png")
                                                          : QStringLiteral(":/images/button/config_right-arrow.png"));
            if (!arrow.isNull())
                painter->drawPixmap(arrowBox, arrow);
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* CTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const QVariant choicesData = index.data(ItemRoles::kChoices);
    if (choicesData.isValid()) {
        auto* box = new QComboBox(parent);
        QStringList choices = choicesData.toStringList();
        const QString text = index.data(Qt::DisplayRole).toString();
        box->addItems(choices);
        const int found = box->findText(text, Qt::MatchCaseSensitive);
        // Text missing from the choices is added to the box and written back to the model's
        // kChoices, so later edits list it too, and it is selected.
        if (found < 0) {
            // The cell's own text is always offered, and stays among its choices.
            box->addItem(text);
            choices.append(text);
            if (auto* model = const_cast<QAbstractItemModel*>(index.model()))
                model->setData(index, choices, ItemRoles::kChoices);
            box->setCurrentIndex(box->count() - 1);
        } else {
            box->setCurrentIndex(found);
        }
        // Sized to the cell so that the combo box covers it exactly.
        box->setFixedSize(option.rect.size());
        return box;
    }
    // kDateTime and kDate are checked only after kChoices, and the base editor is used only when
    // none of them is set.
    if (QWidget* dateEditor = CreateDateEditor(parent, index))
        return dateEditor;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (index.data(ItemRoles::kChoices).isValid()) {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchCaseSensitive));
        return;
    }
    if (SetDateEditorData(editor, index))
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void CTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.data(ItemRoles::kChoices).isValid()) {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The chosen position goes in before the text, so the model holds both the index and
            // the display value.
            model->setData(index, box->currentIndex(), ItemRoles::kChosenIndex);
            model->setData(index, box->currentText(), Qt::EditRole);
        }
        return;
    }
    if (SetDateModelData(editor, model, index))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

QWidget* CTableDelegate::CreateDateEditor(QWidget* parent, const QModelIndex& index) const
{
    const QVariant dateTime = index.data(ItemRoles::kDateTime);
    if (dateTime.isValid()) {
        // kDateTime takes precedence over kDate when a cell carries both.
        auto* editor = new CDateTimeEdit(parent);
        editor->setDate(dateTime.toDateTime().date());
        return editor;
    }
    const QVariant date = index.data(ItemRoles::kDate);
    if (date.isValid()) {
        auto* editor = new CDateEdit(parent);
        editor->setDate(date.toDate());
        return editor;
    }
    return nullptr;
}

bool CTableDelegate::SetDateEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(editor);
    const QVariant dateTime = index.data(ItemRoles::kDateTime);
    if (dateTime.isValid()) {
        if (edit) {
            // The cell's date and time as they read, in the editor's own kind of value.
            QDateTime shown = edit->dateTime();
            shown.setDate(dateTime.toDateTime().date());
            shown.setTime(dateTime.toDateTime().time());
            edit->setDateTime(shown);
        }
        // True whenever the role is set, even when the editor is not a QDateTimeEdit, so the base
        // class never overwrites a date cell.
        return true;
    }
    const QVariant date = index.data(ItemRoles::kDate);
    if (date.isValid()) {
        if (edit)
            edit->setDate(date.toDate());
        return true;
    }
    return false;
}

bool CTableDelegate::SetDateModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(editor);
    const QString format = QStringLiteral("yyyy-MM-dd");
    if (index.data(ItemRoles::kDateTime).isValid()) {
        if (edit) {
            // What the editor reads, in the cell's own kind of value.
            QDateTime shown = index.data(ItemRoles::kDateTime).toDateTime();
            shown.setDate(edit->date());
            shown.setTime(edit->time());
            model->setData(index, shown, ItemRoles::kDateTime);
            // The cell's shown text is the date alone, as a four-digit year, two-digit month and
            // two-digit day, even for a date-time cell.
            model->setData(index, edit->date().toString(format), Qt::EditRole);
        }
        return true;
    }
    if (index.data(ItemRoles::kDate).isValid()) {
        if (edit) {
            model->setData(index, edit->date(), ItemRoles::kDate);
            model->setData(index, edit->date().toString(format), Qt::EditRole);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// CTreeViewDelegate

CTreeViewDelegate::CTreeViewDelegate(QWidget* view, QObject* parent) : CTableDelegate(view, parent) {}

CTreeViewDelegate::~CTreeViewDelegate() = default;

QPoint CTreeViewDelegate::ArrowPoint(const QRect& cell, const QSize& arrow)
{
    // The arrow's x counts from the cell's width, not its x; a 200-wide cell and a 16-wide arrow
    // give x = 184. The y centres it: a cell at y 52 and 26 high with a 10-high arrow gives y =
    // 60.
    return {cell.width() - arrow.width(), cell.y() + (cell.height() - arrow.height()) / 2};
}

QString CTreeViewDelegate::GroupRowText(const QString& text, const QFontMetrics& metrics, const QRect& textRect,
                                        int arrowX, int margin)
{
    // Width left between the text's left margin and whichever comes first, the arrow or the text's
    // right margin. Text left 20, right 199, margin 3 and arrow at 184 give min(184, 197) - 23 =
    // 161; wider text is cut at the right, and negative room becomes 0.
    const int room = std::min(arrowX, textRect.right() + 1 - margin) - (textRect.left() + margin);
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, room));
}

void CTreeViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Child rows draw the selection image under the base paint; top-level rows are drawn below as
    // group bars.
    if (index.parent().isValid()) {
        if (option.state & QStyle::State_Selected)
            painter->drawPixmap(option.rect, Image(QStringLiteral(":/images/public/TreeView/TreeSelect.png")));
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->drawPixmap(option.rect, Image(QStringLiteral(":/images/public/TreeView/TreeNormal.png")));
    const QPixmap arrow =
        Image((option.state & QStyle::State_Open) ? QStringLiteral(":/images/public/TreeView/TreeArrowDown.png")
                                                  : QStringLiteral(":/images/public/TreeView/TreeArrowUp.png"));
    const QPoint at = ArrowPoint(option.rect, arrow.size());
    // The hover image goes under the arrow, so the arrow stays visible on top of it.
    if (option.state & QStyle::State_MouseOver)
        painter->drawPixmap(at, Image(QStringLiteral(":/images/public/TreeView/TreeArrowHover.png")));
    painter->drawPixmap(at, arrow);

    // The cell as the base paints it, with the text kept clear of the arrow.
    QStyleOptionViewItem opt(option);
    // initStyleOption fills in the text and font, so the text rectangle and the eliding use what
    // the style would draw.
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget ? option.widget : m_view;
    QStyle* style = StyleOf(widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    opt.text = GroupRowText(opt.text, QFontMetrics(opt.font), textRect, at.x(), margin);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}
