/*
 * Implements the kit's combo boxes. CComboBox copies its text into its tool tip. TreeBox makes its
 * pop-up tree only when first needed, and keeps an expand request until then. CScheduleComBoBox
 * emits ShowDialog instead of opening a list.
 */
#include "widgets/CComboBoxes.h"

#include <QHeaderView>
#include <QTreeView>

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent)
{
    // Both signals are needed: typed text arrives through editTextChanged, and a picked item
    // through currentTextChanged.
    connect(this, &QComboBox::editTextChanged, this, &CComboBox::OnTextChanged);
    connect(this, &QComboBox::currentTextChanged, this, &CComboBox::OnTextChanged);
}

CComboBox::~CComboBox() = default;

void CComboBox::OnTextChanged(const QString& strText)
{
    setToolTip(strText);
}

void CComboBox::mousePressEvent(QMouseEvent* event)
{
    QComboBox::mousePressEvent(event);
}

TreeBox::TreeBox(QWidget* parent) : CComboBox(parent) {}

TreeBox::~TreeBox() = default;

QTreeView* TreeBox::TreeView()
{
    if (!m_treeView) {
        // Made in the box and moved into the pop-up by setView, which owns it from then on.
        m_treeView = new QTreeView(this);
        m_treeView->setHeaderHidden(true);
        setView(m_treeView);
        if (m_expandWhenMade)
            m_treeView->expandAll();
    }
    return m_treeView;
}

void TreeBox::ExpandAll()
{
    TreeView()->expandAll();
}

void TreeBox::ExpandAllWhenMade()
{
    // Before the tree exists, the flag stands in for it; TreeView expands the tree as it makes it.
    if (m_treeView)
        m_treeView->expandAll();
    else
        m_expandWhenMade = true;
}

void TreeBox::showPopup()
{
    // Makes the tree, if not made yet, so that the pop-up shows it and not the default list.
    TreeView();
    CComboBox::showPopup();
}

void TreeBox::mousePressEvent(QMouseEvent* event)
{
    CComboBox::mousePressEvent(event);
}

CScheduleComBoBox::CScheduleComBoBox(QWidget* parent) : QComboBox(parent) {}
CScheduleComBoBox::~CScheduleComBoBox() = default;

void CScheduleComBoBox::showPopup()
{
    emit ShowDialog();
}
