#pragma once

#include <QApplication>
#include <QSize>
#include <QString>

#include "app/StartupNotice.h"

#include <future>
#include <memory>

class QLockFile;

// The program's application object. While it is built it sets the font, style, style sheet,
// plug-in path, reads "Setup.xml", installs the translators of the chosen language, and takes
// the one-running-copy lock named by `key`. The image format plug-ins and the machine's font list
// are loaded, and the painter's helper threads started, on a worker from the start on while the
// window is built (the first image read or text measured waits for them).
class COstraApplication : public QApplication {
    Q_OBJECT
public:
    COstraApplication(int& argc, char** argv, QString key);
    ~COstraApplication() override;

    // Tells the operator and returns true when another copy of the program runs. The lock is
    // taken on a worker from the application object's start: the first call waits for it.
    bool IsAlreadyRunning();
    // Tells the operator and returns true when the primary screen is below 1024x768.
    bool IsScreenTooSmall();

    // The rule of IsScreenTooSmall on a given screen size.
    static bool ScreenSizeTooSmall(const QSize& screen);
    // Path of the lock file that marks a running copy for `key`.
    static QString LockFilePath(const QString& key);

private:
    // What the worker taking the lock came to.
    struct LockTaken {
        std::unique_ptr<QLockFile> lock;  // held when this is the one running copy
        bool alreadyRunning = false;
        bool failed = false;  // the lock could not be made at all
    };
    static LockTaken TakeLock(const QString& path);
    // The worker's outcome, waited for once.
    void WaitForLock();

    bool m_alreadyRunning = false;
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    std::future<LockTaken> m_lockTaken;
    StartupNoticeHandler m_previousNoticeDialog;  // put back when this object goes
    std::future<void> m_preload;                  // the worker loading the plug-ins and the font list
};
