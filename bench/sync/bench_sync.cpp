// Windows in step.
// The spread: 4 and 16 windows in synchronous playback at 1x and 8x on camera-like recordings cut
// into short files, so that every run crosses several file changes. A run starts all windows
// together at one time through the controller (as the page does), then samples the time of the
// frame each window shows every 20 ms, until all have passed the second file change; the spread
// of a sample is the latest minus the earliest of those times (recording time). A window changing
// file still shows the last frame of the old file: it counts with that frame until the next
// file's first one.
// The pace: 16 camera-like 1080p windows in step at 1x on two cores for 60 s, across a file
// change, with a burst of competing load (busy loops on the same two cores) for 5 s in the
// middle: the recording seconds per wall second of the slowest window. It runs in a child process
// pinned to the two cores (the last two this process may use, or --cores A,B); where the group
// lost time is told by where its earliest window fell behind the wall clock: at the file changes,
// in and after the burst, or elsewhere, with the time windows spent paused by the step, the
// pictures dropped as late and the clock restarts of the windows (a picture came late after the
// queue ran dry).
//   bench_sync [--cases spread,pace] [--runs N] [--windows 4,16] [--speeds 0,3]
//              [--pace-seconds 60] [--pace-runs 1] [--load-seconds 5] [--load-loops 4] [--cores A,B]
//              [--pace-folder DIR]   (10 runs of each spread case by default; the pace's
//              recordings are kept in DIR and used again when it holds them already)
// Ends with one line per case: aim NAME value V goal G met yes|no. BENCH_TRACE=1 prints where the
// worst spread of each run was, and the pace's group second by second.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "app/WallClock.h"
#include "bench/BenchCommon.h"
#include "engine/PlayBackInteraction.h"
#include "engine/SynPlaybackInteraction.h"
#include "platform/vrend/VideoSurface.h"
#include "platform/vrend/vrend_test.h"

namespace {

constexpr int kSegment_s = 6;
constexpr int kSegments = 8;
constexpr int kSample_ms = 20;

using Bench::IntList;
using Bench::Spin;

struct RunResult {
    std::int64_t worst_ms = -1;
    std::int64_t median_ms = -1;
    int fileChanges = 0;  // the most any window made
    QString worstAt;
    bool started = false;
};

RunResult RunOnce(const QString& dir, time_t t0, time_t dayEnd, int windows, int level, int run_ms, bool trace)
{
    RunResult r;
    std::vector<std::unique_ptr<VideoSurface>> surfaces;
    std::vector<std::unique_ptr<CPlayBackInteraction>> engines;
    Varpen::SynPlaybackInteraction sync;
    for (int c = 1; c <= windows; ++c) {
        surfaces.push_back(std::make_unique<VideoSurface>());
        surfaces.back()->resize(240, 135);
        engines.push_back(std::make_unique<CPlayBackInteraction>());
        CPlayBackInteraction& e = *engines.back();
        e.SetChannel(Varpen::CChannel(c, QStringLiteral("NVR_1")));
        e.SetUseIndex(true);
        Varpen::SingleFileList files;
        e.SearchFiles(files, dir.toStdString(), t0, dayEnd, 0);
        // Every window starts somewhere else, as after a search; the controller brings them together.
        e.StartPlayback(surfaces.back()->surfaceId(), t0 + 1 + c % 3);
        sync.AddInteraction(&e);
    }
    sync.Start();
    sync.SetSpeed(level);
    sync.SetPlayTime(t0);
    sync.SetSpeed(level);
    // From the moment every window shows a frame of the new time.
    std::vector<std::int64_t> last(engines.size(), -1);
    std::vector<int> index(engines.size(), -1), changes(engines.size(), 0);
    QElapsedTimer timer;
    timer.start();
    while (!r.started && timer.elapsed() < 20000) {
        Spin(5);
        r.started = true;
        for (auto& e : engines) {
            vrend::PortStats st;
            if (!vrend_test_GetStats(e->GetPlayPort(), &st) || st.last_shown_time_ms / 1000 < t0 ||
                st.last_shown_time_ms / 1000 > t0 + 1)
                r.started = false;
        }
    }
    if (!r.started) {
        sync.StopAll();
        return r;
    }
    std::vector<std::int64_t> spreads;
    timer.restart();
    // Until every window in step has passed the second file change (windows that fall behind make
    // the run longer, up to four times its length at speed).
    const std::int64_t end_ms = (std::int64_t(t0) + 2 * kSegment_s + kSegment_s / 2) * 1000;
    bool passed = false;
    while (!passed && timer.elapsed() < 4 * run_ms) {
        Spin(kSample_ms);
        QString members;
        for (std::size_t i = 0; i < engines.size(); ++i) {
            CPlayBackInteraction& e = *engines[i];
            const Varpen::PlayState state = e.GetPlayState();
            if (!state.IsPlaying()) {
                last[i] = -1;  // ended or failed: out of the step
                members += QStringLiteral(" -");
                continue;
            }
            if (index[i] != -1 && state.index != index[i])
                ++changes[i];
            index[i] = state.index;
            vrend::PortStats st;
            if (vrend_test_GetStats(e.GetPlayPort(), &st) && st.last_shown_time_ms >= 0)
                last[i] = st.last_shown_time_ms;
            members +=
                QStringLiteral(" %1%2").arg(last[i] % 100000).arg(e.IsPaused() ? QStringLiteral("p") : QString());
        }
        std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
        for (std::int64_t t : last) {
            if (t < 0)
                continue;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        passed = hi >= lo && lo >= end_ms && timer.elapsed() >= run_ms;
        if (hi >= lo) {
            spreads.push_back(hi - lo);
            if (hi - lo > r.worst_ms) {
                r.worst_ms = hi - lo;
                r.worstAt = QStringLiteral("at %1 ms:%2").arg(timer.elapsed()).arg(members);
            }
        }
    }
    sync.StopAll();
    r.fileChanges = *std::max_element(changes.begin(), changes.end());
    if (!spreads.empty()) {
        std::sort(spreads.begin(), spreads.end());
        r.median_ms = spreads[spreads.size() / 2];
    }
    if (!trace)
        r.worstAt.clear();
    return r;
}

// ---- The pace ----------------------------------------------------------------------------------

constexpr int kPaceWindows = 16;
// The windows play four channels, four windows each: what a window costs does not depend on
// which channel it plays, and the recordings are written in a quarter of the time.
constexpr int kPaceChannels = 4;
constexpr int kPaceSegment_s = 45;
constexpr int kPaceSegments = 2;
// The run starts this far into the first file: the file changes 20 s into the run, before the
// burst.
constexpr int kPaceStart_s = 25;
// After a file change, and after the burst, the group may take this long to settle or catch up:
// what it loses or makes up then counts with the change or the burst.
constexpr int kPaceSettle_ms = 1000;
constexpr int kPaceCatchUp_ms = 5000;

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::vector<int> AllowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cores;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set))
            cores.push_back(c);
    }
    return cores;
}

// Pins the calling thread, and every thread it starts from now on, to `cores`.
bool PinTo(const QList<int>& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) {
        if (c < 0 || c >= CPU_SETSIZE)
            return false;
        CPU_SET(c, &set);
    }
    return !cores.isEmpty() && sched_setaffinity(0, sizeof set, &set) == 0;
}

// Busy loops on the process's cores for a while; each counts the processor time it got.
class Burst {
public:
    void Start(int loops, int ms)
    {
        for (int i = 0; i < loops; ++i) {
            m_loops.emplace_back([this, ms] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                volatile std::uint64_t x = 0;
                while (std::chrono::steady_clock::now() < end) {
                    for (int k = 0; k < 10000; ++k)
                        x = x + std::uint64_t(k);
                }
                m_cpu_ns += std::int64_t(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) * 1e9);
            });
        }
    }
    // The processor seconds the loops got.
    double Join()
    {
        for (std::thread& t : m_loops)
            t.join();
        m_loops.clear();
        return double(m_cpu_ns.exchange(0)) / 1e9;
    }
    ~Burst() { Join(); }

private:
    std::vector<std::thread> m_loops;
    std::atomic<std::int64_t> m_cpu_ns{0};
};

struct PaceOptions {
    int seconds = 60;
    int loadSeconds = 5;
    int loadLoops = 4;
    bool trace = false;
};

struct PaceResult {
    bool started = false;
    bool allPlayed = true;  // every window played to the end of the run
    double slowest = 0, fastest = 0;
    int slowestWindow = -1;
    // How far the group (its earliest window) fell behind the wall clock, in seconds, by where it
    // happened (negative: time made up).
    double lostAtChanges_s = 0, lostInBurst_s = 0, lostElsewhere_s = 0;
    double pausedAtChanges_s = 0, pausedElsewhere_s = 0;  // window-seconds paused or held
    std::uint64_t shown = 0, late = 0, stalls = 0, catchUps = 0;
    int fileChanges = 0;
    double stationCoresInBurst = 0, stationCores = 0, loopCores = 0;
};

PaceResult RunPace(const QString& dir, const PaceOptions& o)
{
    PaceResult r;
    const time_t t0 = WallSeconds(QDate(2024, 1, 30), QTime(10, 0, 0));
    const time_t dayEnd = WallSeconds(QDate(2024, 1, 30), QTime(23, 59, 59));
    const time_t start = t0 + kPaceStart_s;
    // The windows laid out as on a 1920x1080 screen in 16 windows, shown and painted.
    QWidget screen;
    screen.resize(1920, 1080);
    std::vector<VideoSurface*> surfaces;
    std::vector<std::unique_ptr<CPlayBackInteraction>> engines;
    for (int c = 1; c <= kPaceWindows; ++c) {
        auto* surface = new VideoSurface(&screen);
        surface->setGeometry(((c - 1) % 4) * 480, ((c - 1) / 4) * 270, 480, 270);
        surfaces.push_back(surface);
    }
    screen.show();
    Varpen::SynPlaybackInteraction sync;
    for (int c = 1; c <= kPaceWindows; ++c) {
        engines.push_back(std::make_unique<CPlayBackInteraction>());
        CPlayBackInteraction& e = *engines.back();
        e.SetChannel(Varpen::CChannel((c - 1) % kPaceChannels + 1, QStringLiteral("NVR_1")));
        e.SetUseIndex(true);
        Varpen::SingleFileList files;
        e.SearchFiles(files, dir.toStdString(), t0, dayEnd, 0);
        sync.AddInteraction(&e, surfaces[std::size_t(c - 1)]->surfaceId());
    }
    sync.Start();
    sync.PlayAt(start);
    QElapsedTimer timer;
    timer.start();
    while (!r.started && timer.elapsed() < 30000) {
        Spin(5);
        r.started = true;
        for (auto& e : engines) {
            vrend::PortStats st;
            if (!vrend_test_GetStats(e->GetPlayPort(), &st) || st.last_shown_time_ms / 1000 != start)
                r.started = false;
        }
    }
    if (!r.started) {
        sync.StopAll();
        return r;
    }

    const std::size_t n = engines.size();
    struct Window {
        std::int64_t first_ms = -1, last_ms = -1;
        qint64 firstWall_ms = 0, lastWall_ms = 0;
        int index = -1;
        qint64 changedAt_ms = -1000000;
        std::uint64_t late0 = 0, shown0 = 0, stalls = 0, stallsOpen = 0, catchUps = 0, catchUpsOpen = 0;
        bool playing = true;
        bool paused = false;
    };
    std::vector<Window> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        vrend::PortStats st;
        vrend_test_GetStats(engines[i]->GetPlayPort(), &st);
        w[i].late0 = st.totals.frames_late;
        w[i].shown0 = st.totals.frames_shown;
        w[i].stallsOpen = st.stalls + st.startup_stalls;
        w[i].catchUpsOpen = st.catch_ups;
        w[i].index = engines[i]->GetPlayState().index;
    }
    const qint64 run_ms = qint64(o.seconds) * 1000;
    const qint64 burstAt_ms = (run_ms - qint64(o.loadSeconds) * 1000) / 2;
    const qint64 burstEnd_ms = burstAt_ms + qint64(o.loadSeconds) * 1000;
    Burst burst;
    bool burstStarted = false;
    double procAtBurst = 0, procAtBurstEnd = 0, loops_s = 0;
    const double proc0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    timer.restart();
    qint64 lastWall = 0;
    std::int64_t group0 = -1, lastGroup = -1;
    qint64 lastTraceSecond = 0;
    double traceLost = 0;
    while (timer.elapsed() < run_ms) {
        Spin(kSample_ms);
        const qint64 now = timer.elapsed();
        if (!burstStarted && o.loadSeconds > 0 && now >= burstAt_ms) {
            burstStarted = true;
            procAtBurst = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            burst.Start(o.loadLoops, o.loadSeconds * 1000);
        }
        if (burstStarted && procAtBurstEnd == 0 && now >= burstEnd_ms) {
            loops_s = burst.Join();
            procAtBurstEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        }
        std::int64_t group = std::numeric_limits<std::int64_t>::max();
        int paused = 0;
        bool newlyPaused = false;
        std::vector<std::int64_t> clocks(n, -1);
        bool changing = false;
        int firstIndex = -2;
        for (std::size_t i = 0; i < n; ++i) {
            CPlayBackInteraction& e = *engines[i];
            const Varpen::PlayState state = e.GetPlayState();
            if (!state.IsPlaying()) {
                w[i].playing = false;
                continue;
            }
            if (state.index != w[i].index) {
                ++r.fileChanges;
                w[i].index = state.index;
                w[i].changedAt_ms = now;
                w[i].stalls += w[i].stallsOpen;
                w[i].stallsOpen = 0;
                w[i].catchUps += w[i].catchUpsOpen;
                w[i].catchUpsOpen = 0;
            }
            if (firstIndex == -2)
                firstIndex = state.index;
            changing = changing || state.index != firstIndex || now - w[i].changedAt_ms < kPaceSettle_ms;
            vrend::PortStats st;
            if (vrend_test_GetStats(e.GetPlayPort(), &st)) {
                w[i].stallsOpen = std::max<std::uint64_t>(w[i].stallsOpen, st.stalls + st.startup_stalls);
                w[i].catchUpsOpen = std::max<std::uint64_t>(w[i].catchUpsOpen, st.catch_ups);
                if (st.last_shown_time_ms >= 0) {
                    if (w[i].first_ms < 0) {
                        w[i].first_ms = st.last_shown_time_ms;
                        w[i].firstWall_ms = now;
                    }
                    w[i].last_ms = st.last_shown_time_ms;
                    w[i].lastWall_ms = now;
                }
            }
            if (w[i].last_ms >= 0)
                group = std::min(group, w[i].last_ms);
            clocks[i] = e.GetClockTimeMs();
            const bool isPaused = e.IsPaused();
            newlyPaused = newlyPaused || (isPaused && !w[i].paused);
            w[i].paused = isPaused;
            if (isPaused)
                ++paused;
        }
        const double dt_s = double(now - lastWall) / 1000;
        (changing ? r.pausedAtChanges_s : r.pausedElsewhere_s) += paused * dt_s;
        if (group != std::numeric_limits<std::int64_t>::max()) {
            if (group0 < 0)
                group0 = lastGroup = group;
            // Wall time passed less the recording time the group went through.
            const double lost = dt_s - double(group - lastGroup) / 1000;
            const bool inBurst = burstStarted && now >= burstAt_ms && now < burstEnd_ms + kPaceCatchUp_ms;
            (changing ? r.lostAtChanges_s : inBurst ? r.lostInBurst_s : r.lostElsewhere_s) += lost;
            traceLost += lost;
            lastGroup = group;
        }
        lastWall = now;
        if (o.trace && newlyPaused && !changing && group != std::numeric_limits<std::int64_t>::max()) {
            // Who was held back, and where every window was: shown time (and clock, when it runs
            // ahead of the picture) after the earliest, "p" when paused.
            QString members;
            for (std::size_t i = 0; i < n; ++i) {
                members += QStringLiteral(" %1").arg(w[i].last_ms - group);
                if (clocks[i] >= 0 && clocks[i] != w[i].last_ms)
                    members += QStringLiteral(">%1").arg(clocks[i] - group);
                if (w[i].paused)
                    members += QLatin1Char('p');
            }
            QTextStream(stdout) << QStringLiteral("  at %1 ms held back:%2\n").arg(now).arg(members);
        }
        if (o.trace && now / 1000 > lastTraceSecond) {
            lastTraceSecond = now / 1000;
            QString idx;
            for (const Window& x : w)
                idx += QString::number(x.index);
            QTextStream(stdout) << QStringLiteral("  %1 s: group behind %2 ms, %3 paused, files %4%5%6\n")
                                       .arg(lastTraceSecond, 2)
                                       .arg(qint64(std::lround(traceLost * 1000)))
                                       .arg(paused)
                                       .arg(idx)
                                       .arg(changing ? QStringLiteral(", changing") : QString())
                                       .arg(burstStarted && now < burstEnd_ms ? QStringLiteral(", burst") : QString());
        }
    }
    if (burstStarted && procAtBurstEnd == 0) {
        loops_s = burst.Join();
        procAtBurstEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    const double wall_s = double(timer.elapsed()) / 1000;
    const double proc_s = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - proc0;
    sync.StopAll();
    r.stationCores = (proc_s - loops_s) / wall_s;
    r.loopCores = o.loadSeconds > 0 ? loops_s / o.loadSeconds : 0;
    if (burstStarted)
        r.stationCoresInBurst = (procAtBurstEnd - procAtBurst - loops_s) / o.loadSeconds;
    r.slowest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < n; ++i) {
        vrend::PortStats st;
        if (vrend_test_GetStats(engines[i]->GetPlayPort(), &st)) {
            r.late += st.totals.frames_late - w[i].late0;
            r.shown += st.totals.frames_shown - w[i].shown0;
        }
        r.stalls += w[i].stalls + w[i].stallsOpen;
        r.catchUps += w[i].catchUps + w[i].catchUpsOpen;
        r.allPlayed = r.allPlayed && w[i].playing;
        const qint64 span_ms = w[i].lastWall_ms - w[i].firstWall_ms;
        const double pace = span_ms > 0 ? double(w[i].last_ms - w[i].first_ms) / double(span_ms) : 0;
        if (pace < r.slowest) {
            r.slowest = pace;
            r.slowestWindow = int(i) + 1;
        }
        r.fastest = std::max(r.fastest, pace);
    }
    return r;
}

// Writes the pace's recordings into `dir` unless a run before wrote them there.
bool WritePaceFolder(const QString& dir, QTextStream& out)
{
    if (QFileInfo::exists(dir + QStringLiteral("/manifest.json")))
        return true;
    QProcess gen;
    gen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gen.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varpen-sample"),
              QStringList{QStringLiteral("folder"), dir, QStringLiteral("--channels"), QString::number(kPaceChannels),
                          QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--segments-per-day"),
                          QString::number(kPaceSegments), QStringLiteral("--segment-length"),
                          QString::number(kPaceSegment_s), QStringLiteral("--gap"), QStringLiteral("0"),
                          QStringLiteral("--jobs"), QString::number(std::max(1, QThread::idealThreadCount() / 2))} +
                  Bench::CameraLike1080pOptions());
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        out << "cannot write the pace's recordings\n";
        return false;
    }
    return true;
}

// The pace case in the pinned child process (see main): prints its figures and its aim line.
int RunPaceChild(const QString& dir, const PaceOptions& o, int runs, QTextStream& out)
{
    double worst = -1;
    bool failed = false;
    for (int run = 1; run <= runs; ++run) {
        const PaceResult r = RunPace(dir, o);
        if (!r.started) {
            out << "sync_pace_16win run " << run << ": the windows did not all start\n";
            failed = true;
            continue;
        }
        failed = failed || !r.allPlayed;
        worst = worst < 0 ? r.slowest : std::min(worst, r.slowest);
        out << QStringLiteral(
                   "sync_pace_16win run %1: slowest %2 (window %3) fastest %4 recording s per wall s; "
                   "group fell behind %5 s at file changes (%6), %7 s in and after the burst, %8 s "
                   "elsewhere; paused or held %9 window-s at changes, %10 elsewhere\n")
                   .arg(run)
                   .arg(r.slowest, 0, 'f', 4)
                   .arg(r.slowestWindow)
                   .arg(r.fastest, 0, 'f', 4)
                   .arg(r.lostAtChanges_s, 0, 'f', 3)
                   .arg(r.fileChanges)
                   .arg(r.lostInBurst_s, 0, 'f', 3)
                   .arg(r.lostElsewhere_s, 0, 'f', 3)
                   .arg(r.pausedAtChanges_s, 0, 'f', 1)
                   .arg(r.pausedElsewhere_s, 0, 'f', 1);
        out << QStringLiteral(
                   "  pictures shown %1, dropped late %2, clock restarts %3, lags made up %8; station %4 "
                   "cores (%5 in the burst, the loops %6)%7\n")
                   .arg(r.shown)
                   .arg(r.late)
                   .arg(r.stalls)
                   .arg(r.stationCores, 0, 'f', 2)
                   .arg(r.stationCoresInBurst, 0, 'f', 2)
                   .arg(r.loopCores, 0, 'f', 2)
                   .arg(r.allPlayed ? QString() : QStringLiteral("; a window stopped playing"))
                   .arg(r.catchUps);
        out.flush();
    }
    out << QStringLiteral("aim sync_pace_16win value %1 goal 0.99 met %2\n")
               .arg(worst, 0, 'f', 4)
               .arg(!failed && worst >= 0.99 ? QStringLiteral("yes") : QStringLiteral("no"));
    return 0;
}

// The spread cases; gives their aim lines.
QStringList RunSpread(const QStringList& args, bool trace, QTextStream& out)
{
    const int runs = std::max(1, IntList(args, QStringLiteral("--runs"), {10}).front());
    const QList<int> windowCounts = IntList(args, QStringLiteral("--windows"), {4, 16});
    const QList<int> levels = IntList(args, QStringLiteral("--speeds"), {0, 3});
    const int maxWindows = *std::max_element(windowCounts.begin(), windowCounts.end());

    // Camera-like pictures (sensor noise, fine moving texture) at a camera's sub-stream size and
    // rate, keyframe every 2 s, files of 6 s one after another.
    QTemporaryDir dir;
    QProcess gen;
    gen.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varpen-sample"),
              {QStringLiteral("folder"),
               dir.path(),
               QStringLiteral("--channels"),
               QString::number(maxWindows),
               QStringLiteral("--days"),
               QStringLiteral("1"),
               QStringLiteral("--segments-per-day"),
               QString::number(kSegments),
               QStringLiteral("--segment-length"),
               QString::number(kSegment_s),
               QStringLiteral("--gap"),
               QStringLiteral("0"),
               QStringLiteral("--size"),
               QStringLiteral("640x360"),
               QStringLiteral("--camera"),
               QStringLiteral("--bitrate"),
               QStringLiteral("1000"),
               QStringLiteral("--keyint"),
               QStringLiteral("50"),
               QStringLiteral("--jobs"),
               QString::number(std::max(1, QThread::idealThreadCount() / 2))});
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        out << "cannot write the sample recordings\n";
        QStringList aims;
        for (int windows : windowCounts) {
            for (int level : levels)
                aims << QStringLiteral("aim sync_%1win_%2x value -1 goal %3 met no")
                            .arg(windows)
                            .arg(1 << level)
                            .arg(level == 0 ? 200 : 1000);
        }
        return aims;
    }
    const time_t t0 = WallSeconds(QDate(2024, 1, 30), QTime(10, 0, 0));
    const time_t dayEnd = WallSeconds(QDate(2024, 1, 30), QTime(23, 59, 59));

    QStringList aims;
    for (int windows : windowCounts) {
        for (int level : levels) {
            // At least two file changes: 2.5 files of recording time, less the start.
            const int run_ms = int(double(kSegment_s) * 2.5 * 1000 / (level >= 0 ? (1 << level) : 1));
            const QString name = QStringLiteral("sync_%1win_%2x").arg(windows).arg(1 << level);
            std::int64_t worst = -1;
            int failed = 0;
            for (int run = 1; run <= runs; ++run) {
                const RunResult r = RunOnce(dir.path(), t0, dayEnd, windows, level, run_ms, trace);
                if (!r.started) {
                    ++failed;
                    out << name << " run " << run << ": the windows did not all start\n";
                    continue;
                }
                worst = std::max(worst, r.worst_ms);
                out << name << " run " << run << ": spread median " << r.median_ms << " ms, worst " << r.worst_ms
                    << " ms, file changes " << r.fileChanges << "\n";
                if (!r.worstAt.isEmpty())
                    out << "  worst " << r.worstAt << "\n";
                out.flush();
            }
            const int goal = level == 0 ? 200 : 1000;
            if (failed)
                out << name << ": " << failed << " of " << runs << " runs did not start, counted as not met\n";
            aims << QStringLiteral("aim %1 value %2 goal %3 met %4")
                        .arg(name)
                        .arg(worst)
                        .arg(goal)
                        .arg(!failed && worst >= 0 && worst < goal ? QStringLiteral("yes") : QStringLiteral("no"));
        }
    }
    return aims;
}

}  // namespace

int main(int argc, char** argv)
{
    // The pace's child pins itself before any thread is started: every thread it makes stays on
    // those cores.
    QStringList early;
    for (int i = 0; i < argc; ++i)
        early << QString::fromLocal8Bit(argv[i]);
    const bool paceChild = early.contains(QStringLiteral("--pace-child"));
    const QList<int> cores = IntList(early, QStringLiteral("--cores"), {});
    if (paceChild && !PinTo(cores)) {
        std::fprintf(stderr, "cannot pin to the cores given\n");
        return 1;
    }
    Bench::UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    Bench::SilenceMessages();
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    PaceOptions pace;
    pace.seconds = std::max(10, IntList(args, QStringLiteral("--pace-seconds"), {60}).front());
    pace.loadSeconds = std::max(0, IntList(args, QStringLiteral("--load-seconds"), {5}).front());
    pace.loadLoops = std::max(1, IntList(args, QStringLiteral("--load-loops"), {4}).front());
    pace.trace = trace;
    const int paceRuns = std::max(1, IntList(args, QStringLiteral("--pace-runs"), {1}).front());
    QString paceFolder;
    if (const qsizetype at = args.indexOf(QStringLiteral("--pace-folder")); at > 0 && at + 1 < args.size())
        paceFolder = args[at + 1];
    if (paceChild)
        return RunPaceChild(paceFolder, pace, paceRuns, out);

    QStringList cases = {QStringLiteral("spread"), QStringLiteral("pace")};
    if (const qsizetype at = args.indexOf(QStringLiteral("--cases")); at > 0 && at + 1 < args.size())
        cases = args[at + 1].split(QLatin1Char(','));
    QStringList aims;
    if (cases.contains(QStringLiteral("spread")))
        aims += RunSpread(args, trace, out);
    if (cases.contains(QStringLiteral("pace"))) {
        QTemporaryDir scratch;
        const QString folder = paceFolder.isEmpty() ? scratch.path() : paceFolder;
        QList<int> two = cores;
        if (two.isEmpty()) {
            const std::vector<int> allowed = AllowedCores();
            for (std::size_t i = allowed.size() >= 2 ? allowed.size() - 2 : 0; i < allowed.size(); ++i)
                two << allowed[i];
        }
        QStringList coreNames;
        for (int c : two)
            coreNames << QString::number(c);
        if (WritePaceFolder(folder, out)) {
            out << "sync_pace_16win: 16 camera-like 1080p windows in step at 1x for " << pace.seconds << " s on cores "
                << coreNames.join(QLatin1Char(',')) << ", " << pace.loadLoops << " busy loops for " << pace.loadSeconds
                << " s in the middle\n";
            out.flush();
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList childArgs = {
                QStringLiteral("--pace-child"), QStringLiteral("--pace-folder"),  folder,
                QStringLiteral("--cores"),      coreNames.join(QLatin1Char(',')), QStringLiteral("--pace-seconds"),
                QString::number(pace.seconds),  QStringLiteral("--load-seconds"), QString::number(pace.loadSeconds),
                QStringLiteral("--load-loops"), QString::number(pace.loadLoops),  QStringLiteral("--pace-runs"),
                QString::number(paceRuns)};
            child.start(QCoreApplication::applicationFilePath(), childArgs);
            bool aimSeen = false;
            auto relay = [&] {
                while (child.canReadLine()) {
                    const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
                    if (line.startsWith(QStringLiteral("aim "))) {
                        aims << line;
                        aimSeen = true;
                    } else {
                        out << line << "\n";
                        out.flush();
                    }
                }
            };
            while (child.state() != QProcess::NotRunning) {
                child.waitForReadyRead(1000);
                relay();
            }
            relay();
            if (!aimSeen)
                aims << QStringLiteral("aim sync_pace_16win value -1 goal 0.99 met no");
        } else {
            aims << QStringLiteral("aim sync_pace_16win value -1 goal 0.99 met no");
        }
    }
    for (const QString& a : aims)
        out << a << "\n";
    return 0;
}
