#include "app/gui/OstraApplication.h"

#include "app/ClientSetup.h"
#include "app/CommonUtil.h"
#include "app/Logging.h"
#include "app/StartupNotice.h"
#include "app/gui/OstraStyle.h"
#include "app/gui/StartupNoticeDialog.h"
#include "platform/system/system.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QLockFile>
#include <QStandardPaths>

COstraApplication::COstraApplication(int& argc, char** argv, QString key)
    : QApplication(argc, argv), m_key(std::move(key))
{
    // One running copy: a lock file holding this process's id. A copy that crashed or was
    // killed leaves a lock whose process is gone, which the next start takes over. The lock is
    // taken on a worker while the rest is set up (its file is written through to the disk,
    // milliseconds where the runtime folder is not in memory); IsAlreadyRunning waits for it.
    m_lockTaken = std::async(std::launch::async, &COstraApplication::TakeLock, LockFilePath(m_key));

    // From here on a start-up notice without a handler shows in the foundation's own dialog.
    m_previousNoticeDialog = SetStartupNoticeDialog(ShowStartupNoticeDialog);
    setQuitOnLastWindowClosed(false);

    QFont font(QStringLiteral("Arial"), 9);
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    QApplication::setFont(font);

    QApplication::setStyle(new COstraStyle);
    QFile sheet(QStringLiteral(":/qss/Varpen.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromLatin1(sheet.readAll()));
    else
        setStyleSheet(QString());

    QCoreApplication::addLibraryPath(QStringLiteral("%1%2plugins").arg(applicationDirPath(), QStringLiteral("/")));

    // The image format plug-ins (all of them are loaded at the first image read) and the font
    // configuration with the font list (some milliseconds of file reading and parsing) are
    // loaded on a worker from here on: both are shared by all threads under locks of their own, so
    // the GUI thread's first image or text finds them loaded, or waits for them. Last, a smoothed
    // stretch of a small picture starts the painter's helper threads, which split large blends
    // among them: the window's first paint finds them started (they were made on it, some
    // milliseconds).
    m_preload = std::async(std::launch::async, [] {
        (void)QImageReader::supportedImageFormats();
        (void)QFontDatabase::families();
        QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::gray);
        QImage band(64, 512, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&band);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(band.rect(), tile);
    });

    GetClientSetup()->LoadConfig(CCommonUtil::GetConfigFilePath(QStringLiteral("Setup.xml")));
    if (const ClientLanguageProperty* language = GetLanguageManager()->GetCurrentLanguage()) {
        if (language->GetAppTranslator())
            QCoreApplication::installTranslator(language->GetAppTranslator());
        if (language->GetQtTranslator())
            QCoreApplication::installTranslator(language->GetQtTranslator());
    }

    // Tool tips of the kit (class CToolLabel) use a 10-point face of the application font.
    QFont toolTipFont;
    toolTipFont.setPointSize(10);
    QApplication::setFont(toolTipFont, "CToolLabel");
}

COstraApplication::~COstraApplication()
{
    if (m_preload.valid())
        m_preload.wait();
    WaitForLock();
    GetClientSetup()->ClearConfigs();
    m_lock.reset();  // releases the lock when this copy holds it
    SetStartupNoticeDialog(std::move(m_previousNoticeDialog));
}

COstraApplication::LockTaken COstraApplication::TakeLock(const QString& path)
{
    LockTaken taken;
    QDir().mkpath(QFileInfo(path).absolutePath());
    taken.lock = std::make_unique<QLockFile>(path);
    if (!taken.lock->tryLock(0)) {
        taken.alreadyRunning = taken.lock->error() == QLockFile::LockFailedError;
        taken.failed = !taken.alreadyRunning;
    }
    return taken;
}

void COstraApplication::WaitForLock()
{
    if (!m_lockTaken.valid())
        return;
    LockTaken taken = m_lockTaken.get();
    m_lock = std::move(taken.lock);
    m_alreadyRunning = taken.alreadyRunning;
    if (taken.failed)
        qCWarning(lcApp) << "Unable to create single instance.";
}

QString COstraApplication::LockFilePath(const QString& key)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + key + QStringLiteral(".lock");
}

bool COstraApplication::IsAlreadyRunning()
{
    WaitForLock();
    if (m_alreadyRunning)
        ShowStartupNotice(tr("DarizArevudud"), tr("Software is already running."));
    return m_alreadyRunning;
}

bool COstraApplication::ScreenSizeTooSmall(const QSize& screen)
{
    return screen.width() < 1024 || screen.height() < 768;
}

bool COstraApplication::IsScreenTooSmall()
{
    int width_px = 0;
    int height_px = 0;
    if (!Sys_GetScreenSize(&width_px, &height_px)) {
        qCWarning(lcApp) << "No screen to show the program on.";
        width_px = height_px = 0;
    }
    if (!ScreenSizeTooSmall(QSize(width_px, height_px)))
        return false;
    ShowStartupNotice(tr("DarizArevudud"), tr("The least resolution is 1024*768."));
    return true;
}
