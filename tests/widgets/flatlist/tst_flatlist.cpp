// The kit's list for long flat lists against the kit's tree-based list, both over one model under
// the station's own application object (style, style sheet, font): they must look alike pixel for
// pixel, and the same real clicks and keys must leave the same row current and selected.
#include "app/gui/OstraApplication.h"
#include "widgets/CFlatTableView.h"
#include "widgets/CTableView.h"

#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

constexpr int kRows = 60;
constexpr int kColumns = 8;

std::unique_ptr<QStandardItemModel> MakeModel()
{
    auto model = std::make_unique<QStandardItemModel>(kRows, kColumns);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QStandardItem(QStringLiteral("r%1 c%2 some longer text").arg(row).arg(column));
            item->setEditable(false);
            model->setItem(row, column, item);
        }
    for (int column = 0; column < kColumns; ++column)
        model->setHeaderData(column, Qt::Horizontal, QStringLiteral("Column %1").arg(column));
    return model;
}

template <typename View>
void SetUp(View& view, QAbstractItemModel* model)
{
    view.setModel(model);
    for (int column = 0; column < kColumns; ++column)
        view.setColumnWidth(column, 90 + 10 * column);
    view.hideColumn(2);
    view.resize(420, 300);
}

// Sets `view` up over `model`, shows it and makes it the active window; false when it never became active.
template <typename View>
bool ShowActive(View& view, QAbstractItemModel* model)
{
    SetUp(view, model);
    view.move(100, 100);
    view.show();
    view.activateWindow();
    return QTest::qWaitForWindowActive(&view);
}

// `run` on the kit's tree-based list, then on the flat list, each made fresh: {tree's, flat's}.
template <typename Run>
auto OnBothLists(const Run& run)
{
    CTableView tree;
    auto treeResult = run(tree);
    CFlatTableView flat;
    auto flatResult = run(flat);
    return std::pair{std::move(treeResult), std::move(flatResult)};
}

// Appends `rows` rows at the end and shows the last one, as the log page shows a search's rows.
template <typename View>
void Append(QStandardItemModel& model, View& view, int rows)
{
    for (int n = 0; n < rows; ++n) {
        QList<QStandardItem*> items;
        for (int column = 0; column < kColumns; ++column)
            items << new QStandardItem(QStringLiteral("a%1 c%2").arg(model.rowCount()).arg(column));
        model.appendRow(items);
    }
    view.scrollTo(model.index(model.rowCount() - 1, 0));
}

}  // namespace

class TestFlatList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCursor::setPos(2, 2); }

    void looksAsTheTreeList_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"empty", "rows", "selected", "focused", "hovered", "scrolled to the end",
                                  "scrolled right", "no row lines"})
            QTest::addRow("%s", state) << QString::fromLatin1(state);
    }

    // Each view painted alone, active, in the same state: the pictures are equal.
    void looksAsTheTreeList()
    {
        QFETCH(QString, state);
        auto model = MakeModel();
        if (state == "empty")
            model->removeRows(0, kRows);
        const auto picture = [&](auto& view) {
            if (!ShowActive(view, model.get()))
                return QImage();
            const QModelIndex row3 = model->index(3, 1);
            if (state == "selected")
                view.selectionModel()->select(row3, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (state == "focused") {
                view.setFocus();
                QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(row3).center());
            }
            if (state == "hovered")
                QTest::mouseMove(view.viewport(), view.visualRect(model->index(5, 3)).center());
            if (state == "scrolled to the end")
                view.scrollTo(model->index(kRows - 1, 0));
            if (state == "scrolled right")
                view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
            if (state == "no row lines")
                view.SetDrawRowLine(false);
            QImage shot = view.grab().toImage();
            QTest::mouseMove(view.viewport(), QPoint(-50, -50));
            view.hide();
            return shot;
        };
        const auto [treeShot, flatShot] = OnBothLists(picture);
        QVERIFY(!treeShot.isNull() && !flatShot.isNull());
        if (treeShot != flatShot) {
            treeShot.save(QStringLiteral("/tmp/listlag_tree.png"));
            flatShot.save(QStringLiteral("/tmp/listlag_flat.png"));
        }
        QCOMPARE(flatShot, treeShot);
    }

    void inputAsTheTreeList_data()
    {
        // Steps: "c<row>" clicks the row's second column, "s<row>" shift-clicks it, "t<row>"
        // ctrl-clicks it, "d<row>" double-clicks it, "a<n>" appends n rows and shows the last one;
        // anything else names a key ("Down", ...).
        QTest::addColumn<QStringList>("steps");
        QTest::addRow("click") << QStringList{"c4"};
        QTest::addRow("down and up") << QStringList{"c4", "Down", "Down", "Up"};
        QTest::addRow("end, home") << QStringList{"c2", "End", "Home", "End"};
        QTest::addRow("pages") << QStringList{"c1", "PgDown", "PgDown", "PgUp"};
        QTest::addRow("pages at the ends") << QStringList{"c55", "PgDown", "PgDown", "Home", "PgUp", "c4", "PgUp"};
        QTest::addRow("left and right") << QStringList{"c3", "Right", "Right", "Right", "Left"};
        QTest::addRow("right to the end") << QStringList{"c3",    "Right", "Right", "Right", "Right", "Right",
                                                         "Right", "Right", "Right", "Right", "Right"};
        QTest::addRow("left at the start") << QStringList{"c3", "Left"};
        QTest::addRow("shift and ctrl clicks") << QStringList{"c1", "s5", "t3", "t3"};
        QTest::addRow("shift keys") << QStringList{"c1", "Shift+Down", "Shift+End"};
        QTest::addRow("space, tab") << QStringList{"c2", "Space", "Tab", "Down"};
        QTest::addRow("double click, return") << QStringList{"d6", "Return", "F2", "Down"};
        QTest::addRow("keys before a click") << QStringList{"Down", "Down", "End"};
        // As a list that a search fills: rows appended at the end, shown at once.
        QTest::addRow("appends under a selection") << QStringList{"c2", "a20", "Down", "a500", "Up"};
        QTest::addRow("appends shown") << QStringList{"c2", "a20"};
        QTest::addRow("appends at the end") << QStringList{"End", "a3"};
        QTest::addRow("appends, clicks, keys") << QStringList{"End", "a3", "c61", "a1", "PgUp"};
    }

    // The same clicks and keys leave the same row and column current, the same rows selected and
    // the same rows shown.
    void inputAsTheTreeList()
    {
        QFETCH(QStringList, steps);
        struct Outcome {
            int row = -2, column = -2, top = -2, left = -2;
            QList<int> selected;
            bool operator==(const Outcome&) const = default;
        };
        const auto run = [&](auto& view) {
            auto model = MakeModel();
            if (!ShowActive(view, model.get()))
                return Outcome{};
            view.setFocus();
            for (const QString& step : steps) {
                const QChar kind = step.at(0);
                const int row = step.mid(1).toInt();
                const QPoint at = view.visualRect(model->index(row, 1)).center();
                if (kind == 'c' && row > 0)
                    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
                else if (kind == 's' && row > 0)
                    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
                else if (kind == 't' && row > 0)
                    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
                else if (kind == 'd' && row > 0)
                    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
                else if (kind == 'a' && row > 0)
                    Append(*model, view, row);
                else
                    QTest::keySequence(&view, QKeySequence(step));
            }
            Outcome outcome;
            outcome.row = view.currentIndex().row();
            outcome.column = view.currentIndex().column();
            outcome.top = view.indexAt(QPoint(1, 1)).row();
            outcome.left = view.horizontalScrollBar()->value();
            for (const QModelIndex& index : view.selectionModel()->selectedRows())
                outcome.selected.append(index.row());
            std::sort(outcome.selected.begin(), outcome.selected.end());
            view.hide();
            return outcome;
        };
        const auto [expected, got] = OnBothLists(run);
        QVERIFY(expected.row != -2 && got.row != -2);
        const auto text = [](const Outcome& o) {
            QStringList rows;
            for (int r : o.selected)
                rows << QString::number(r);
            return QStringLiteral("current %1,%2 top %3 left %4 selected [%5]")
                .arg(o.row)
                .arg(o.column)
                .arg(o.top)
                .arg(o.left)
                .arg(rows.join(','));
        };
        QCOMPARE(text(got), text(expected));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("VARPEN_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    COstraApplication app(argc, argv, QStringLiteral("VarpenFlatListTest-%1").arg(::getpid()));
    TestFlatList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flatlist.moc"
