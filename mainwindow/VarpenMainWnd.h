// The program's main window: frameless and of a fixed size, with the title bar, a row of four tab
// buttons ("Playback", "View Log", "Config", "About") and the page stack holding the playback
// page, the log page and the settings page. It asks the settings page's save question when the
// operator leaves that page, keeps the playback page's wait overlay in step with tab changes and
// window moves, and ends the program only after the operator confirms the close.
#pragma once

#include "app/ShutdownStep.h"
#include "devicelog/LocalLogWidget.h"
#include "mainwindow/CSettingsWidget.h"
#include "mainwindow/MainTabs.h"
#include "playback/PlayBackWidget.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSize>

class CPushButton;
class CWindowTitle;
class QFrame;
class QGridLayout;
class QPainter;
class QSpacerItem;
class QStackedWidget;
class QWidget;

namespace Ui {
struct CVarpenMainWndClass {
    QWidget* centralWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* pGridLayout = nullptr;
    QSpacerItem* titleSpacer = nullptr;
    QFrame* pTabFrame = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QGridLayout* pGridLayoutFrame = nullptr;
    CPushButton* pBtnPlayBack = nullptr;
    CPushButton* pBtnViewLog = nullptr;
    CPushButton* pBtnConfig = nullptr;
    CPushButton* pBtnAbout = nullptr;
    QSpacerItem* pageSpacer = nullptr;
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
}  // namespace Ui

class CVarpenMainWnd : public QMainWindow {
    Q_OBJECT
public:
    explicit CVarpenMainWnd(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CVarpenMainWnd() override;

    // The playback page's first disk scan, on the first disk offered. Called once, before the
    // window is shown: a quick scan has listed the channels by the window's first paint.
    void StartFirstScan();

    // The fixed size of the window on a screen of `screen` pixels: 1250x750 on a screen wider
    // than 4:3, else 950x780; never larger than `available` (the screen less its panels).
    static QSize WindowSizeFor(const QSize& screen, const QSize& available);

    // Draws the window's frame `picture` over `rect`: its edges, kFrameEdge_px wide, stretched and
    // smoothed along the sides, its middle filling the rest (the window's look of a style sheet
    // "border-image: url(...) 58").
    static void DrawFrame(QPainter* painter, const QRect& rect, const QPixmap& picture);
    static constexpr int kFrameEdge_px = 58;

    // The pages (each null once a confirmed close has destroyed it), the stack, the form and the
    // title bar, for the entry's test hooks and for tests. The log and settings pages are made on
    // first use, when their tab is chosen or they are asked for here: until then an empty
    // stand-in holds each one's place in the stack.
    CPlayBackWidget* PlayBackPage() const { return m_pPlayBackWidget; }
    CLocalLogWidget* LogPage();
    CSettingsWidget* SettingsPage();
    QStackedWidget* Stack() const { return m_pStackedWidget; }
    const Ui::CVarpenMainWndClass& Form() const { return m_ui; }
    CWindowTitle* Title() const { return m_pTitle; }
    int CurrentPage() const { return m_tabs.CurrentPage(); }
    // A close was confirmed: the pages are going (the quit comes after the last one).
    bool IsClosing() const { return m_closing; }
    // What the last save question ended in (NotAsked when none was asked).
    SaveQuestionResult LastSaveQuestion() const { return m_lastSaveQuestion; }

public slots:
    void OnBtnClickedPlayBack();
    void OnBtnClicekdViewLog();
    void OnBtnClicekdConfig();
    void OnBtnClickedAbout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitUi();
    void CheckSaveSettings();
    void Press(MainTabs::Button button);
    void UpdateTabLooks();
    void StopPageWorkers();
    void DestroyPages();
    // One turn of a confirmed close: pieces of the pages' shut-down for a few milliseconds, then
    // back to the event loop.
    void ContinueClose();
    Varpen::ShutdownStep NextClosePiece();
    void ChooseFirstOfferedDisk();
    // The page put in the place of the stand-in at `index` of the stack.
    void PutInStack(QWidget* page, int index);

    static constexpr unsigned kFirstOfferedDisk = 1000;
    // A turn of the close gives the event loop back after this long; a page waiting for its
    // workers to end is asked again after the other.
    static constexpr int kCloseTurn_ms = 3;
    static constexpr int kCloseRetry_ms = 5;

    Ui::CVarpenMainWndClass m_ui;
    QPixmap m_framePicture;  // loaded at the first paint
    QPointer<CPlayBackWidget> m_pPlayBackWidget;
    QPointer<CLocalLogWidget> m_pLocalLogWidget;
    QPointer<CSettingsWidget> m_pSettingsWidget;
    QStackedWidget* m_pStackedWidget = nullptr;
    CWindowTitle* m_pTitle = nullptr;
    MainTabs::CTabState m_tabs;
    SaveQuestionResult m_lastSaveQuestion = SaveQuestionResult::NotAsked;
    bool m_closing = false;  // a close was confirmed: the pages are going
    // The first disk offered through VARPEN_EXTRA_DISKS, once chosen (0: none): a log page made
    // afterwards starts on it too.
    unsigned m_firstOfferedDisk = 0;
};
