// The bottom-right notices: placement, the 3000 ms timer and the cursor rule, links to the
// folder as proper file URLs with the text shown as it stands, reuse of the one notice, the
// snapshot notice with its path shown whole below the picture, and message boxes posted from
// another thread.
#include "tests/support/StationLook.h"
#include "widgets/CInformationDlg.h"
#include "widgets/CWarnDlg.h"
#include "widgets/ElideToFit.h"
#include "widgets/PromptHook.h"
#include "widgets/SnapShotDialog.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <thread>

namespace {
// The href of the first anchor in the browser's document.
QString AnchorOf(const QTextBrowser* browser)
{
    // Walks every block and then every fragment in document order and returns the href of the
    // first fragment whose format is an anchor; with no anchor it falls through to an empty
    // string, which plainTextIsShownAsItStands relies on to prove that no link was made.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                return format.anchorHref();
        }
    }
    return QString();
}

// Records the URLs QDesktopServices hands it in place of opening them; setUrlHandler finds the
// slot by the name "Open", so the slot must keep that name and take a single QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

// The notices sit in the bottom-right corner, so the top-left of the primary screen is off any
// notice and the cursor rule cannot keep one shown.
void MoveCursorAway()
{
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().topLeft());
}
}  // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so no test starts with the cursor left on a notice by the
    // one before.
    void init() { MoveCursorAway(); }
    void placedBottomRightAndHides();
    void staysWhileTheCursorRestsOnIt();
    void reusedAndRestarted();
    void newNoticeAfterItsParentWent();
    void links_data();
    void links();
    void linkClickOpensTheFolder();
    void plainTextIsShownAsItStands();
    void snapshotNotice();
    void elideMiddleToFit_data();
    void elideMiddleToFit();
    void snapshotPathShownWhole_data();
    void snapshotPathShownWhole();
    void snapshotDoubleClickOpensViewers();
    void warnInfoFromAnotherThread();
};

void TestNotices::placedBottomRightAndHides()
{
    CPromptScript script;
    QWidget parent;
    CInformationDlg::ShowInformation(QStringLiteral("Save successful."), &parent, false);
    CInformationDlg* notice = CInformationDlg::Current();
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    // The expected position subtracts the size from QRect's right() and bottom(), which are the
    // last pixel inside: on an available area of 0,0 1920x1040 that is (1919-200, 1039-150) =
    // (1719, 889).
    QCOMPARE(notice->size(), QSize(200, 150));
    const QRect r = parent.screen()->availableGeometry();
    QCOMPARE(notice->pos(), QPoint(r.right() - 200, r.bottom() - 150));
    QCOMPARE(notice->windowFlags() & Qt::WindowStaysOnTopHint, Qt::WindowStaysOnTopHint);
    QCOMPARE(script.Texts(CPrompt::Notice), QStringList{QStringLiteral("Save successful.")});
    // 2700 ms shown, then hidden within a further 1000 ms: the hide happens between 2700 and 3700
    // ms, around the 3000 ms timer.
    QTest::qWait(2700);
    QVERIFY(notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 1000);
    // Current still returns the same pointer after the hide, so the timer only hides the notice
    // and a later call can reuse it.
    QCOMPARE(CInformationDlg::Current(), notice);  // hidden, not deleted
}

void TestNotices::staysWhileTheCursorRestsOnIt()
{
    QWidget parent;
    CInformationDlg::ShowInformation(QStringLiteral("No video found!"), &parent, false);
    CInformationDlg* notice = CInformationDlg::Current();
    // Run the expiry at once rather than waiting 3000 ms: the rule is the same at each expiry.
    QCursor::setPos(notice->geometry().center());
    // With the cursor on the notice the expiry leaves it shown and the timer still running, so the
    // next expiry checks again.
    QMetaObject::invokeMethod(notice, "OnClose");
    QVERIFY(notice->isVisible());
    QVERIFY(notice->CloseTimer()->isActive());
    MoveCursorAway();
    QMetaObject::invokeMethod(notice, "OnClose");
    QVERIFY(!notice->isVisible());
}

void TestNotices::reusedAndRestarted()
{
    QWidget parent;
    CInformationDlg::ShowInformation(QStringLiteral("first"), &parent, false);
    CInformationDlg* notice = CInformationDlg::Current();
    // Halfway through the timer: had the second call not restarted it, about 1500 ms would remain
    // instead of more than 2500.
    QTest::qWait(1500);
    CInformationDlg::ShowInformation(QStringLiteral("second"), &parent, false);
    QCOMPARE(CInformationDlg::Current(), notice);
    QCOMPARE(notice->PathBrowser()->toPlainText(), QStringLiteral("second"));
    QVERIFY(notice->CloseTimer()->remainingTime() > 2500);
}

void TestNotices::newNoticeAfterItsParentWent()
{
    auto parent = std::make_unique<QWidget>();
    CInformationDlg::ShowInformation(QStringLiteral("a"), parent.get(), false);
    QPointer<CInformationDlg> first = CInformationDlg::Current();
    // The notice in use may belong to another parent from an earlier test: start from this one.
    if (first->parentWidget() != parent.get()) {
        // Deleting it lets the next call make a notice owned by this parent, so resetting the
        // parent below is what takes the notice away.
        delete first.data();
        CInformationDlg::ShowInformation(QStringLiteral("a"), parent.get(), false);
        first = CInformationDlg::Current();
    }
    parent.reset();
    // The notice is a child of the parent, so deleting the parent deletes it and clears the
    // QPointer; Current must not keep the dangling pointer either.
    QVERIFY(!first);
    QVERIFY(!CInformationDlg::Current());
    QWidget other;
    CInformationDlg::ShowInformation(QStringLiteral("b"), &other, false);
    QVERIFY(CInformationDlg::Current());
    QCOMPARE(CInformationDlg::Current()->parentWidget(), &other);
}

void TestNotices::links_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("href");
    // The href is the folder of the path with the file name dropped, as QUrl encodes it: the
    // apostrophe and the ampersand stay as they are, while angle brackets, blanks, the hash and
    // non-ASCII letters (from their UTF-8 bytes) are percent-encoded.
    QTest::newRow("snapshot") << "/home/op/cap/20240305/a.jpg"
                              << "file:///home/op/cap/20240305";
    QTest::newRow("apostrophe in a folder") << "/home/op/it's/a.jpg"
                                            << "file:///home/op/it's";
    QTest::newRow("markup and ampersand") << "/tmp/a<b>&c/x.mp4"
                                          << "file:///tmp/a%3Cb%3E&c";
    QTest::newRow("blank and hash") << "/tmp/my clips #1/x.mp4"
                                    << "file:///tmp/my%20clips%20%231";
    QTest::newRow("Chinese folder") << QStringLiteral("/tmp/录像/x.mp4") << "file:///tmp/%E5%BD%95%E5%83%8F";
}

void TestNotices::links()
{
    QFETCH(QString, path);
    QFETCH(QString, href);
    QWidget parent;
    CInformationDlg::ShowInformation(path, &parent, true);
    const QTextBrowser* browser = CInformationDlg::Current()->PathBrowser();
    QCOMPARE(AnchorOf(browser), href);
    // Turning the href back into a local path must give what FolderOf gives, so the link and the
    // folder it names always agree.
    QCOMPARE(QUrl(href).toLocalFile(), CInformationDlg::FolderOf(path));
    // The link's text is the whole path, as it stands.
    QCOMPARE(browser->toPlainText(), path);
}

void TestNotices::linkClickOpensTheFolder()
{
    UrlCatcher catcher;
    // Sends file URLs to catcher.Open instead of the desktop; the handler is removed before the
    // checks because a failed QCOMPARE returns at once and would leave it pointing at a destroyed
    // local.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QWidget parent;
    CInformationDlg::ShowInformation(QStringLiteral("/tmp/clips/20240305/b.mp4"), &parent, true);
    QTextBrowser* browser = CInformationDlg::Current()->PathBrowser();
    // Emitting anchorClicked with the anchor's own href does what a click on the link does,
    // without needing the mouse on the right spot.
    emit browser->anchorClicked(QUrl(AnchorOf(browser)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(), QStringLiteral("/tmp/clips/20240305"));
}

void TestNotices::plainTextIsShownAsItStands()
{
    QWidget parent;
    const QString text = QStringLiteral("<b>No video</b> & found");
    // Passing false shows the text as plain text: tags and the ampersand come back unchanged and
    // no anchor is made.
    CInformationDlg::ShowInformation(text, &parent, false);
    QCOMPARE(CInformationDlg::Current()->PathBrowser()->toPlainText(), text);
    QVERIFY(AnchorOf(CInformationDlg::Current()->PathBrowser()).isEmpty());
}

void TestNotices::snapshotNotice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("20240305/ch01.jpg"));
    QDir().mkpath(QFileInfo(path).path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    QWidget parent;
    CSnapshotInfoWnd::ShowSnapshotInfo(path, &parent);
    CSnapshotInfoWnd* notice = CSnapshotInfoWnd::Current();
    QVERIFY(notice && notice->isVisible());
    // The snapshot notice is a separate window from the information notice, so both can be shown
    // at once.
    QVERIFY(notice != static_cast<CSnapshotInfoWnd*>(CInformationDlg::Current()));
    QVERIFY(notice->PictureLabel()->isVisible());
    QVERIFY(!notice->PictureLabel()->pixmap().isNull());
    QCOMPARE(QUrl(AnchorOf(notice->PathBrowser())).toLocalFile(), QFileInfo(path).path());

    // A snapshot that is gone still shows the notice and the link, with no picture.
    const QString gone = dir.filePath(QStringLiteral("20240305/gone.jpg"));
    // The same snapshot notice is reused; a file that cannot be loaded leaves the picture empty
    // but still updates the stored path and the folder link.
    CSnapshotInfoWnd::ShowSnapshotInfo(gone, &parent);
    QCOMPARE(CSnapshotInfoWnd::Current(), notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->PictureLabel()->pixmap().isNull());
    QCOMPARE(notice->SnapshotPath(), gone);
    QCOMPARE(QUrl(AnchorOf(notice->PathBrowser())).toLocalFile(), QFileInfo(gone).path());
}

// Texts against a room measured as lines of 10 characters, 15 pixels each.
void TestNotices::elideMiddleToFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("shown");
    // 42 characters need ceil(42/10) = 5 lines, or 75 pixels, so a room of 75 shows the path
    // unchanged.
    const QString path = QStringLiteral("/home/operator/Videos/20261212/NVR_1_1.jpg");  // 42 characters
    QTest::newRow("fits") << path << 75 << path;
    QTest::newRow("just fits") << QStringLiteral("0123456789") << 15 << QStringLiteral("0123456789");
    // A third of what is kept from the start, the rest from the end.
    QTest::newRow("a line less") << path << 60 << QStringLiteral("/home/operato…ideos/20261212/NVR_1_1.jpg");
    // One line holds 10 characters: an ellipsis plus 9 kept, 3 from the start and 6 from the end.
    QTest::newRow("one line") << path << 15 << QStringLiteral("/ho…_1.jpg");
    // No room gives an empty string, which the measure reports as 0 pixels high.
    QTest::newRow("no room") << path << 0 << QString();
    // Each emoji is two UTF-16 units, so the text is 16 units long and 9 units are kept; a third
    // from the start would end inside the first pair, so the start keeps only "ab" and the end
    // takes 7 units.
    QTest::newRow("a character written as two")
        << QStringLiteral("ab\U0001F600cdefghij\U0001F600kl") << 15 << QStringLiteral("ab…hij\U0001F600kl");
}

void TestNotices::elideMiddleToFit()
{
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(QString, shown);
    // The measure used here: empty text is 0 pixels, otherwise the number of 10-character lines,
    // rounded up, times 15.
    const auto lines = [](const QString& t) { return t.isEmpty() ? 0 : int((t.size() + 9) / 10) * 15; };
    QCOMPARE(ElideMiddleToFit(text, room, lines), shown);
}

void TestNotices::snapshotPathShownWhole_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short") << QStringLiteral("20240305/Capture") << true;
    QTest::newRow("under a home folder") << QStringLiteral("home/operator/Videos/Varpen/20261212/Capture") << true;
    QTest::newRow("Chinese folders") << QStringLiteral("home/操作员/视频/Varpen/20261212/Capture") << true;
    // Only this folder is long enough that showing it whole would leave the picture less than a
    // third of the notice, so only this row expects an elided path.
    QTest::newRow("deep") << QStringLiteral(
                                 "media/operator/Backup drive of the east gate/recordings copied/"
                                 "Varpen snapshots of the year/20261212/Capture")
                          << false;
}

// The notice shows the whole path below the picture, over the lines it needs; a path that would
// leave the picture less than a third of the notice loses part of its middle, never its file
// name. Nothing of what it shows is hidden.
void TestNotices::snapshotPathShownWhole()
{
    QFETCH(QString, folder);
    QFETCH(bool, whole);
    // Under the station's style and style sheet, whose rules for text boxes the notice's path
    // box must not keep (a minimum height of one line).
    const StationLook look;
    // Without the station's style sheet the path box would not carry the one-line minimum that
    // this test guards against.
    QVERIFY(look.SheetLoaded());
    // The fixed template gives every run a prefix of the same length, so whether a row fits
    // depends only on its folder.
    QTemporaryDir dir(QStringLiteral("/tmp/vXXXXXX"));
    const QString path = dir.filePath(folder + QStringLiteral("/NVR_1_20261212101500123456.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QImage image(704, 576, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    QWidget parent;
    CSnapshotInfoWnd::ShowSnapshotInfo(path, &parent);
    CSnapshotInfoWnd* notice = CSnapshotInfoWnd::Current();
    // Waits until the window is exposed so that the layout has set the final sizes measured below.
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    QTextBrowser* browser = notice->PathBrowser();
    const QString shown = browser->toPlainText();
    if (whole) {
        QCOMPARE(shown, path);
    } else {
        // U+2026 is the ellipsis; the shown text must also keep the whole file name and the path's
        // first four characters.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QFileInfo(path).fileName()), qPrintable(shown));
        QVERIFY2(shown.startsWith(path.left(4)), qPrintable(shown));
    }
    // Every line of it inside the browser, the browser inside the notice, the picture above it.
    const QString where = QStringLiteral("document %1 in %2x%3")
                              .arg(browser->document()->size().height())
                              .arg(browser->viewport()->width())
                              .arg(browser->viewport()->height());
    // A document taller or wider than the viewport would put part of the path out of sight behind
    // a scroll bar.
    QVERIFY2(browser->document()->size().height() <= browser->viewport()->height(), qPrintable(where));
    QVERIFY2(browser->document()->size().width() <= browser->viewport()->width(), qPrintable(where));
    QVERIFY(notice->rect().contains(browser->geometry()));
    const QRect picture = notice->PictureLabel()->geometry();
    QVERIFY2(picture.bottom() < browser->geometry().top() && picture.height() >= notice->height() / 3,
             qPrintable(QStringLiteral("picture %1 high").arg(picture.height())));
    QCOMPARE(QUrl(AnchorOf(browser)).toLocalFile(), QFileInfo(path).path());
}

void TestNotices::snapshotDoubleClickOpensViewers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    QWidget parent;
    CSnapshotInfoWnd::ShowSnapshotInfo(path, &parent);
    CSnapshotInfoWnd* notice = CSnapshotInfoWnd::Current();
    // A double-click hides the notice, and each double-click opens a viewer as a child of the
    // parent: two double-clicks, two viewers.
    QTest::mouseDClick(notice, Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    CSnapshotInfoWnd::ShowSnapshotInfo(path, &parent);
    QTest::mouseDClick(notice, Qt::LeftButton);
    const QList<SnapShotDialog*> viewers = parent.findChildren<SnapShotDialog*>();
    QCOMPARE(viewers.size(), 2);
    for (SnapShotDialog* viewer : viewers) {
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
    }
    QPointer<SnapShotDialog> first = viewers.first();
    first->close();
    // The viewers delete themselves on close, but later in the event loop, so QTRY waits until the
    // QPointer is cleared.
    QTRY_VERIFY(!first);
}

void TestNotices::warnInfoFromAnotherThread()
{
    CPromptScript script(1);
    // The first use of the poster is on a worker thread, as the engine's are.
    std::thread worker([] {
        // GetInstance is first called here on the worker thread, so this also tests where the
        // instance is made.
        CWarnInfoDlg::GetInstance()->PostMsgInfo(QStringLiteral("Error"), QStringLiteral("Write file exception."));
    });
    worker.join();
    // The message crosses to the GUI thread through the event loop, so the count is polled rather
    // than read once.
    QTRY_COMPARE(script.Count(CPrompt::Warn), 1);
    // Even when first reached from the worker, the instance must belong to the GUI thread, where
    // its message boxes can be shown.
    QCOMPARE(CWarnInfoDlg::GetInstance()->thread(), QCoreApplication::instance()->thread());
    QCOMPARE(script.Prompts().first().title, QStringLiteral("Error"));
    QCOMPARE(script.Prompts().first().text, QStringLiteral("Write file exception."));
}

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
