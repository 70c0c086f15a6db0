/*
 * Frameless notices that appear at the bottom right of the screen and hide after a timer, which
 * restarts while the pointer is over them. Each kind keeps a single shared instance in a static
 * QPointer; the pointer clears itself when a closed notice deletes itself. ShowInformation and
 * ShowSnapshotInfo reuse that instance, place it, fill it, show it, restart its timer and report
 * it to CPromptHook. The snapshot notice adds a picture above a path that is fitted to the space
 * left over, and a double-click opens the snapshot viewer. CWarnInfoDlg is a singleton kept on the
 * GUI thread, so a warning posted from any thread runs its modal dialog there.
 */
#include "widgets/CInformationDlg.h"

#include "widgets/CWarnDlg.h"
#include "widgets/ElideToFit.h"
#include "widgets/PromptHook.h"
#include "widgets/SnapShotDialog.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

// Picture on row 0 taking the spare height; under it a path box at most 160 wide and 25 high. The
// box opens no links itself, so a click only emits anchorClicked.
void Ui::CUiSnapshotInfoWnd::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("CUiSnapshotInfoWnd"));
    frame->resize(200, 150);
    frame->setStyleSheet(QStringLiteral("QWidget#CUiSnapshotInfoWnd{background: rgb(15, 15, 15); border: 2px;}"));
    frame->setWindowTitle(QCoreApplication::translate("CUiSnapshotInfoWnd", "Form"));
    gridLayout = new QGridLayout(frame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(3);
    gridLayout->setContentsMargins(20, -1, 20, 2);
    m_pLabelPic = new QLabel(frame);
    m_pLabelPic->setObjectName(QStringLiteral("m_pLabelPic"));
    m_pLabelPic->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pLabelPic->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    m_pLabelPic->setScaledContents(true);
    gridLayout->addWidget(m_pLabelPic, 0, 0, 1, 1);
    m_pLabelPath = new QTextBrowser(frame);
    m_pLabelPath->setObjectName(QStringLiteral("m_pLabelPath"));
    m_pLabelPath->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pLabelPath->setMinimumSize(QSize(160, 0));
    m_pLabelPath->setMaximumSize(QSize(160, 25));
    m_pLabelPath->setStyleSheet(QStringLiteral("background: rgb(15, 15, 15);\ncolor: rgb(255, 255, 255);"));
    m_pLabelPath->setFrameShape(QFrame::NoFrame);
    m_pLabelPath->setOpenLinks(false);
    m_pLabelPath->setOpenExternalLinks(false);
    m_pLabelPath->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridLayout->addWidget(m_pLabelPath, 1, 0, 1, 1);
}

namespace {
QPointer<CInformationDlg>& InformationNotice()
{
    static QPointer<CInformationDlg> notice;
    return notice;
}
QPointer<CSnapshotInfoWnd>& SnapshotNotice()
{
    static QPointer<CSnapshotInfoWnd> notice;
    return notice;
}

// Uses the screen of the parent, or the primary screen without one; with no screen at all the
// notice stays where it is. The available geometry leaves out areas the system reserves.
void PlaceBottomRight(QWidget* notice, QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect r = screen->availableGeometry();
    notice->move(r.right() - notice->width(), r.bottom() - notice->height());
}

void ReportNotice(const QString& className, const QString& text, QWidget* notice)
{
    CPrompt prompt;
    prompt.kind = CPrompt::Notice;
    prompt.className = className;
    prompt.text = text;
    prompt.dialog = notice;
    CPromptHook::Notify(prompt);
}
}  // namespace

CInformationDlg::CInformationDlg(QWidget* parent) : QFrame(parent)
{
    // Plain text unless a caller turns link mode on before SetText.
    m_bLink = false;
    m_ui.setupUi(this);
    connect(m_ui.m_pLabelPath, &QTextBrowser::anchorClicked, this, &CInformationDlg::OnAnchorClicked);
    ShowPicture(false);
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CInformationDlg::OnClose);
    // Frameless and always on top; the fixed 200 by 150 size is what the snapshot layout measures
    // against.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen);
    setFixedSize(200, 150);
}

CInformationDlg::~CInformationDlg() = default;

void CInformationDlg::ShowPicture(bool show)
{
    m_ui.m_pLabelPic->setVisible(show);
}

// The part before the last "/", or the whole string when it has none: "/a/b/c.png" gives "/a/b"
// and "c.png" gives "c.png".
QString CInformationDlg::FolderOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash);
}

// The link points at the file's folder, while `shown` is what the reader sees. For "/x.png"
// FolderOf gives "", so the root "/" is used. Both the href and the shown text are HTML-escaped.
QString CInformationDlg::LinkHtml(const QString& path, const QString& shown, const QString& style)
{
    QString folder = FolderOf(path);
    if (folder.isEmpty() && path.startsWith(QLatin1Char('/')))
        folder = QStringLiteral("/");  // a file at the root
    const QString href = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    return QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(href.toHtmlEscaped(), style, shown.toHtmlEscaped());
}

void CInformationDlg::SetText(const QString& text)
{
    // Lifts the 25-pixel cap that setupUi put on the path box, so that text can take more lines.
    m_ui.m_pLabelPath->setMaximumHeight(16777215);
    if (!m_bLink) {
        // Clears any selection or cursor left by the previous text before the new text is set.
        m_ui.m_pLabelPath->setTextCursor(QTextCursor());
        m_ui.m_pLabelPath->setPlainText(text);
        return;
    }
    m_ui.m_pLabelPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_ui.m_pLabelPath->setHtml(
        LinkHtml(text, text, QStringLiteral("background-color:transparent;border:none;color: rgb(255, 255, 255);")));
}

void CInformationDlg::StartCloseTimer()
{
    m_pTimer->start(kShow_ms);
}

void CInformationDlg::OnClose()
{
    // While the pointer is over the notice, it waits another full period instead of hiding.
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        StartCloseTimer();
    else
        hide();
}

void CInformationDlg::OnAnchorClicked(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

CInformationDlg* CInformationDlg::Current()
{
    return InformationNotice().data();
}

void CInformationDlg::ShowInformation(const QString& text, QWidget* parent, bool isLink)
{
    QPointer<CInformationDlg>& notice = InformationNotice();
    // The first call creates the notice with this parent; later calls reuse it whatever parent
    // they pass, but still place it by their own parent's screen.
    if (!notice) {
        notice = new CInformationDlg(parent);
        notice->setAttribute(Qt::WA_DeleteOnClose);
    }
    PlaceBottomRight(notice, parent);
    notice->SetLinkMode(isLink);
    notice->SetText(text);
    notice->show();
    // Started after show, so each new message gets a full display period.
    notice->StartCloseTimer();
    ReportNotice(QStringLiteral("CInformationDlg"), text, notice);
}

CSnapshotInfoWnd::CSnapshotInfoWnd(QWidget* parent) : CInformationDlg(parent)
{
    ShowPicture(true);
    SetLinkMode(true);
    // The path wraps, at a "/" where it can, over the lines it needs below the picture.
    m_ui.m_pLabelPath->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_ui.m_pLabelPath->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The picture is scaled to the room the path leaves it, however large the picture.
    m_ui.m_pLabelPic->setMinimumSize(1, 1);
}

CSnapshotInfoWnd::~CSnapshotInfoWnd() = default;

CSnapshotInfoWnd* CSnapshotInfoWnd::Current()
{
    return SnapshotNotice().data();
}

void CSnapshotInfoWnd::SetSnapshot(const QString& path)
{
    m_strSnapshotPath = path;
    // The whole path, over as many lines as it needs while the picture keeps a third of the
    // notice's height; a longer one loses part of its middle, its file name kept.
    QTextBrowser* browser = m_ui.m_pLabelPath;
    ensurePolished();  // measured in the faces and margins the style sheet gives
    const QString style = QStringLiteral("color: rgb(255, 255, 255);");
    const int frame = browser->height() - browser->contentsRect().height();
    auto heightOf = [&](const QString& shown) {
        browser->setHtml(LinkHtml(path, shown, style));
        browser->document()->setTextWidth(browser->contentsRect().width());
        return int(std::ceil(browser->document()->size().height())) + frame;
    };
    const QMargins margins = m_ui.gridLayout->contentsMargins();
    // Room for the path: the notice's height less the layout's vertical margins, one spacing and a
    // third kept for the picture. With 150 high, margins of 9 and 2 and spacing 3, that is 150 - 9
    // - 2 - 3 - 50 = 86.
    const int room = height() - margins.top() - margins.bottom() - m_ui.gridLayout->verticalSpacing() - height() / 3;
    // heightOf rewrites the browser with each trial text, so the browser may still hold a trial
    // text after this call.
    const QString shown = ElideMiddleToFit(path, room, heightOf);
    // Measuring `shown` again also leaves it as the browser's content; the fixed height then locks
    // that height, and the picture takes the rest.
    browser->setFixedHeight(std::max(0, heightOf(shown)));
    // A snapshot that is gone shows an empty picture (the fallback image is not among ours).
    const QPixmap picture =
        QFileInfo::exists(path) ? QPixmap(path) : QPixmap(QStringLiteral(":images/Import/importStream.png"));
    m_ui.m_pLabelPic->setPixmap(picture);
}

void CSnapshotInfoWnd::ShowSnapshotInfo(const QString& path, QWidget* parent)
{
    QPointer<CSnapshotInfoWnd>& notice = SnapshotNotice();
    if (!notice) {
        notice = new CSnapshotInfoWnd(parent);
        notice->setAttribute(Qt::WA_DeleteOnClose);
    }
    PlaceBottomRight(notice, parent);
    notice->SetSnapshot(path);
    notice->show();
    notice->StartCloseTimer();
    ReportNotice(QStringLiteral("CSnapshotInfoWnd"), path, notice);
}

void CSnapshotInfoWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The viewer opens on the notice's parent and the notice hides at once, leaving its timer to
    // run out.
    auto* viewer = new SnapShotDialog(parentWidget());
    viewer->SetImagePath(m_strSnapshotPath);
    viewer->show();
    hide();
    CInformationDlg::mouseDoubleClickEvent(e);
}

CWarnInfoDlg::CWarnInfoDlg() = default;

CWarnInfoDlg* CWarnInfoDlg::GetInstance()
{
    static std::once_flag once;
    static CWarnInfoDlg* instance = nullptr;
    // call_once makes the creation happen exactly once, even when several threads ask first at the
    // same time.
    std::call_once(once, [] {
        instance = new CWarnInfoDlg;
        // The object, and so its slot, lives on the GUI thread whichever thread used it first.
        if (QCoreApplication::instance() && instance->thread() != QCoreApplication::instance()->thread())
            instance->moveToThread(QCoreApplication::instance()->thread());
        // The connection is made once, here, so that each emit reaches ShowMsgInfo once; from
        // another thread it is queued to the GUI thread, where the instance now lives.
        connect(instance, &CWarnInfoDlg::ShowMsgInfoSig, instance, &CWarnInfoDlg::ShowMsgInfo);
    });
    return instance;
}

void CWarnInfoDlg::PostMsgInfo(const QString& strTitle, const QString& strContent)
{
    emit ShowMsgInfoSig(strTitle, strContent);
}

void CWarnInfoDlg::SetParentWidget(QWidget* parent)
{
    // Stored on the singleton whichever object this is called through.
    GetInstance()->m_parent = parent;
}

void CWarnInfoDlg::ShowMsgInfo(QString strTitle, QString strContent)
{
    // A new dialog on the stack for each message, parented to the widget last set.
    CWarnDlg dialog(m_parent);
    dialog.ExecWarn(strTitle, strContent);
}
