/*
 * Draws a tri-state check box in header section 0 and keeps it in step with the check states of
 * the model's top-level rows. The box state is read from and written to the model's header data
 * for section 0, so painting, clicks and model changes all go through the model. Paint records
 * where the box lands in m_boxRect, and the mouse handlers test clicks against that rectangle. A
 * click writes the new state to every row under m_writingRows, which silences the per-row
 * recompute, and then one summary is taken.
 */
#include "widgets/CHeaderView.h"

#include "widgets/CheckStates.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

namespace {
constexpr int kBoxSize = 16;

// Qt::Checked and Qt::Unchecked get their own images; any other value, Qt::PartiallyChecked
// included, gets the partial image.
QString BoxImage(int state)
{
    if (state == Qt::Checked)
        return QStringLiteral(":/images/public/CheckBox/checkbox.png");
    if (state == Qt::Unchecked)
        return QStringLiteral(":/images/public/CheckBox/uncheckbox.png");
    return QStringLiteral(":/images/public/CheckBox/PartiallyCheckBox.png");
}
}  // namespace

CHeaderView::CHeaderView(Qt::Orientation orientation, QAbstractItemView* parent)
    : QHeaderView(orientation, parent), m_view(parent)
{
    setStretchLastSection(true);
    setSectionsClickable(true);
}

CHeaderView::~CHeaderView() = default;

// False with no model, and also while the model gives no valid Qt::CheckStateRole header data for
// horizontal section 0.
bool CHeaderView::HasBox() const
{
    return model() && model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).isValid();
}

// Setting the same model again returns early, so dataChanged is never connected twice; the old
// model is disconnected first so it stops driving this header.
void CHeaderView::setModel(QAbstractItemModel* newModel)
{
    if (newModel == model())
        return;
    if (model())
        disconnect(model(), &QAbstractItemModel::dataChanged, this, nullptr);
    if (newModel)
        connect(newModel, &QAbstractItemModel::dataChanged, this, &CHeaderView::OnDataChanged);
    QHeaderView::setModel(newModel);
}

void CHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Only section 0 can carry the box; a valid state is what decides whether it is drawn.
    if (logicalIndex == 0 && model()) {
        const QVariant state = model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole);
        if (state.isValid()) {
            const auto* tree = qobject_cast<const QTreeView*>(m_view.data());
            const int indentation = tree ? tree->indentation() : 0;
            // The box sits 3 pixels past the tree's indentation and is centred in the header's
            // height; a 26-pixel header with a 16-pixel box puts it at y = 5.
            m_boxRect = QRect(rect.x() + indentation + 3, (rect.height() - kBoxSize) / 2, kBoxSize, kBoxSize);
            painter->save();
            painter->setClipRect(m_boxRect);
            painter->drawPixmap(m_boxRect, QPixmap(BoxImage(state.toInt())));
            painter->restore();
        }
        // Section 0's text is drawn starting 4 pixels to the right of the box.
        const int left = m_boxRect.right() + 4;
        QHeaderView::paintSection(painter, QRect(left, rect.y(), rect.width() - left, rect.height()), logicalIndex);
        return;
    }
    // Sections without a box get a 4-pixel left inset for their text.
    QHeaderView::paintSection(painter, QRect(rect.x() + 4, rect.y(), rect.width() - 4, rect.height()), logicalIndex);
}

void CHeaderView::mousePressEvent(QMouseEvent* event)
{
    // The press is remembered so that the release can require the same button in the same box.
    m_pressedInBox = event->button() == Qt::LeftButton && m_boxRect.contains(event->position().toPoint());
    QHeaderView::mousePressEvent(event);
}

void CHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left click that both starts and ends inside the box toggles the rows.
    const bool inBox =
        event->button() == Qt::LeftButton && m_pressedInBox && m_boxRect.contains(event->position().toPoint());
    m_pressedInBox = false;
    QAbstractItemModel* m = model();
    // Checked turns to Unchecked; Unchecked and partial both turn to Checked.
    if (inBox && m && sectionsClickable() && HasBox()) {
        const int now = m->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt();
        const int next = now == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        m->setHeaderData(0, Qt::Horizontal, next, Qt::CheckStateRole);
        // Every row write would recompute the box from all rows; the end state is known.
        m_writingRows = true;
        const int rows = m->rowCount(QModelIndex());
        for (int row = 0; row < rows; ++row)
            m->setData(m->index(row, 0, QModelIndex()), next, Qt::CheckStateRole);
        m_writingRows = false;
        // One recompute from the rows as they now read, so the box matches what the model actually
        // accepted; with no rows the header keeps the value just written.
        if (rows > 0)
            OnDataChanged(QModelIndex());
    }
    QHeaderView::mouseReleaseEvent(event);
}

// The index is ignored: every change reads column 0 of every top-level row and stores their
// summary as section 0's header state.
void CHeaderView::OnDataChanged(const QModelIndex&)
{
    if (m_writingRows || !HasBox())
        return;
    QAbstractItemModel* m = model();
    QList<uint> states;
    const int rows = m->rowCount(QModelIndex());
    states.reserve(rows);
    for (int row = 0; row < rows; ++row)
        states.append(m->index(row, 0, QModelIndex()).data(Qt::CheckStateRole).toUInt());
    m->setHeaderData(0, Qt::Horizontal, CheckStates::Summary(states), Qt::CheckStateRole);
}
