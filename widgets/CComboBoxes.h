// The kit's combo boxes: CComboBox keeps its tool tip on its current text; TreeBox shows a
// tree as its pop-up; CScheduleComBoBox replaces its pop-up by a signal.
#pragma once

#include <QComboBox>

class QTreeView;

class CComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBox(QWidget* parent = nullptr);
    ~CComboBox() override;

public slots:
    void OnTextChanged(const QString& strText);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class TreeBox : public CComboBox {
public:
    explicit TreeBox(QWidget* parent = nullptr);
    ~TreeBox() override;

    // The pop-up's tree (no header). It is made and put in the pop-up on first use: the first
    // call of this, of ExpandAll or the first pop-up; a box never opened costs no pop-up.
    QTreeView* TreeView();
    // Expands every row of the pop-up's tree.
    void ExpandAll();
    void showPopup() override;

protected:
    // Expands every row of the tree now when it is made, else as soon as it is made.
    void ExpandAllWhenMade();
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTreeView* m_treeView = nullptr;
    bool m_expandWhenMade = false;
};

class CScheduleComBoBox : public QComboBox {
    Q_OBJECT
public:
    explicit CScheduleComBoBox(QWidget* parent = nullptr);
    ~CScheduleComBoBox() override;

    void showPopup() override;

signals:
    void ShowDialog();
};
