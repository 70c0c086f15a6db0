// The date-time editor and its calendar pop-up: start values, the pop-up's placement on one and
// on two screens (this test runs on a desktop of two screens side by side), and its states.
#include "CalendarFixture.h"
#include "app/WallClock.h"
#include "widgets/DateTimeEdit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>

using namespace CalendarFixture;

namespace {

// Keys as the window system hands them over: a press and a release for each key, given to the
// window and delivered to whichever widget holds the focus. "<Left>", "<Right>", "<Home>",
// "<Tab>" and "<CtrlA>" (select all) name keys; every other character is the key that types it,
// ":" with Shift as on most keyboards. A short pause follows each separator, as a person makes
// between the parts of a date.
void TypeIntoWindow(QWindow* window, const QString& keys)
{
    // Each pass sends one key and leaves `i` on the last character it used. A bracketed name jumps
    // `i` to its closing '>', so "<Left>03" gives three key presses: Left, 0 and 3.
    for (int i = 0; i < keys.size(); ++i) {
        Qt::Key key = Qt::Key_unknown;
        QString text;
        if (keys.at(i) == QLatin1Char('<')) {
            const int end = keys.indexOf(QLatin1Char('>'), i);
            const QString name = keys.mid(i + 1, end - i - 1);
            i = end;
            // Any bracketed name not matched here is sent as Tab, so a misspelled name still moves
            // the focus instead of failing.
            key = name == QLatin1String("Left")    ? Qt::Key_Left
                  : name == QLatin1String("Right") ? Qt::Key_Right
                  : name == QLatin1String("Home")  ? Qt::Key_Home
                  : name == QLatin1String("CtrlA") ? Qt::Key_A
                                                   : Qt::Key_Tab;
            // Only Tab gets text among the named keys; Left, Right and Home go out with empty text
            // and so are not followed by the pause.
            if (key == Qt::Key_Tab)
                text = QStringLiteral("\t");
            // Ctrl+A is sent as its own press and release with the Control modifier. It then skips
            // the shared send and the pause below, because it is not a separator.
            if (key == Qt::Key_A) {
                QTest::sendKeyEvent(QTest::Press, window, key, QStringLiteral("\x01"), Qt::ControlModifier);
                QTest::sendKeyEvent(QTest::Release, window, key, QStringLiteral("\x01"), Qt::ControlModifier);
                continue;
            }
        } else {
            const QChar c = keys.at(i);
            text = QString(c);
            // The text stays the typed character, but anything other than a digit, '-', ':' or '/'
            // is reported as the Space key. A blank between date and time therefore arrives as
            // Space with " " as its text.
            key = c.isDigit()             ? Qt::Key(Qt::Key_0 + c.digitValue())
                  : c == QLatin1Char('-') ? Qt::Key_Minus
                  : c == QLatin1Char(':') ? Qt::Key_Colon
                  : c == QLatin1Char('/') ? Qt::Key_Slash
                                          : Qt::Key_Space;
        }
        // Shift goes only with the colon key; every other key is sent without modifiers.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Colon ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Press, window, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, window, key, text, modifiers);
        // Digits follow each other at once. Separators, and Tab with its "\t" text, get a 20 ms
        // wait, so the editor sees the end of a part before the next one begins.
        if (!text.isEmpty() && !text.at(0).isDigit())
            QTest::qWait(20);
    }
}

// The point of the editor's text between the characters `pos` - 1 and `pos`, in the window.
QPoint TextPoint(QDateTimeEdit* editor, int pos)
{
    // The editor's text lives in its child line edit, so the measurement uses that widget's frame,
    // margins and font.
    auto* line = editor->findChild<QLineEdit*>();
    // For pos 6 of "2024-05-14 08:30:00" the advance of "2024-0" is added to the content left
    // edge, the left margin and 2. The point then falls inside the month section.
    const int x = line->contentsRect().x() + line->textMargins().left() + 2 +
                  line->fontMetrics().horizontalAdvance(line->text().left(pos));
    // The point is at half the line edit's height and mapped into the window's coordinates, which
    // is what the window-level mouse clicks take.
    return line->mapTo(editor->window(), QPoint(x, line->height() / 2));
}

}  // namespace

// QtTest runs the private slots below as test functions in declaration order. Each "_data" slot
// fills the table of rows that the slot of the same name without the suffix reads through QFETCH.
class TestDateTimeEdit : public QObject {
    Q_OBJECT
private slots:
    void startValues();
    void placement_data();
    void placement();
    void popupOpensOnTheEditorsScreen_data();
    void popupOpensOnTheEditorsScreen();
    void keysFollowAndEscapeReverts();
    void clickingADaySetsItAndCloses();
    void daysOutsideTheRangeCannotBePicked();
    void pressOnTheArrowClosesWithoutReopening();
    void keysNeverOpenTheToolkitsCalendar();
    void typedLikeAnOperator_data();
    void typedLikeAnOperator();
    void replacedCalendarGoesAndTheNewOneAnswers();
    void timeEdit();

private:
    // A top-level editor at a global position, shown, with its pop-up opened.
    static std::unique_ptr<CDateTimeEdit> OpenAt(const QPoint& pos, const QDateTime& value);
};

// The editor has no parent, so it is its own top-level window at `pos`. Its width is fixed at 200
// so the arrow sits at a known distance from its right edge.
std::unique_ptr<CDateTimeEdit> TestDateTimeEdit::OpenAt(const QPoint& pos, const QDateTime& value)
{
    auto editor = std::make_unique<CDateTimeEdit>(value);
    editor->setFixedWidth(200);
    editor->move(pos);
    // Choosing the screen under `pos` before showing lets the window open on the second screen
    // when `pos` lies there. If no screen contains `pos`, the platform's default stays.
    if (QScreen* screen = QGuiApplication::screenAt(pos))
        editor->setScreen(screen);
    editor->show();
    // If the window never becomes exposed, no press is sent. The caller then gets an editor whose
    // pop-up is not open, and its own visibility checks fail.
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return editor;
    // The press lands 8 pixels from the right edge, halfway down, on the drop-down arrow, and this
    // opens the calendar pop-up.
    Mouse(editor.get(), QEvent::MouseButtonPress, QPoint(editor->width() - 8, editor->height() / 2), Qt::LeftButton,
          Qt::LeftButton);
    return editor;
}

void TestDateTimeEdit::startValues()
{
    // A default editor shows today at midnight. A time alone is combined with today, and a date
    // alone with midnight.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(CDateTimeEdit().text(), today + QStringLiteral(" 00:00:00"));
    const QDateTime given(QDate(2020, 2, 3), QTime(4, 5, 6));
    QCOMPARE(CDateTimeEdit(given).text(), QStringLiteral("2020-02-03 04:05:06"));
    QCOMPARE(CDateTimeEdit(QDate(2020, 2, 3)).text(), QStringLiteral("2020-02-03 00:00:00"));
    QCOMPARE(CDateTimeEdit(QTime(4, 5, 6)).text(), today + QStringLiteral(" 04:05:06"));
    // The date editor of the item delegates builds a date-typed field this way.
    const CDateTimeEdit dateOnly(QVariant(QDate(2020, 2, 3)), QMetaType::QDate);
    // The QVariant plus QMetaType::QDate constructor must still keep the day section visible and
    // hold the given date.
    QCOMPARE(dateOnly.date(), QDate(2020, 2, 3));
    QVERIFY(dateOnly.displayedSections() & QDateTimeEdit::DaySection);
    QVERIFY(CDateTimeEdit().calendarPopup());
    QCOMPARE(CDateTimeEdit().displayFormat(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void TestDateTimeEdit::placement_data()
{
    QTest::addColumn<QRect>("editor");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    // The popup size here is not used by the rows. The expected points below are worked out for
    // 183 by 200, the size that placement() passes and that the pop-up itself has.
    const QSize popup(183, 200);
    Q_UNUSED(popup);
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 200, 1024, 768);
    // The editor's bottom row is 100 + 24 - 1 = 123, so "below" means the pop-up's top overlaps
    // that last row.
    QTest::newRow("high up: below, on the editor's last row") << QRect(50, 100, 200, 24) << left << QPoint(50, 123);
    QTest::newRow("low down: above") << QRect(50, 880, 200, 24) << left << QPoint(50, 680);
    // The first screen's three-quarter line is 0 + 1024 * 3 / 4 = 768. An editor at 745 ends on
    // 768 and opens below, while one at 746 ends on 769 and opens above at 746 - 200 = 546.
    QTest::newRow("at three quarters: below") << QRect(50, 745, 200, 24) << left << QPoint(50, 768);
    QTest::newRow("just past three quarters: above") << QRect(50, 746, 200, 24) << left << QPoint(50, 546);
    // An editor reaching x 1400 would push the 183-wide pop-up past 1280, so it is shifted left to
    // 1280 - 183 = 1097.
    QTest::newRow("right edge: moved in") << QRect(1200, 100, 200, 24) << left << QPoint(1280 - 183, 123);
    QTest::newRow("second screen, high: below") << QRect(1300, 400, 200, 24) << right << QPoint(1300, 423);
    // 750 is below three quarters of the first screen but above those of the second one's top.
    QTest::newRow("second screen, low: above") << QRect(1300, 780, 200, 24) << right << QPoint(1300, 580);
    QTest::newRow("second screen, at its top") << QRect(1300, 200, 200, 24) << right << QPoint(1300, 223);
    // The second screen's right edge is 1280 + 1024 = 2304, so the pop-up starts at 2304 - 183 =
    // 2121.
    QTest::newRow("second screen, right edge") << QRect(2250, 300, 60, 24) << right << QPoint(2304 - 183, 323);
    // A short screen where neither side fits: kept inside the screen, over the editor.
    QTest::newRow("short screen") << QRect(10, 120, 200, 24) << QRect(0, 0, 800, 300) << QPoint(10, 100);
    // Too small either way: kept inside, from the top.
    QTest::newRow("tiny screen") << QRect(10, 60, 200, 24) << QRect(0, 0, 400, 150) << QPoint(10, 0);
}

void TestDateTimeEdit::placement()
{
    QFETCH(QRect, editor);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QSize popup(183, 200);
    // CalendarPopupPosition is a pure function of the editor rectangle, the pop-up size and the
    // screen rectangle, so the rows need no real screens.
    const QPoint at = CalendarPopupPosition(editor, popup, screen);
    QCOMPARE(at, expected);
    // Containment is checked only when the screen is at least as tall as the pop-up. The tiny
    // 150-pixel screen cannot hold it, so that row checks the position alone.
    if (screen.height() >= popup.height())
        QVERIFY(screen.contains(QRect(at, popup)));
}

void TestDateTimeEdit::popupOpensOnTheEditorsScreen_data()
{
    QTest::addColumn<int>("screenIndex");
    QTest::addColumn<QPointF>("offset");  // of the editor from the screen's top-left, by its size
    QTest::addColumn<bool>("above");
    QTest::newRow("first, high") << 0 << QPointF(0.1, 0.1) << false;
    QTest::newRow("first, low") << 0 << QPointF(0.1, 0.9) << true;
    QTest::newRow("second, high") << 1 << QPointF(0.1, 0.1) << false;
    QTest::newRow("second, low") << 1 << QPointF(0.1, 0.9) << true;
    QTest::newRow("second, right edge") << 1 << QPointF(0.9, 0.1) << false;
}

void TestDateTimeEdit::popupOpensOnTheEditorsScreen()
{
    QFETCH(int, screenIndex);
    QFETCH(QPointF, offset);
    QFETCH(bool, above);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Rows for the second screen are skipped, not failed, when the platform reports fewer screens.
    if (screenIndex >= screens.size())
        QSKIP("the platform gave one screen only");
    QScreen* screen = screens.at(screenIndex);
    const QRect area = screen->availableGeometry();
    // The offsets are fractions of the available area. At 0.9 of the height the editor lies past
    // the three-quarter line, so the pop-up must open above; at 0.1 it opens below.
    const QPoint at = area.topLeft() + QPoint(int(area.width() * offset.x()), int(area.height() * offset.y()));
    auto editor = OpenAt(at, QDateTime(QDate(2024, 5, 14), QTime(8, 0)));
    CCalendarTimePopup* popup = editor->Popup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    // The editor is a top-level window, so mapping its origin to global coordinates gives its
    // frame position on the desktop.
    const QRect editorRect(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    const QRect shown = popup->geometry();
    QVERIFY2(
        area.contains(shown),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    // The pop-up must sit on the editor's own screen, not merely on some screen whose area happens
    // to contain it.
    QCOMPARE(popup->screen(), screen);
    // Above, the pop-up ends one pixel over the editor. Below, its top is the editor's last row,
    // matching the placement rows.
    if (above)
        QCOMPARE(shown.bottom(), editorRect.top() - 1);
    else
        QCOMPARE(shown.top(), editorRect.bottom());
    popup->close();
}

void TestDateTimeEdit::keysFollowAndEscapeReverts()
{
    auto editor = OpenAt(QPoint(100, 100), QDateTime(QDate(2024, 5, 14), QTime(8, 30)));
    CCalendarTimePopup* popup = editor->Popup();
    QVERIFY(popup && popup->isVisible());
    QWidget* view = popup->GetCalendarWidget()->View();
    // Right moves the calendar one day, from the 14th to the 15th. Down moves a week, to the 22nd.
    // The editor follows each move at once and keeps its time of 08:30.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(editor->date(), QDate(2024, 5, 15));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(editor->date(), QDate(2024, 5, 22));
    QCOMPARE(editor->time(), QTime(8, 30));
    // Escape closes the pop-up and restores the date that was there when it opened, not the last
    // one browsed.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QCOMPARE(editor->date(), QDate(2024, 5, 14));
    // A pop-up closed without Escape leaves the date the calendar showed last.
    Mouse(editor.get(), QEvent::MouseButtonPress, QPoint(editor->width() - 8, 5), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(popup->isVisible());
    QTest::keyClick(view, Qt::Key_Left);
    // Hiding the pop-up any other way than Escape keeps the browsed date, the 13th.
    popup->hide();
    QCOMPARE(editor->date(), QDate(2024, 5, 13));
}

void TestDateTimeEdit::clickingADaySetsItAndCloses()
{
    auto editor = OpenAt(QPoint(100, 100), QDateTime(QDate(2024, 5, 14), QTime(8, 30, 15)));
    CCalendarTimePopup* popup = editor->Popup();
    QVERIFY(popup && popup->isVisible());
    // Click, from the calendar fixture, presses on the cell of the given day. The whole date-time
    // then comes back with its time unchanged, down to the seconds.
    Click(popup->GetCalendarWidget(), QDate(2024, 5, 23));
    QVERIFY(!popup->isVisible());
    QCOMPARE(editor->dateTime(), WallDateTime(QDate(2024, 5, 23), QTime(8, 30, 15)));
}

void TestDateTimeEdit::daysOutsideTheRangeCannotBePicked()
{
    // Unlike OpenAt, the range is set before the pop-up first opens, and the calendar is then
    // checked to carry the same minimum and maximum.
    auto editor = std::make_unique<CDateTimeEdit>(QDateTime(QDate(2024, 5, 14), QTime(8, 0)));
    editor->setDateRange(QDate(2024, 5, 10), QDate(2024, 5, 20));
    editor->move(100, 100);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    Mouse(editor.get(), QEvent::MouseButtonPress, QPoint(editor->width() - 8, 5), Qt::LeftButton, Qt::LeftButton);
    CCalendarTimePopup* popup = editor->Popup();
    QCOMPARE(popup->GetCalendarWidget()->GetMinimumDate(), QDate(2024, 5, 10));
    QCOMPARE(popup->GetCalendarWidget()->GetMaximumDate(), QDate(2024, 5, 20));
    // Days on either side of 10 to 20 May are refused: the pop-up stays open and the editor stays
    // on the 14th.
    Click(popup->GetCalendarWidget(), QDate(2024, 5, 25));
    Click(popup->GetCalendarWidget(), QDate(2024, 5, 3));
    QVERIFY(popup->isVisible());
    QCOMPARE(editor->date(), QDate(2024, 5, 14));
    // Two weeks down from the 14th would be the 28th, but keyboard moves stop at the maximum, so
    // the editor ends on the 20th.
    QTest::keyClick(popup->GetCalendarWidget()->View(), Qt::Key_Down);
    QTest::keyClick(popup->GetCalendarWidget()->View(), Qt::Key_Down);
    QCOMPARE(editor->date(), QDate(2024, 5, 20));
    popup->close();
}

void TestDateTimeEdit::pressOnTheArrowClosesWithoutReopening()
{
    auto editor = OpenAt(QPoint(100, 100), QDateTime(QDate(2024, 5, 14), QTime(8, 0)));
    CCalendarTimePopup* popup = editor->Popup();
    QVERIFY(popup && popup->isVisible());
    // The arrow's rectangle is asked of the style as a combo-box sub-control, so the press hits
    // the arrow whatever style is in use.
    QStyleOptionComboBox option;
    option.initFrom(editor.get());
    const QRect arrow =
        editor->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, editor.get());
    const QPoint global = editor->mapToGlobal(arrow.center());
    // The press point lies outside the pop-up, over the editor's arrow. It is delivered to the
    // pop-up itself, as the toolkit does for a press outside an open pop-up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(popup->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(popup, &press);
    QVERIFY(!popup->isVisible());
    // WA_NoMouseReplay keeps the toolkit from passing the closing press on to the widget under it.
    // Without it, the press would reach the arrow and open the pop-up again.
    QVERIFY(popup->testAttribute(Qt::WA_NoMouseReplay));
}

// Only the program's calendar opens; the keys that would open the toolkit's open nothing else.
void TestDateTimeEdit::keysNeverOpenTheToolkitsCalendar()
{
    CDateTimeEdit editor(QDateTime(QDate(2024, 5, 14), QTime(8, 0)));
    editor.move(100, 100);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // F4, Alt+Down and Space are each sent straight to the editor, without a pop-up open first.
    QTest::keyClick(&editor, Qt::Key_F4);
    QTest::keyClick(&editor, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(&editor, Qt::Key_Space);
    // Any visible top-level window other than the editor must be the program's pop-up. On failure,
    // the stray window's class name is reported.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != &editor)
            QVERIFY2(qobject_cast<CCalendarTimePopup*>(window), window->metaObject()->className());
    }
}

void TestDateTimeEdit::typedLikeAnOperator_data()
{
    // With the format "yyyy-MM-dd hh:mm:ss" the six sections are year, month, day, hour, minute
    // and second. Every row starts from 2024-05-14 08:30:00.
    QTest::addColumn<int>("clicked");  // the section clicked into (0 the year ... 5 the seconds), -1 Tab
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDateTime>("expected");
    const QDate day(2024, 5, 14);
    QTest::newRow("year clicked, four digits") << 0 << "2023" << QDateTime(QDate(2023, 5, 14), QTime(8, 30));
    QTest::newRow("day clicked, two digits") << 2 << "01" << QDateTime(QDate(2024, 5, 1), QTime(8, 30));
    QTest::newRow("minutes clicked, two digits") << 4 << "45" << QDateTime(day, QTime(8, 45));
    QTest::newRow("year clicked, digits only") << 0 << "20230611091500" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    QTest::newRow("year clicked, written out")
        << 0 << "2023-06-11 09:15:00" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    QTest::newRow("year clicked, short parts") << 0 << "2023-6-1 9:5:0" << QDateTime(QDate(2023, 6, 1), QTime(9, 5));
    QTest::newRow("tabbed into, written out")
        << -1 << "2023-06-11 09:15:00" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    // With the hour clicked, "1" sets the hour. The colon moves to the minutes, where "5" gives
    // 01:05, and the seconds stay at 0.
    QTest::newRow("separator ends a part") << 3 << "1:5" << QDateTime(day, QTime(1, 5));
    QTest::newRow("day clicked, left to the month") << 2 << "<Left>03" << QDateTime(QDate(2024, 3, 14), QTime(8, 30));
    QTest::newRow("month clicked, right to the day") << 1 << "<Right>20" << QDateTime(QDate(2024, 5, 20), QTime(8, 30));
    // Left from the year wraps round to the seconds, which become 7 while the rest of the value is
    // kept.
    QTest::newRow("left from the year to the seconds") << 0 << "<Left>07" << QDateTime(day, QTime(8, 30, 7));
    // From the start of the field, or over all of it selected, the typed date replaces the whole.
    QTest::newRow("home, written out") << 3 << "<Home>2023-06-11 09:15:00"
                                       << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    // After Home the typed year replaces the year alone, even though the seconds section was
    // clicked.
    QTest::newRow("home, the year only") << 5 << "<Home>2019" << QDateTime(QDate(2019, 5, 14), QTime(8, 30));
    QTest::newRow("home, digits only") << 1 << "<Home>20230611091500" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    QTest::newRow("select all, written out")
        << 2 << "<CtrlA>2023-06-11 09:15:00" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
    QTest::newRow("select all, digits only")
        << 4 << "<CtrlA>20230611091500" << QDateTime(QDate(2023, 6, 11), QTime(9, 15));
}

// An operator clicks into a part of the field (or tabs into it), types at a person's pace and
// moves on to another field; the editor then holds the typed date and time.
void TestDateTimeEdit::typedLikeAnOperator()
{
    QFETCH(int, clicked);
    QFETCH(QString, keys);
    QFETCH(QDateTime, expected);
    // The line edit above the editor takes the focus at the end, so the editor loses focus as it
    // would when an operator moves on.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* editor = new CDateTimeEdit(QDateTime(QDate(2024, 5, 14), QTime(8, 30)), &window);
    layout->addWidget(other);
    layout->addWidget(editor);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Clicks and keys go to the native window, not the widget, so they take the same path to the
    // focused widget as real input.
    QWindow* handle = window.windowHandle();
    // Each number is the offset in the displayed text where a section begins, for the format
    // above.
    const int sectionStarts[] = {0, 5, 8, 11, 14, 17};
    if (clicked < 0) {
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, other->mapTo(&window, other->rect().center()));
        TypeIntoWindow(handle, QStringLiteral("<Tab>"));
    } else {
        // The click goes one character into the section, or two for the year, so the cursor lands
        // inside that section rather than on its border with the one before.
        const int inside = sectionStarts[clicked] + (clicked == 0 ? 2 : 1);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, TextPoint(editor, inside));
    }
    QVERIFY(editor->hasFocus());
    TypeIntoWindow(handle, keys);
    // The final click moves the focus away, and only then is the editor's value checked against
    // the expected date and time.
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, other->mapTo(&window, other->rect().center()));
    QVERIFY(other->hasFocus());
    QCOMPARE(editor->dateTime(), WallDateTime(expected.date(), expected.time()));
}

void TestDateTimeEdit::replacedCalendarGoesAndTheNewOneAnswers()
{
    CCalendarTimePopup popup;
    // The QPointer turns null once the first calendar is deleted, which is how its removal on
    // replacement is seen.
    QPointer<CCalendarWidget> first = popup.GetCalendarWidget();
    QVERIFY(first);
    // The default pop-up is 183 by 200, the same size the placement rows are worked out for.
    QCOMPARE(popup.size(), QSize(183, 200));
    auto* second = new CCalendarWidget;
    popup.SetCalendarWidget(second);
    QVERIFY(first.isNull());
    // The new calendar is re-parented to the pop-up, so the pop-up owns and will delete it.
    QCOMPARE(second->parentWidget(), &popup);
    QSignalSpy newDate(&popup, &CCalendarTimePopup::newDateSelected);
    // Setting a date through the pop-up emits newDateSelected exactly once and is reported back as
    // the selected date, so the replacement calendar is the one answering.
    popup.SetDate(QDate(2024, 5, 14));
    QCOMPARE(newDate.size(), 1);
    QCOMPARE(popup.GetSelectedDate(), QDate(2024, 5, 14));
}

void TestDateTimeEdit::timeEdit()
{
    CTimeEdit edit;
    // The user-facing disable and enable calls show up directly in the widget's enabled state.
    edit.setUserDisabled(true);
    QVERIFY(!edit.isEnabled());
    edit.setUserEnabled(true);
    QVERIFY(edit.isEnabled());
}

QTEST_MAIN(TestDateTimeEdit)
#include "tst_datetimeedit.moc"
