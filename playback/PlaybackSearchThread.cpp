/*
 * Runs a recording search on a worker thread, one window at a time, and hands the results to the
 * search data on the GUI thread. Start copies the search parameters and makes one job for each
 * searched window that has an engine. run calls each job's SearchFiles, turns the files into
 * time-line segments, queues each result under the mutex, and then emits SendWriteOver. The GUI
 * thread applies the batch with TakeResults once it is reported, or with StopAndTakeResults at any
 * time. m_taken lets only one of these two apply a batch.
 */
#include "playback/PlaybackSearchThread.h"

#include "app/ThreadHandOver.h"
#include "app/WallClock.h"
#include "app/WorkerHooks.h"
#include "engine/LocalIndex.h"
#include "engine/PlayBackInteraction.h"
#include "playback/PlaybackEngines.h"
#include "playback/PlaybackSearchData.h"
#include "playback/PlaybackSearchRules.h"
#include "timeline/RecordTypes.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QScopeGuard>

CPlaybackSearchThread::CPlaybackSearchThread(CPlaybackSearchData* param, const CPlaybackEngines* engines,
                                             QObject* parent)
    : QThread(parent), m_param(param), m_engines(engines)
{
}

CPlaybackSearchThread::~CPlaybackSearchThread()
{
    // wait blocks until run returns, and run only checks the stop flag between windows, so a
    // SearchFiles call in progress finishes before the hand-over.
    OnStopThread();
    wait();
    // The engines kept for the thread go with this object, after the thread's last use of them.
    ThreadHandOver::Joined(this);
}

void CPlaybackSearchThread::Start()
{
    // A search already running, or missing data or engines, makes the call do nothing.
    if (isRunning() || !m_param || !m_engines)
        return;
    m_jobs.clear();
    const int first = m_param->searchFirstWindow;
    const int last = first + m_param->searchedCount;
    // Windows past the 16th are skipped, and a window without an engine gets no job and therefore
    // no result.
    for (int window = first; window < last && window < PlaybackSearch::kWindowCount; ++window) {
        if (CPlayBackInteraction* engine = m_engines->PlayerAt(window))
            m_jobs.push_back({window, engine});
    }
    // The parameters are copied here, so run never reads m_param from the worker thread.
    m_diskPath = Varpen::PathToBytes(m_param->diskPath);
    m_begin = m_param->searchBegin;
    m_end = m_param->searchEnd;
    m_recordType = m_param->recordType;
    {
        // The flags are reset before the thread starts, so a batch from an earlier search cannot
        // be taken as this one's.
        QMutexLocker lock(&m_mutex);
        m_results.clear();
        m_current = -1;
        m_running = true;
        m_reported = false;
        m_taken = false;
    }
    start(QThread::InheritPriority);
}

void CPlaybackSearchThread::OnStopThread()
{
    QMutexLocker lock(&m_mutex);
    m_running = false;
}

bool CPlaybackSearchThread::Running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

bool CPlaybackSearchThread::IsStopped() const
{
    return !Running();
}

bool CPlaybackSearchThread::ResultsTaken() const
{
    QMutexLocker lock(&m_mutex);
    return m_taken;
}

void CPlaybackSearchThread::run()
{
    // Runs on every way out of run, including a stop partway through the jobs.
    const auto leave = qScopeGuard([this] { ThreadHandOver::Leave(this); });
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        const Job& job = m_jobs[i];
        {
            QMutexLocker lock(&m_mutex);
            if (!m_running)
                break;
            // Marks the window in flight, so StopAndTakeResults can report it.
            m_current = int(i);
        }
        WorkerHooks::Reach(WorkerHooks::Point::RecordSearchWindow);
        Result result;
        result.window = job.window;
        result.ok = job.engine->SearchFiles(result.files, m_diskPath, m_begin, m_end, m_recordType);
        // A failed search keeps no partial files; the window still gets an empty entry, and Apply
        // lists it as failed.
        if (!result.ok)
            result.files.clear();
        for (const Varpen::SingleFilePtr& file : result.files) {
            if (!file)
                continue;
            result.segments.append(RecordTypes::MakeSegment(
                WallDateTime(file->GetStartTime()), WallDateTime(file->GetEndTime()), int(file->GetRecordType())));
        }
        // Storing the result and clearing m_current under one lock means a stop sees the window
        // either in flight or stored, never both.
        QMutexLocker lock(&m_mutex);
        m_results.push_back(std::move(result));
        m_current = -1;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Set even when the loop stopped early, so TakeResults can apply whatever finished.
        m_reported = true;
    }
    emit SendWriteOver();
}

bool CPlaybackSearchThread::TakeResults(QList<int>* failed)
{
    std::vector<Result> results;
    {
        QMutexLocker lock(&m_mutex);
        // Applies only after the thread reported, and only once per search.
        if (!m_reported || m_taken || !m_param)
            return false;
        m_taken = true;
        results.swap(m_results);
    }
    Apply(results, failed);
    return true;
}

int CPlaybackSearchThread::StopAndTakeResults(QList<int>* failed)
{
    std::vector<Result> results;
    int busy = -1;
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        // Unlike TakeResults, this does not wait for the report: the windows finished so far are
        // applied now. The return value is the window still being searched, or -1.
        if (m_taken || !m_param)
            return -1;
        m_taken = true;
        results.swap(m_results);
        // No job starts after the stop: this one is the last the thread touches.
        if (m_current >= 0)
            busy = m_jobs[size_t(m_current)].window;
    }
    Apply(results, failed);
    return busy;
}

void CPlaybackSearchThread::Apply(std::vector<Result>& results, QList<int>* failed)
{
    for (Result& result : results) {
        // Each reported window's entries are replaced, not merged. Windows without a result keep
        // their earlier entries.
        m_param->RemoveWindowEntries(result.window);
        m_param->filesByWindow[result.window] = std::move(result.files);
        m_param->segmentsByWindow[result.window] = std::move(result.segments);
        if (!result.ok && failed)
            failed->append(result.window);
    }
}

void CPlaybackSearchThread::KeepEngine(std::unique_ptr<CPlayBackInteraction> engine)
{
    // A null engine is ignored. The kept engines live until this object is destroyed.
    if (engine)
        m_kept.push_back(std::move(engine));
}

QList<int> CPlaybackSearchThread::Windows() const
{
    QList<int> windows;
    for (const Job& job : m_jobs)
        windows.append(job.window);
    return windows;
}
