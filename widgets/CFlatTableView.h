// The kit's list for long flat lists (tens of thousands of rows and more, only ever appended to or
// cleared): it looks and behaves as CTableView does (the same header, delegate, 26-pixel rows, row
// lines, whole-row selection and keys), but is built on QTableView with rows of one fixed height.
// A tree view lays every row out again each time its list grows, which at a million rows holds the
// GUI thread for tens of milliseconds; this one keeps only a height per row and lays out nothing.
#pragma once

#include <QTableView>

class QHeaderView;

class CFlatTableView : public QTableView {
    Q_OBJECT
public:
    explicit CFlatTableView(QWidget* parent = nullptr);
    ~CFlatTableView() override;

    void SetDrawRowLine(bool draw) { m_drawRowLine = draw; }
    bool DrawRowLine() const { return m_drawRowLine; }
    int RowCount() const;
    // The column header, as a tree view names it.
    QHeaderView* header() const { return horizontalHeader(); }
    // The row under the pointer, or -1.
    int HoverRow() const { return m_hoverRow; }
    // Also right after rows were appended: the scroll range is brought up to date first.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    // The keys move as in the tree-based list: Home, End and the page keys by rows keeping the
    // column (a table goes to its first and last column on Home and End), the arrows left and
    // right scroll the list sideways (a table moves to the next column).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // Scrolled by rows, the row at the scroll bar's value is the top one, at the end too (the
    // tree-based list leaves room under its last row rather than cut its top one).
    void KeepTopRowWhole();

    bool m_drawRowLine = true;
    int m_hoverRow = -1;  // the row under the pointer, drawn hovered in every column
};
