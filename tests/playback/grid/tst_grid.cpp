// The XML helper and the play area's grid: the compiled-in template read as its records say, all
// 21 split modes laid out cell by cell, single view and restore, and damaged templates.
#include "playback/WndSplitLayout.h"
#include "playback/XmlHelper.h"

#include <QDomDocument>
#include <QFile>
#include <QGridLayout>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <future>
#include <memory>

namespace {

// One window's place in a grid layout: the window's id (its index in the play area), its top-left
// row and column, and how many rows and columns it spans. Equality compares all five fields.
struct Cell {
    int id, row, column, rowSpan, columnSpan;
    bool operator==(const Cell& o) const
    {
        return id == o.id && row == o.row && column == o.column && rowSpan == o.rowSpan && columnSpan == o.columnSpan;
    }
};

// Renders cells as "id@row,column[rowSpanxcolumnSpan]" joined by spaces, so a failed QCOMPARE
// prints both layouts readably. For example, {2, 0, 0, 1, 1} gives "2@0,0[1x1]". Order is kept, so
// two lists match only if their cells come in the same order.
QString Describe(const QList<Cell>& cells)
{
    QStringList parts;
    for (const Cell& c : cells)
        parts << QStringLiteral("%1@%2,%3[%4x%5]").arg(c.id).arg(c.row).arg(c.column).arg(c.rowSpan).arg(c.columnSpan);
    return parts.join(QLatin1Char(' '));
}

// The cells of a layout: the spanned cells as the mode table gives them, every other cell 1x1,
// filling the free places row by row in id order.
QList<Cell> Expected(int rows, int columns, int count, const QList<Cell>& spanned)
{
    // Marks each grid place as taken. It starts as rows x columns of false.
    QList<QList<bool>> used(rows, QList<bool>(columns, false));
    QList<Cell> cells;
    for (int id = 0; id < count; ++id) {
        // A cell starts unplaced (row -1) and 1x1. A spanned entry with the same id replaces it
        // with its fixed place and spans.
        Cell cell{id, -1, -1, 1, 1};
        for (const Cell& s : spanned)
            if (s.id == id)
                cell = s;
        // The first free place in row-major order wins, and the loop conditions stop on the first
        // hit. For 3x3-6, cell 0 covers (0,0) to (1,1), so id 1 lands at (0,2), id 2 at (1,2), and
        // ids 3 to 5 along row 2.
        if (cell.row < 0) {
            for (int r = 0; r < rows && cell.row < 0; ++r)
                for (int c = 0; c < columns && cell.row < 0; ++c)
                    if (!used[r][c]) {
                        cell.row = r;
                        cell.column = c;
                    }
        }
        // Marks every place the cell covers, so later ids skip the whole span and not just its
        // top-left place.
        for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
            for (int c = cell.column; c < cell.column + cell.columnSpan; ++c)
                used[r][c] = true;
        cells << cell;
    }
    return cells;
}

// Returns the file's path once it is open for writing, or a default QString when it cannot be
// opened.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return path;
}

// The page's play area with its 16 windows.
struct PlayArea {
    // The windows are children of parent. The layout is declared last, so it is destroyed first,
    // before the widget it lays out.
    QWidget parent;
    QList<QWidget*> windows;
    CWndSplitLayout layout;

    PlayArea()
    {
        // Each window is named by its index. The ids used throughout are these list indices.
        for (int i = 0; i < 16; ++i) {
            auto* w = new QWidget(&parent);
            w->setObjectName(QString::number(i));
            windows << w;
        }
        parent.resize(800, 600);
    }

    // The layout installed on parent, or null when none is installed or it is not a grid.
    QGridLayout* Grid() const { return qobject_cast<QGridLayout*>(parent.layout()); }

    // isHidden is used rather than isVisible because the parent is never shown. isHidden reflects
    // only the layout's explicit show and hide calls.
    QList<int> VisibleIds() const
    {
        QList<int> ids;
        for (int i = 0; i < windows.size(); ++i)
            if (!windows[i]->isHidden())
                ids << i;
        return ids;
    }

    // The cells of the installed grid, in id order.
    QList<Cell> Cells() const
    {
        // With no grid installed, there are no cells.
        QList<Cell> cells;
        QGridLayout* grid = Grid();
        if (!grid)
            return cells;
        // Walks the windows rather than the grid items, so the result is in id order whatever
        // order the layout added them in. Windows left out of the grid are skipped.
        for (int i = 0; i < windows.size(); ++i) {
            const int index = grid->indexOf(windows[i]);
            if (index < 0)
                continue;
            Cell c{i, 0, 0, 0, 0};
            grid->getItemPosition(index, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
            cells << c;
        }
        return cells;
    }
};

const QString kTemplate = QStringLiteral(":/template/Default.xml");

}  // namespace

// Registers Cell with the meta-type system so QList<Cell> can be a data column and be read by
// QFETCH.
Q_DECLARE_METATYPE(Cell)

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void xmlHelperReads()
    {
        QTemporaryDir dir;
        // A failed load, whether the file is missing or malformed, leaves the process-wide
        // document with no root element.
        QVERIFY(!CXmlHelper().LoadFile(dir.filePath(QStringLiteral("missing.xml"))));
        QVERIFY(GetDocument()->documentElement().isNull());
        QVERIFY(!CXmlHelper().LoadFile(WriteFile(dir, QStringLiteral("bad.xml"), "<a><b></a>")));
        QVERIFY(GetDocument()->documentElement().isNull());

        // The root holds a text node and a comment besides its three elements. The attributes
        // cover a plain value, an empty one, and a number followed by letters.
        const QString path = WriteFile(dir, QStringLiteral("doc.xml"),
                                       "<root>text<!-- note --><one k=\"v\" empty=\"\" n=\"12abc\"><deep>x</deep></one>"
                                       "<two><inner/>after</two><three>  7 </three></root>");
        CXmlHelper root;
        QVERIFY(root.LoadFile(path));
        QCOMPARE(root.GetTagName(), QByteArray("root"));
        QCOMPARE(root.GetChildCount(), 3);  // elements only
        QCOMPARE(root.GetChildAt(2).GetTagName(), QByteArray("three"));
        // An index past either end gives a null helper rather than failing.
        QVERIFY(root.GetChildAt(3).IsNull());
        QVERIFY(root.GetChildAt(-1).IsNull());
        QCOMPARE(root.FindChild("deep").GetTagName(), QByteArray("deep"));  // a grandchild
        QVERIFY(root.FindChild("none").IsNull());
        QVERIFY(root.FindChild("inner").FindChild("x").IsNull());  // no child nodes

        const CXmlHelper one = root.FindChild("one");
        QByteArray value = "unchanged";
        // A found attribute overwrites the value. An empty attribute counts as not found and
        // clears the value.
        QVERIFY(one.GetAttribute("k", value));
        QCOMPARE(value, QByteArray("v"));
        QVERIFY(!one.GetAttribute("empty", value));
        QVERIFY(value.isEmpty());
        int number = -5;
        // "12abc" reads as 12 from its leading digits. An absent attribute leaves the integer as
        // it was.
        QVERIFY(one.GetAttribute("n", number));
        QCOMPARE(number, 12);
        number = -5;
        QVERIFY(!one.GetAttribute("absent", number));
        QCOMPARE(number, -5);

        QByteArray text;
        QVERIFY(root.FindChild("two").GetText(text));  // text after an element child
        QCOMPARE(text, QByteArray("after"));
        // An element without text returns false and clears the output.
        QVERIFY(!root.FindChild("inner").GetText(text));
        QVERIFY(text.isEmpty());
        // Surrounding spaces do not stop "  7 " from reading as 7. A null helper returns false and
        // sets -1.
        int seven = 0;
        QVERIFY(root.FindChild("three").GetText(seven));
        QCOMPARE(seven, 7);
        QVERIFY(!CXmlHelper().GetText(seven));
        QCOMPARE(seven, -1);
    }

    void xmlHelperWritesGb2312()
    {
        QTemporaryDir dir;
        CXmlHelper root;
        // Builds in the process-wide document, which SaveDocument then writes.
        QVERIFY(root.CreateDocument("Config"));
        CXmlHelper child = root.AddChild("Name");
        QVERIFY(child.SetText("a"));
        QVERIFY(child.SetText("b"));  // replaces the text
        QVERIFY(child.SetAttribute(QStringLiteral("label"), QStringLiteral("通道")));
        const QString path = dir.filePath(QStringLiteral("out.xml"));
        QVERIFY(SaveDocument(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The declaration names GB2312, and the non-ASCII label must not appear as UTF-8 bytes.
        // Decoding with GB18030, a superset of GB2312, must recover it.
        QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"), bytes.constData());
        QVERIFY(bytes.contains("<Name label="));
        QVERIFY(bytes.contains(">b</Name>"));
        QVERIFY(!bytes.contains(QStringLiteral("通道").toUtf8()));
        QStringDecoder gb("GB18030");
        QVERIFY(QString(gb.decode(bytes)).contains(QStringLiteral("通道")));
    }

    void templateRecords()
    {
        CElementConfigMap map;
        QVERIFY(CWndSplitLayout::LoadTemplate(kTemplate, &map));
        // 23 records: one per split mode plus the two extra 2x2 names checked below. GetModeName
        // answers only for modes 0 to 20.
        QCOMPARE(map.Count(), 23);
        for (int mode = 0; mode < CWndSplitLayout::kModeCount; ++mode)
            QVERIFY2(map.Find(CWndSplitLayout::GetModeName(mode)), CWndSplitLayout::GetModeName(mode).constData());
        QVERIFY(map.Find("2x2-2"));
        QVERIFY(map.Find("2x2-3"));
        QCOMPARE(map.Find("8x8-64")->GetItemCount(), 64);  // spelled "element"
        QCOMPARE(map.Find("2x2-EX")->Type, 1000);
        QVERIFY(CWndSplitLayout::GetModeName(21).isEmpty());
        QVERIFY(CWndSplitLayout::GetModeName(-1).isEmpty());

        // Read on a worker, as the playback page reads it while it builds its widgets: the same
        // layouts, and the process-wide document is left alone.
        QVERIFY(CXmlHelper().CreateDocument("Mine"));
        // The template is read on a separate thread, and get() waits for the owned map it returns.
        std::unique_ptr<CElementConfigMap> read =
            std::async(std::launch::async, [] { return CWndSplitLayout::ReadTemplate(kTemplate); }).get();
        QVERIFY(read);
        QCOMPARE(read->Count(), map.Count());
        QCOMPARE(read->Find("8x8-64")->GetItemCount(), 64);
        QCOMPARE(read->Find("2x2-EX")->Type, 1000);
        // The root created just before the read is still there, so ReadTemplate did not touch the
        // process-wide document.
        QCOMPARE(GetDocument()->documentElement().tagName(), QStringLiteral("Mine"));
    }

    void damagedTemplates()
    {
        QTemporaryDir dir;
        // The file has a non-record element, two records with one name, a record without Type, and
        // a 3x3-9 record whose cells are negative, huge or malformed.
        const QString path = WriteFile(dir, QStringLiteral("t.xml"),
                                       "<Config><Other/>"
                                       "<ElementConfig><Name>2x2-4</Name><Type>2</Type><ElementItems>"
                                       "<Element id=\"0\" row=\"0\" column=\"0\"/></ElementItems></ElementConfig>"
                                       "<ElementConfig><Name>2x2-4</Name><Type>x</Type><ElementItems>"
                                       "<Element id=\"0.9\" row=\"1abc\" column=\"0\" rowSpan=\"1\" columnSpan=\"1\"/>"
                                       "<anything id=\"1\" row=\"0\" column=\"1\"/></ElementItems></ElementConfig>"
                                       "<ElementConfig><Name>no-type</Name><ElementItems/></ElementConfig>"
                                       "<ElementConfig><Name>3x3-9</Name><Type>99999999</Type><ElementItems>"
                                       "<Element id=\"0\" row=\"-4\" column=\"0\"/>"
                                       "<Element id=\"1\" row=\"2000000000\" column=\"3\" rowSpan=\"2000000000\"/>"
                                       "<Element id=\"2\" row=\"1\" column=\"1\" rowSpan=\"999999\" columnSpan=\"-3\"/>"
                                       "</ElementItems></ElementConfig></Config>");
        CElementConfigMap map;
        QVERIFY(CWndSplitLayout::LoadTemplate(path, &map));
        // Three names survive: Other is skipped, and the second 2x2-4 replaced the first.
        QCOMPARE(map.Count(), 3);
        const ElementConfig* later = map.Find("2x2-4");  // the later record of a name wins
        // A Type of "x" reads as 0, and a missing Type (checked below) as -1.
        QCOMPARE(later->Type, 0);
        QCOMPARE(later->GetItemCount(), 2);
        // Numbers read from their leading digits: "0.9" gives id 0 and "1abc" gives row 1. The
        // child named "anything" still counts as an item.
        QCOMPARE(later->GetItem(0)->id, 0);
        QCOMPARE(later->GetItem(0)->row, 1);
        QCOMPARE(later->GetItem(1)->column, 1);
        QVERIFY(!later->GetItem(2));
        QVERIFY(!later->GetItem(-1));
        QCOMPARE(map.Find("no-type")->Type, -1);

        // A bad file leaves the map as it was; read alone it gives no template.
        QVERIFY(!CWndSplitLayout::LoadTemplate(WriteFile(dir, QStringLiteral("bad.xml"), "<Config>"), &map));
        // The map is untouched by the failed load.
        QCOMPARE(map.Count(), 3);
        QVERIFY(!CWndSplitLayout::ReadTemplate(dir.filePath(QStringLiteral("bad.xml"))));

        // Cells outside any sane grid are left out, and nothing hangs or crashes.
        PlayArea area;
        // Mode 3 is 3x3-9, the damaged record. Ids 0 and 1 fall outside the grid, leaving only id
        // 2, whose negative column span is laid out as 1.
        area.layout.Init(path, &area.parent, area.windows, 3);
        QVERIFY(area.Grid());
        QCOMPARE(area.Cells().size(), 1);
        QCOMPARE(area.Cells().first().id, 2);
        QCOMPARE(area.Cells().first().columnSpan, 1);
    }

    void everyMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QList<Cell>>("spanned");
        // Counts of stretched rows and columns: rows below the first count get stretch 1, the rest
        // 0. Every mode listed stretches all of its rows and columns.
        QTest::addColumn<QList<int>>("stretch");  // stretched rows, stretched columns
        auto row = [](const char* name, int mode, int rows, int columns, int cells, QList<Cell> spanned, int sr,
                      int sc) {
            QTest::newRow(name) << mode << rows << columns << cells << spanned << QList<int>{sr, sc};
        };
        row("1x1-1", 0, 1, 1, 1, {}, 1, 1);
        row("2x2-4", 1, 2, 2, 4, {}, 2, 2);
        row("3x3-6", 2, 3, 3, 6, {{0, 0, 0, 2, 2}}, 3, 3);
        row("3x3-9", 3, 3, 3, 9, {}, 3, 3);
        row("4x4-8", 4, 4, 4, 8, {{0, 0, 0, 3, 3}}, 4, 4);
        row("4x4-10", 5, 4, 4, 10, {{0, 0, 0, 2, 2}, {1, 0, 2, 2, 2}}, 4, 4);
        row("4x4-13", 6, 4, 4, 13, {{5, 1, 1, 2, 2}}, 4, 4);
        row("4x4-16", 7, 4, 4, 16, {}, 4, 4);
        row("5x5-10", 8, 5, 5, 10, {{0, 0, 0, 4, 4}}, 5, 5);
        row("5x5-13", 9, 5, 5, 13, {{0, 0, 0, 2, 2}, {1, 0, 2, 2, 2}, {4, 2, 0, 2, 2}, {5, 2, 2, 2, 2}}, 5, 5);
        row("5x5-14", 10, 5, 5, 14, {{0, 0, 0, 3, 3}, {1, 0, 3, 2, 2}}, 5, 5);
        row("5x5-17", 11, 5, 5, 17, {{0, 0, 0, 3, 3}}, 5, 5);
        row("5x5-19", 12, 5, 5, 19, {{0, 0, 0, 2, 2}, {1, 0, 2, 2, 2}}, 5, 5);
        row("5x5-22", 13, 5, 5, 22, {{0, 0, 0, 2, 2}}, 5, 5);
        row("5x5-25", 14, 5, 5, 25, {}, 5, 5);
        row("7x7-32", 15, 7, 7, 32, {{0, 0, 0, 2, 2}, {1, 0, 2, 2, 2}, {8, 2, 0, 2, 2}, {9, 2, 2, 3, 3}}, 7, 7);
        row("8x8-64", 16, 8, 8, 64, {}, 8, 8);
        row("1x1-EX", 17, 1, 1, 1, {}, 1, 1);
        // The EX modes use a bigger grid than their names. 2x2-EX is 3x7: cell 0 covers 3x5, and
        // three 1x2 cells stack down the right edge.
        row("2x2-EX", 18, 3, 7, 4, {{0, 0, 0, 3, 5}, {1, 0, 5, 1, 2}, {2, 1, 5, 1, 2}, {3, 2, 5, 1, 2}}, 3, 7);
        row("3x3-EX", 19, 3, 4, 9, {{0, 0, 0, 2, 2}}, 3, 4);
        row("4x4-EX", 20, 6, 8, 16, {{0, 0, 0, 3, 3}, {1, 0, 3, 3, 3}, {8, 3, 0, 3, 3}, {9, 3, 3, 3, 3}}, 6, 8);
    }

    void everyMode()
    {
        QFETCH(int, mode);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, cells);
        QFETCH(QList<Cell>, spanned);
        QFETCH(QList<int>, stretch);

        // The page has 16 windows: placing stops at the first cell without one.
        QList<Cell> expected = Expected(rows, columns, cells, spanned);
        // Modes with more cells than windows, 7x7-32 and 8x8-64, keep only their first 16 cells.
        expected = expected.mid(0, 16);

        PlayArea area;
        // The layout starts in a different mode from the one under test, so SetSplitMode really
        // changes the grid.
        area.layout.Init(kTemplate, &area.parent, area.windows, mode == 1 ? 0 : 1);
        QVERIFY(area.layout.SetSplitMode(mode));
        QCOMPARE(area.layout.GetSplitMode(), mode);
        QCOMPARE(Describe(area.Cells()), Describe(expected));

        QList<int> visible;
        for (const Cell& c : expected)
            visible << c.id;
        // VisibleIds reports ascending ids, so the expected ids are sorted too. Windows without a
        // cell must be hidden.
        std::sort(visible.begin(), visible.end());
        QCOMPARE(area.VisibleIds(), visible);

        QGridLayout* grid = area.Grid();
        // Cells touch each other and the parent's edges, with no spacing or margins.
        QCOMPARE(grid->spacing(), 0);
        QCOMPARE(grid->contentsMargins(), QMargins());
        for (int r = 0; r < rows; ++r)
            QCOMPARE(grid->rowStretch(r), r < stretch[0] ? 1 : 0);
        for (int c = 0; c < columns; ++c)
            QCOMPARE(grid->columnStretch(c), c < stretch[1] ? 1 : 0);
    }

    void singleViewAndRestore()
    {
        PlayArea area;
        // Mode 18 is 2x2-EX, with four cells. GetWndCount still reports all 16 windows it was
        // given.
        area.layout.Init(kTemplate, &area.parent, area.windows, 18);
        QCOMPARE(area.layout.GetWndCount(), 16);
        const QString grid = Describe(area.Cells());

        // The single view holds only the chosen window, in a 1x1 grid at the top-left.
        area.layout.ShowSingleWnd(area.windows[2]);
        QVERIFY(area.layout.IsSingleWnd());
        QCOMPARE(area.VisibleIds(), QList<int>{2});
        QCOMPARE(Describe(area.Cells()), QStringLiteral("2@0,0[1x1]"));

        // The same mode again leaves the single view in place.
        QVERIFY(area.layout.SetSplitMode(18));
        QCOMPARE(area.VisibleIds(), QList<int>{2});

        // Restoring rebuilds the same cells as before and shows windows 0 to 3 again.
        area.layout.RestoreLayout();
        QVERIFY(!area.layout.IsSingleWnd());
        QCOMPARE(Describe(area.Cells()), grid);
        QCOMPARE(area.VisibleIds(), (QList<int>{0, 1, 2, 3}));

        // A new mode from the single view keeps the flag: the next double-click restores.
        area.layout.ShowSingleWndById(3);
        // Mode 7 lays out all 16 windows, yet the single-view flag stays set.
        QVERIFY(area.layout.SetSplitMode(7));
        QVERIFY(area.layout.IsSingleWnd());
        QCOMPARE(area.VisibleIds().size(), 16);
        area.layout.ShowSingleWndById(99);  // no such window: nothing happens
        QCOMPARE(area.VisibleIds().size(), 16);

        // In mode 0 the single view is never entered, nor left.
        PlayArea one;
        one.layout.Init(kTemplate, &one.parent, one.windows, 0);
        one.layout.ShowSingleWnd(one.windows[5]);
        QVERIFY(!one.layout.IsSingleWnd());
        QCOMPARE(one.VisibleIds(), QList<int>{0});
        // Switching the area to mode 0 while its single-view flag is set keeps the flag through
        // RestoreLayout, and only window 0 shows.
        QVERIFY(area.layout.SetSplitMode(0));
        area.layout.RestoreLayout();
        QVERIFY(area.layout.IsSingleWnd());
        QCOMPARE(area.VisibleIds(), QList<int>{0});
    }

    void unknownModeAndMissingTemplate()
    {
        PlayArea area;
        area.layout.Init(kTemplate, &area.parent, area.windows, 1);
        const QString grid = Describe(area.Cells());
        // The failed mode is still recorded as current, but the grid stays as it was, as it does
        // for an unknown record name.
        QVERIFY(!area.layout.SetSplitMode(21));
        QCOMPARE(area.layout.GetSplitMode(), 21);
        QCOMPARE(Describe(area.Cells()), grid);
        QVERIFY(!area.layout.BuildLayout("no-such-layout"));
        QCOMPARE(Describe(area.Cells()), grid);

        PlayArea empty;
        // With no readable template, Init installs no grid, and SetSplitMode then fails.
        empty.layout.Init(QStringLiteral("/no/such/template.xml"), &empty.parent, empty.windows, 1);
        QVERIFY(!empty.Grid());
        QVERIFY(!empty.layout.SetSplitMode(7));
        empty.layout.RestoreLayout();  // no current layout: an empty grid, nothing shown
        QVERIFY(empty.VisibleIds().isEmpty());
    }

    void reloadForgetsTheOldRecords()
    {
        PlayArea area;
        area.layout.Init(kTemplate, &area.parent, area.windows, 7);
        // A second Init in the same mode rebuilds from freshly read records. Both the grid and a
        // restore after the single view still give 16 cells.
        area.layout.Init(kTemplate, &area.parent, area.windows, 7);  // same mode, new records
        QCOMPARE(area.Cells().size(), 16);
        area.layout.ShowSingleWndById(0);
        area.layout.RestoreLayout();
        QCOMPARE(area.Cells().size(), 16);

        QList<QWidget*> some{area.windows[0], area.windows[1]};
        // With two windows, the 2x2-4 record places only two cells, and the window count follows
        // the list given.
        QVERIFY(area.layout.InitWithName(kTemplate, &area.parent, some, "2x2-4"));
        QCOMPARE(Describe(area.Cells()), QStringLiteral("0@0,0[1x1] 1@0,1[1x1]"));
        QCOMPARE(area.layout.GetWndCount(), 2);
        QVERIFY(!area.layout.BuildLayoutFor(&area.parent, some, "nothing"));
    }
};

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class lives in this source file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
