/*
 * Owns one playback engine per window in a map guarded by playersLock, next to the window list,
 * the files and segments per window, and a sync object. BindChannel, TakePlayer and ReleaseAll
 * move engines into and out of the map, holding the lock only around the map itself. Resetting
 * windows, clearing per-window entries and removing engines from sync happen outside that lock.
 */
#include "playback/PlayBackWidgetPrivate.h"

#include "app/gui/CommonUtilGui.h"

#include "playback/PlayBackWidget.h"
#include "playback/PlaybackDownLoad.h"
#include "widgets/CVolumeButton.h"

#include <QIcon>
#include <QMutexLocker>

CPlayBackWidgetPrivate::CPlayBackWidgetPrivate(QWidget* pageWidget) : page(pageWidget) {}

CPlayBackWidgetPrivate::~CPlayBackWidgetPrivate()
{
    StopEngines();
}

CPlayBackInteraction* CPlayBackWidgetPrivate::CurrentPlayer() const
{
    return PlayerAt(GetCurrentIndex());
}

CDownloadWindowSource CPlayBackWidgetPrivate::DownloadSource() const
{
    CDownloadWindowSource source;
    // Both lambdas capture this, so the returned source is only usable while this object lives.
    source.engine = [this](int window) { return PlayerAt(window); };
    source.files = [this](int window) { return FilesOf(window); };
    return source;
}

void CPlayBackWidgetPrivate::SetCurrentWindowIndex(int window)
{
    // If the move fails or there is no volume button, the button is left as it was. Otherwise it
    // is enabled only while the new window's engine plays; in every other case it is disabled and
    // shows the muted icon.
    if (!MoveCurrentWindow(window) || !volumeButton)
        return;
    CPlayBackInteraction* player = PlayerAt(window);
    if (player && player->IsPlaying()) {
        volumeButton->setEnabled(true);
    } else {
        volumeButton->setEnabled(false);
        volumeButton->setIcon(CCommonUtil::LoadIcon(QStringLiteral(":/images/public/Volume/BigCloseSound.png")));
    }
}

QList<CPlaybackWnd*> CPlayBackWidgetPrivate::Windows() const
{
    return QList<CPlaybackWnd*>(windows.begin(), windows.end());
}

void CPlayBackWidgetPrivate::BindChannel(int window, std::unique_ptr<CPlayBackInteraction> player)
{
    // An out-of-range window changes nothing, and the passed engine is destroyed when the function
    // returns.
    if (window < 0 || window >= kWindowCount)
        return;
    // The old engine stays in the map while the window is reset: what the reset ends (the
    // download dialog's job) still finds the window bound.
    if (CPlayBackInteraction* old = PlayerAt(window)) {
        old->StopPlayback();
        RemoveWindowEntries(window);
        if (window < int(windows.size()))
            windows[size_t(window)]->ResetPlayWnd();
        if (sync)
            sync->RemoveInteraction(old);
    }
    // The old engine is destroyed while the lock is held. A null player then removes the window's
    // entry instead of storing an empty pointer.
    QMutexLocker lock(&playersLock);
    const auto it = players.find(window);
    if (it != players.end())
        it->second.reset();
    if (player)
        players[window] = std::move(player);
    else
        players.erase(window);
}

std::unique_ptr<CPlayBackInteraction> CPlayBackWidgetPrivate::TakePlayer(int window)
{
    // Returns null when the window has no entry. The engine is handed to the caller without
    // StopPlayback being called, unlike in BindChannel.
    std::unique_ptr<CPlayBackInteraction> taken;
    {
        QMutexLocker lock(&playersLock);
        const auto it = players.find(window);
        if (it == players.end())
            return nullptr;
        taken = std::move(it->second);
        players.erase(it);
    }
    RemoveWindowEntries(window);
    if (sync && taken)
        sync->RemoveInteraction(taken.get());
    return taken;
}

void CPlayBackWidgetPrivate::ResetAll()
{
    // The engines returned by ReleaseAll are destroyed by clear() while playersLock is held.
    std::vector<std::unique_ptr<CPlayBackInteraction>> gone = ReleaseAll();
    QMutexLocker lock(&playersLock);
    gone.clear();
}

std::vector<std::unique_ptr<CPlayBackInteraction>> CPlayBackWidgetPrivate::ReleaseAll()
{
    for (CPlaybackWnd* wnd : windows)
        wnd->ResetPlayWnd();
    searchedCount = 0;
    // Begin and end both become the current wall-clock second, so the search range is empty.
    searchBegin = searchEnd = time_t(WallSeconds(WallNow()));
    filesByWindow.clear();
    segmentsByWindow.clear();
    if (sync)
        sync->StopAll();
    std::map<int, std::unique_ptr<CPlayBackInteraction>> taken;
    {
        QMutexLocker lock(&playersLock);
        // The swap leaves players empty under the lock, so stopping the engines below runs without
        // holding it.
        taken.swap(players);
    }
    // Each engine ends its own player before it goes.
    std::vector<std::unique_ptr<CPlayBackInteraction>> gone;
    for (auto& [window, player] : taken) {
        // Null entries are skipped and are not returned.
        if (!player)
            continue;
        player->StopPlayback();
        gone.push_back(std::move(player));
    }
    return gone;
}

bool CPlayBackWidgetPrivate::IsFullScreen() const
{
    // qobject_cast gives null when the page is not a CPlayBackWidget, and the result is then
    // false.
    const auto* widget = qobject_cast<const CPlayBackWidget*>(page);
    return widget && widget->IsFullScreen();
}

void CPlayBackWidgetPrivate::ToggleFullScreen()
{
    if (auto* widget = qobject_cast<CPlayBackWidget*>(page))
        widget->OnFullScreenCtrl();
}
