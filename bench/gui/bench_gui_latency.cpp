// How long the station leaves its operator without an answer: the real main window with its
// playback and log pages (offscreen) on generated recordings and on damaged and slow ones. While
// each case runs, a 5 ms timer measures how late the GUI thread's event loop runs (CLoopLag: a
// shot held up by L ms also counts the shots it skipped, so a freeze weighs by its length).
//
// The cases, each driven through the pages' own operations and widgets, modal prompts answered
// through the kit's prompt seam:
//   play_1_<kind>, play_16_sync_<kind>  a click on the time line that plays window 1 alone, and
//       the same click with synchronous playback over 16 windows, on folders whose segment files
//       are all empty, all FIFOs that no one writes, all unreadable (mode 000, refused to root
//       too through the file layer's seam); the case ends when every window plays or has said why
//       it cannot
//   play_16_sync_352x288, play_16_sync_1080p  the same click on the good folder's 352x288
//       pictures and on camera-like 1080p ones (about 7 Mbit/s, a keyframe every 2 s): ends when
//       the 16 windows have played in step for --play-s seconds (20) after the last one started
//   seek_16_sync, speed_steps_16, frame_back_16 (and the same on 1080p: seek_16_sync_1080p,
//       speed_steps_16_1080p, frame_back_16_1080p)  16 windows playing in step: a click at
//       another time; the speed through every level, each level chosen once the one before has
//       taken effect (every window plays at it and has shown a picture since); five frames back,
//       each click once the step before has taken effect (every window shows an earlier picture)
//   speed_steps_16_former, frame_back_16_former  the measures those two replaced, shown beside
//       them (without an aim): the seven speed calls, and the five back calls, at once, the case
//       ending as they return
//   download_missing, download_slow  the download dialog's start on files that are missing, and
//       on a disk whose every read takes the slow-disk delay; ends when the job has ended, has
//       failed, or moves data
//   disk_change_slow_scan, month_change_slow_scan  another disk, another month, while the scan of
//       a slow disk runs; ends when the new scan has reported
//   search_cancel_slow  "Search" on 16 channels of a slow disk, cancelled 300 ms later
//   log_list_1m  "Search" on the log page over 1,000,000 device-log records, until every row is
//       listed (its aim is the worst only: the list grows a few times a second while the search
//       runs, each time laid out whole)
//   log_export_1m  the export of those 1,000,000 listed rows (the listing is its setup when
//       log_list_1m did not run)
//   nice_load_1080p, nice_load_720p_ps  one window plays a camera-like 1080p recording, and a
//       camera-like 720p program stream, while busy loops run in processes outside the station (one
//       per core it may use, at its own priority): the port's threads a few nice steps below the
//       program (the layer's own choice, or each of --nice-offsets) and beside it (offset 0), one
//       after the other, --nice-runs times (3), each play counted for --nice-play-s seconds (8)
//       once the window plays. Pictures shown a second below the program against beside it, and
//       the GUI thread's lateness below it (from the click to the end of the count) against its
//       lateness with no window playing under the same load in the same run (what the load alone
//       costs, measured between the plays); beside them the lateness beside the program
//   close_busy  the title bar's close, confirmed, while 16 windows play in step on the slow disk,
//       window 1 records a clip, window 2 downloads and the day check of a channel runs; ends
//       when the pages have gone. Afterwards what they handed to the reaper is joined, and the
//       output folder is checked for files left half written
// Every case is capped (--cap-s, 120 s): a case that reaches its cap is reported as such and the
// next one runs. A GUI thread that does not come back at all within the cap and two minutes more
// ends the run with what was measured.
//
// Output: "case NAME worst_ms W p99_ms P" per case as it ends ("note NAME ..." lines say what
// else happened), then "aim NAME value worst_ms=W,p99_ms=P goal worst_ms<50,p99_ms<16 met yes|no"
// (log_list_1m: "goal worst_ms<50"; the former measures: no aim); the nice_load cases' lateness
// is held against the load alone plus those aims, "goal worst_ms<L+50,p99_ms<M+16" (L and M: the
// GUI thread's worst and p99 with no window playing, in the same run: the load on every core
// makes the GUI thread late by itself, by as much as the window may add on an idle machine), and
// they add, per offset, "aim NAME_offsetN_pictures value R goal >=0.97 met yes|no" (R: pictures
// shown at the offset against pictures shown beside the program).
//
// bench_gui_latency [--cap-s S] [--delay-ms D] [--play-s P] [--cases NAME,...] [--stalls FILE
// [--stall-ms T] [--stall-threads]] (D: the slow disk's delay per read, 200 by default; P: how long
// the play cases play, 20 by default; --cases runs the cases whose names hold one of the texts:
// "--cases _1080p" the four on 1080p; --stalls writes to FILE where the GUI thread was when it
// stalled for more than T ms, 15 by default, with samples of its stack, and with
// --stall-threads the other threads' once a stall: see StallSampler.h) [--nice-offsets N,...]
// [--nice-runs R] [--nice-play-s S] [--nice-loops-per-core L] (the nice_load cases: the offsets
// weighed against offset 0, the layer's own by default; L busy processes a core, 1 by default).
// The 1080p recordings, and the nice_load cases' recordings, are made only when a case on them
// runs, and kept in /tmp for the day.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "app/WallClock.h"
#include "app/HeapRules.h"
#include "app/LoopLag.h"
#include "app/SettingsManager.h"
#include "app/WorkerReaper.h"
#include "bench/BenchCommon.h"
#include "bench/gui/StallSampler.h"
#include "devicelog/LocalLogWidget.h"
#include "devicelog/LogBackup.h"
#include "engine/PlayBackInteraction.h"
#include "mainwindow/CWindowTitle.h"
#include "mainwindow/SettingsPage.h"
#include "mainwindow/VarpenMainWnd.h"
#include "platform/diskrec/DiskImageWriter.h"
#include "platform/rtk/rtk_test.h"
#include "platform/vrend/vrend_test.h"
#include "playback/PlayBackWidget.h"
#include "playback/PlaybackDownLoad.h"
#include "playback/PlaybackWnd.h"
#include "tests/support/ThreadNice.h"
#include "timeline/TimeSegment.h"
#include "widgets/CDiskTreeBox.h"
#include "widgets/CGroupTreeView.h"
#include "widgets/CPathComboBox.h"
#include "widgets/CPushButton.h"
#include "widgets/CFlatTableView.h"
#include "widgets/CalendarWidget.h"
#include "widgets/DateTimeEdit.h"
#include "widgets/PromptHook.h"

namespace {

constexpr double kAimWorst_ms = 50;
constexpr double kAimP99_ms = 16;
constexpr int kWindows = 16;
constexpr int kLogRows = 1000000;
constexpr int kTail_ms = 500;   // measured after a case's end, for what follows from it
constexpr int kSettle_ms = 50;  // after a case's setup, before its measure starts
constexpr int kSetup_ms = 180000;
constexpr int kGoodLength_s = 120;   // the good folder's one recording a channel (352x288)
constexpr int kCameraLength_s = 60;  // the camera-like 1080p folder's
constexpr int kLoadLength_s = 30;    // the one-channel folders of the nice_load cases
constexpr double kAimPicturesShown = 0.97;

// The disks offered to the station, in the order of VARPEN_EXTRA_DISKS (numbered from 1000).
enum Disk : unsigned { kGood = 1000, kEmpty, kFifo, kUnreadable, kMissing, kLogs, kCamera, kLoad1080p, kLoad720pPs };
const char* const kDiskNames[] = {"good",     "empty",      "fifo",      "unreadable", "missing",
                                  "logs.img", "camera1080", "load1080p", "load720p_ps"};

// The camera-like 1080p folder takes minutes to make: it is kept in /tmp, for the day its
// recordings are of (today's, as the other folders'), and made again for another day.
QString CameraFolder()
{
    return QStringLiteral("/tmp/varpen-gui-bench-1080p-%1s-%2")
        .arg(kCameraLength_s)
        .arg(QDate::currentDate().toString(Qt::ISODate));
}

// The one-channel folders of the nice_load cases, kept in /tmp for the day as the camera-like
// 1080p folder is.
QString LoadFolder(unsigned disk)
{
    return QStringLiteral("/tmp/varpen-gui-bench-one-%1-%2s-%3")
        .arg(QLatin1String(disk == kLoad1080p ? "1080p" : "720p-ps"))
        .arg(kLoadLength_s)
        .arg(QDate::currentDate().toString(Qt::ISODate));
}

// The folder a disk of the run is read from.
QString DiskFolder(const QString& root, unsigned disk)
{
    if (disk == kCamera)
        return CameraFolder();
    if (disk == kLoad1080p || disk == kLoad720pPs)
        return LoadFolder(disk);
    return root + QLatin1Char('/') + QLatin1String(kDiskNames[disk - kGood]);
}

void Say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Ends the process when the GUI thread's event loop has not run for too long: a case that froze
// the loop for good would otherwise hold the run for ever. A timer of the loop pets it.
class Watchdog {
public:
    explicit Watchdog(int limit_ms) : m_limit_ms(limit_ms), m_thread([this] { Run(); })
    {
        m_pet.setInterval(1000);
        QObject::connect(&m_pet, &QTimer::timeout, [this] { Pet(); });
        m_pet.start();
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // What runs now, for the last word.
    void SetLabel(const QString& what)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = std::chrono::steady_clock::now();
        m_what = what;
    }

private:
    void Pet()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_last = std::chrono::steady_clock::now();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            const auto quiet = std::chrono::steady_clock::now() - m_last;
            if (!m_stop && quiet > std::chrono::milliseconds(m_limit_ms)) {
                std::printf("note %s the GUI thread has not come back for %d s: the run ends here\n",
                            m_what.toLocal8Bit().constData(), m_limit_ms / 1000);
                std::fflush(stdout);
                std::_Exit(2);
            }
        }
    }

    const int m_limit_ms;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    QString m_what = QStringLiteral("setup");
    std::thread m_thread;
    QTimer m_pet;
};

// The cores the process may run on.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

// Busy loops in processes of their own, outside the station, at the priority of the thread that
// starts them: killed and reaped when this goes (and by the system when the benchmark dies).
class OutsideLoad {
public:
    explicit OutsideLoad(int processes)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only what is safe in the child of a process with threads: system calls and a loop.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~OutsideLoad()
    {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    int Count() const { return int(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

// What the nice_load cases weigh.
struct NiceOptions {
    QList<int> offsets;  // weighed against offset 0
    int runs = 3;
    int play_ms = 8000;
    int loops_per_core = 1;
};

// What a case's lateness is held against.
enum class Aim {
    Both,       // worst and p99
    WorstOnly,  // the worst only (a case whose operation may keep the GUI thread a fifth busy)
    None,       // a former measure, shown beside the case that replaced it
};

struct Result {
    QString name;
    CLoopLag::Figures lag;
    Aim aim = Aim::Both;
    // What the case's outside load alone makes the GUI thread late by, measured in the same run,
    // added to the aims (a case without outside load: none).
    std::optional<CLoopLag::Figures> load;
};

// What one window shows: the time of its picture and the pictures it has shown since its port
// opened the file.
struct Shown {
    qint64 time_ms = -1;
    quint64 pictures = 0;
};

// Runs the event loop until `done` holds (polled every 10 ms) or `timeout_ms` has passed.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void Spin(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// Runs the sample tool to its end (at most 10 minutes), the event loop running meanwhile.
bool RunTool(const QStringList& args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/varpen-sample"), args);
    if (!WaitUntil([&tool] { return tool.state() == QProcess::NotRunning; }, 600000)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QList<QModelIndex> Channels(const QAbstractItemModel* model, const QModelIndex& parent = {})
{
    QList<QModelIndex> leaves;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (model->rowCount(index) > 0)
            leaves += Channels(model, index);
        else
            leaves << index;
    }
    return leaves;
}

class LatencyBench {
public:
    LatencyBench(const QString& root, int cap_ms, int delay_ms, int play_ms, const QStringList& only,
                 LatencyStalls::StallLog* stalls, const NiceOptions& nice)
        : m_root(root),
          m_cap_ms(cap_ms),
          m_delay_ms(delay_ms),
          m_play_ms(play_ms),
          m_only(only),
          m_stalls(stalls),
          m_nice(nice),
          m_watchdog(cap_ms + 120000)
    {
    }

    bool Prepare();
    void Run();

private:
    CPlayBackWidget* Page() const { return m_window ? m_window->PlayBackPage() : nullptr; }
    QString DiskPath(unsigned disk) const { return DiskFolder(m_root, disk); }
    bool Wanted(const QString& name) const;
    // Makes a folder kept in /tmp for the day (`options` to the sample maker) unless it is there.
    bool MakeKept(unsigned disk, const QStringList& options, const QString& what);
    int Answer(const CPrompt& prompt);
    int NoticesSince(int mark, const QString& text = {}) const;

    // Runs one measured case: `trigger` does what the operator does, then the loop runs until
    // `done` holds (or the cap), then for the tail.
    void Case(const QString& name, const std::function<bool()>& setup, const std::function<void()>& trigger,
              const std::function<bool()>& done, Aim aim = Aim::Both);
    void Skip(const QString& name, const QString& why);

    bool ChooseDisk(unsigned disk, bool wait = true);
    bool ScanDone() const;
    bool Search(int channels);
    bool SetSync(bool on);
    // A window plays (and shows a time) or has stopped with an error.
    bool Settled(int window) const;
    int Playing() const;
    bool PlayAll();
    // The picture each window shows, by window.
    std::map<int, Shown> ShownNow() const;
    // Every window plays on (from a click on the time line at `time` unless it is 0) and has
    // shown ten pictures more.
    bool PlayOn(time_t time = 0);
    CPlaybackDownLoad* OpenDownload(int window);
    void StopDownload(CPlaybackDownLoad* dialog);

    void PlayCases();
    // 16 windows in step on a disk: `tag` ends the cases' names ("" for the small pictures of the
    // good folder, "_1080p" for the camera-like ones), `play` names the case that plays them.
    void SyncCases(unsigned disk, const QString& tag, const QString& play);
    // One play of the nice_load cases.
    struct CountedPlay {
        quint64 shown = 0;             // pictures shown over the count
        double counted_s = 0;          // the count's length
        CLoopLag::Figures lag;         // the GUI thread's lateness from the click to the end of the count
        CLoopLag::Figures lagPlaying;  // the same over the count alone
        QList<int> nices;              // the port threads' nice values
    };
    // One window plays from the start of its recording, the port's threads `offset` nice steps
    // below the program, and is counted for --nice-play-s once it plays; `label` names its stalls.
    CountedPlay PlayOneCounted(int offset, const QString& label);
    void NiceLoadCases();
    void DownloadCases();
    void ScanCases();
    void SearchCancelCase();
    bool ListLogs();
    void LogCases();
    void CloseCase();

    QString m_root;
    int m_cap_ms;
    int m_delay_ms;
    int m_play_ms;
    QStringList m_only;
    LatencyStalls::StallLog* m_stalls;  // null unless asked for
    NiceOptions m_nice;
    Watchdog m_watchdog;
    std::unique_ptr<CVarpenMainWnd> m_window;
    std::vector<Result> m_results;
    // Pictures shown at a nice offset against pictures shown beside the program, by aim name.
    std::vector<std::pair<QString, double>> m_pictureRatios;
    struct Seen {
        CPrompt prompt;
        qint64 at_ms;
    };
    QList<Seen> m_prompts;
    QElapsedTimer m_clock;
    std::function<void(const CPrompt&)> m_onChase;  // a case's wish for the next wait dialog
    QString m_exportPath;
    QDate m_day;
    time_t m_firstRecording = 0;
    qint64 m_logFirst = 0;
};

bool LatencyBench::Wanted(const QString& name) const
{
    if (m_only.isEmpty())
        return true;
    for (const QString& part : m_only)
        if (name.contains(part))
            return true;
    return false;
}

int LatencyBench::Answer(const CPrompt& prompt)
{
    m_prompts.append({prompt, m_clock.elapsed()});
    if (prompt.kind == CPrompt::Notice)
        return 0;
    if (prompt.className == QLatin1String("ChaseDialog")) {
        if (m_onChase)
            std::exchange(m_onChase, {})(prompt);
        return CPromptHook::kRunModal;
    }
    // The download table's filling, the log search: each closes itself.
    if (prompt.className == QLatin1String("CProgress") || prompt.className == QLatin1String("CLogSearchProgress"))
        return CPromptHook::kRunModal;
    if (prompt.className == QLatin1String("CLogBackup")) {
        auto* backup = qobject_cast<CLogBackup*>(prompt.dialog.data());
        if (backup) {
            backup->PathBox()->clear();
            backup->PathBox()->addItem(m_exportPath);
            backup->OnAccepted();
        }
        return 0;
    }
    // Questions ("Sure to close software", replace the file, stop playback) are answered yes,
    // warnings closed.
    return 1;
}

int LatencyBench::NoticesSince(int mark, const QString& text) const
{
    int n = 0;
    for (int i = mark; i < m_prompts.size(); ++i)
        if (m_prompts[i].prompt.kind != CPrompt::Exec && (text.isEmpty() || m_prompts[i].prompt.text == text))
            ++n;
    return n;
}

bool LatencyBench::MakeKept(unsigned disk, const QStringList& options, const QString& what)
{
    if (QFileInfo::exists(DiskPath(disk)))
        return true;
    // Made beside the kept folder and renamed into it when complete.
    m_watchdog.SetLabel(what);
    QElapsedTimer made;
    made.start();
    const QString part = DiskPath(disk) + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QDir(part).removeRecursively();
    if (!RunTool(QStringList{QStringLiteral("folder"), part} + options))
        return false;
    if (!QDir().rename(part, DiskPath(disk)))
        QDir(part).removeRecursively();  // another run made it meanwhile
    Say(QStringLiteral("note %1 made in %2 s (kept in %3)").arg(what).arg(made.elapsed() / 1000).arg(DiskPath(disk)));
    return true;
}

bool LatencyBench::Prepare()
{
    m_clock.start();
    m_day = QDate::currentDate();
    const QString day = m_day.toString(Qt::ISODate);
    // One segment a channel on that day, of `length_s` seconds.
    const auto oneDay = [&day](int channels, int length_s) {
        return QStringList{QStringLiteral("--channels"),
                           QString::number(channels),
                           QStringLiteral("--days"),
                           QStringLiteral("1"),
                           QStringLiteral("--start-date"),
                           day,
                           QStringLiteral("--segments-per-day"),
                           QStringLiteral("1"),
                           QStringLiteral("--segment-length"),
                           QString::number(length_s)};
    };
    const QStringList small = oneDay(kWindows, 4) + QStringList{QStringLiteral("--size"), QStringLiteral("176x144"),
                                                                QStringLiteral("--jobs"), QStringLiteral("4")};
    m_watchdog.SetLabel(QStringLiteral("recordings"));
    if (!RunTool(QStringList{QStringLiteral("folder"), m_root + QStringLiteral("/good")} +
                 oneDay(kWindows, kGoodLength_s) +
                 QStringList{QStringLiteral("--size"), QStringLiteral("352x288"), QStringLiteral("--jobs"),
                             QStringLiteral("4")}))
        return false;
    for (const char* kind : {"empty", "fifo", "unreadable", "missing"})
        if (!RunTool(QStringList{QStringLiteral("folder"), m_root + QLatin1Char('/') + QLatin1String(kind)} + small +
                     QStringList{QStringLiteral("--broken"), QLatin1String(kind)}))
            return false;
    // Camera-like 1080p (as the player benchmark's: about 7 Mbit/s, a keyframe every 2 s), made
    // only for the cases that play it.
    const QStringList cameraCases = {QStringLiteral("play_16_sync_1080p"), QStringLiteral("seek_16_sync_1080p"),
                                     QStringLiteral("speed_steps_16_1080p"), QStringLiteral("frame_back_16_1080p")};
    if (std::any_of(cameraCases.begin(), cameraCases.end(), [this](const QString& n) { return Wanted(n); }) &&
        !MakeKept(kCamera,
                  oneDay(kWindows, kCameraLength_s) + QStringList{QStringLiteral("--jobs"), QStringLiteral("4")} +
                      Bench::CameraLike1080pOptions(),
                  QStringLiteral("16 channels of camera-like 1080p")))
        return false;
    // One channel each for the nice_load cases: the camera-like 1080p above, and camera-like 720p
    // in a program stream at a rate of the same picture quality.
    const QStringList oneChannel = oneDay(1, kLoadLength_s);
    if (Wanted(QStringLiteral("nice_load_1080p")) && !MakeKept(kLoad1080p, oneChannel + Bench::CameraLike1080pOptions(),
                                                               QStringLiteral("one channel of camera-like 1080p")))
        return false;
    if (Wanted(QStringLiteral("nice_load_720p_ps")) &&
        !MakeKept(kLoad720pPs,
                  oneChannel + QStringList{QStringLiteral("--size"), QStringLiteral("1280x720"),
                                           QStringLiteral("--camera"), QStringLiteral("--bitrate"),
                                           QStringLiteral("3000"), QStringLiteral("--keyint"), QStringLiteral("50"),
                                           QStringLiteral("--program-stream")},
                  QStringLiteral("one channel of camera-like 720p in a program stream")))
        return false;
    m_firstRecording = WallSeconds(m_day, QTime(10, 0, 0));

    // The device log: 1,000,000 records, one a second, on an image of one short recording.
    m_logFirst = WallSeconds(m_day.addDays(-12), QTime(0, 0, 0));
    {
        diskrec::DiskImageWriter writer;
        diskrec::ImageFile file;
        file.start = m_logFirst;
        file.end = m_logFirst + 1;
        file.data.assign(400, 0);
        writer.AddFile("", file);
        for (const DR_LogRecord& r : diskrec::MakeSampleLogs(kLogRows, m_logFirst, 1))
            writer.AddLog(r);
        std::string error;
        if (!writer.Write((m_root + QStringLiteral("/logs.img")).toStdString(), &error))
            return false;
    }
    m_exportPath = m_root + QStringLiteral("/export/logs");
    QDir().mkpath(m_root + QStringLiteral("/export"));

    // Outputs (clips, downloads) go under the run's folder.
    const QString out = m_root + QStringLiteral("/out/");
    QDir().mkpath(out);
    QFile settings(m_root + QStringLiteral("/config/Settings.xml"));
    QDir().mkpath(m_root + QStringLiteral("/config"));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write(QStringLiteral("<?xml version=\"1.0\"?>\n<Settings>\n"
                                  "<CaptureSavePath><Value>%1</Value></CaptureSavePath>\n"
                                  "<ClipSavePath><Value>%1</Value></ClipSavePath>\n"
                                  "<DownloadSavePath><Value>%1</Value></DownloadSavePath>\n"
                                  "</Settings>\n")
                       .arg(out)
                       .toUtf8());
    settings.close();
    CSettingsManager::Instance()->ReadSettings(settings.fileName());
    SettingsPage::SeedDefaults(*CSettingsManager::Instance());

    // As root every file is readable: the file layer refuses those of mode 000 as it would to
    // anyone else.
    rtk_test_SetRefuseUnreadable(true);
    CPromptHook::SetAnswerer([this](const CPrompt& p) { return Answer(p); });

    m_window = std::make_unique<CVarpenMainWnd>();
    m_window->setFixedSize(1250, 750);
    m_window->show();
    m_window->StartFirstScan();
    m_watchdog.SetLabel(QStringLiteral("first scan"));
    return WaitUntil([this] { return ScanDone() && !Channels(Page()->ChannelModel()).isEmpty(); }, kSetup_ms);
}

void LatencyBench::Case(const QString& name, const std::function<bool()>& setup, const std::function<void()>& trigger,
                        const std::function<bool()>& done, Aim aim)
{
    if (!Wanted(name))
        return;
    m_watchdog.SetLabel(name + QStringLiteral(" (setup)"));
    if (setup && !setup()) {
        Skip(name, QStringLiteral("its setup did not come about"));
        return;
    }
    // What the setup left queued is its own (the first layout of a dialog it opened, 20-40 ms for
    // the download dialog): it runs before the measure starts.
    Spin(kSettle_ms);
    m_watchdog.SetLabel(name);
    CLoopLag lag;
    QElapsedTimer clock;
    // While the trigger runs a modal loop that nobody ends, the cap ends it.
    bool capped = false;
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, [&capped] {
        capped = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
    });
    if (m_stalls)
        m_stalls->Begin(name);
    lag.Start();
    clock.start();
    cap.start(m_cap_ms);
    trigger();
    const double trigger_ms = clock.nsecsElapsed() / 1e6;
    m_watchdog.SetLabel(name);
    const int left_ms = std::max(0, m_cap_ms - int(clock.elapsed()));
    const bool ended = WaitUntil(done, left_ms);
    const double end_ms = clock.nsecsElapsed() / 1e6;
    cap.stop();
    Spin(kTail_ms);
    lag.Stop();
    if (m_stalls)
        m_stalls->End();
    const CLoopLag::Figures f = lag.Read();
    m_results.push_back({name, f, aim, std::nullopt});
    Say(QStringLiteral("case %1 worst_ms %2 p99_ms %3").arg(name).arg(f.worst_ms, 0, 'f', 1).arg(f.p99_ms, 0, 'f', 1));
    Say(QStringLiteral("note %1 the operation returned after %2 ms, the case ended after %3 ms%4")
            .arg(name)
            .arg(trigger_ms, 0, 'f', 0)
            .arg(end_ms, 0, 'f', 0)
            .arg(ended && !capped && end_ms <= m_cap_ms
                     ? QString()
                     : QStringLiteral(" (hit its cap of %1 s%2)")
                           .arg(m_cap_ms / 1000)
                           .arg(trigger_ms > m_cap_ms ? QStringLiteral(": the GUI thread was held past it")
                                                      : QString())));
    m_watchdog.SetLabel(name + QStringLiteral(" (after)"));
}

void LatencyBench::Skip(const QString& name, const QString& why)
{
    Say(QStringLiteral("note %1 skipped: %2").arg(name, why));
}

bool LatencyBench::ScanDone() const
{
    return Page() && !Page()->IsDiskSearchRunning();
}

bool LatencyBench::ChooseDisk(unsigned disk, bool wait)
{
    CDiskTreeBox* box = Page()->Form().m_pComboBoxDisk;
    if (box->CurrentDiskNumber() == qint64(disk)) {
        // Chosen again: as the operator does by choosing another disk and this one again.
        Page()->ResetDiskTree(box->currentText());
    } else if (!box->SelectEntry(disk, DiskPath(disk) + QLatin1Char('/'))) {
        return false;
    }
    if (!wait)
        return true;
    if (!WaitUntil([this] { return ScanDone(); }, kSetup_ms) || Channels(Page()->ChannelModel()).isEmpty())
        return Say(QStringLiteral("note the scan of %1 listed no channel").arg(DiskPath(disk))), false;
    return true;
}

// Ticks the first `channels` channels and searches today; true when each searched window has bars.
bool LatencyBench::Search(int channels)
{
    CPlayBackWidget* page = Page();
    const QList<QModelIndex> leaves = Channels(page->ChannelModel());
    if (leaves.size() < channels)
        return Say(QStringLiteral("note %1 channels listed").arg(leaves.size())), false;
    for (int i = 0; i < channels; ++i)
        page->ChannelModel()->setData(leaves[i], Qt::Checked, Qt::CheckStateRole);
    // The channels go to the windows from the chosen one on: window 1, as the operator picks it.
    Page()->SelectWindow(0);
    Ui_CPlayBackWidget& ui = page->Form();
    ui.m_pDateTimeEditBeginTime->setDateTime(QDateTime(m_day, QTime(0, 0, 0)));
    ui.m_pDateTimeEditEndTime->setDateTime(QDateTime(m_day, QTime(23, 59, 59)));
    const int mark = int(m_prompts.size());
    ui.m_pSearchBtn->click();
    for (int w = 0; w < channels; ++w) {
        if (Page()->FoundSegments(w).isEmpty()) {
            QStringList said;
            for (int i = mark; i < m_prompts.size(); ++i)
                said << m_prompts[i].prompt.className + QLatin1Char(' ') + m_prompts[i].prompt.text;
            Say(QStringLiteral("note the search found nothing for window %1 (said: %2)")
                    .arg(w + 1)
                    .arg(said.join("; ")));
            return false;
        }
    }
    return true;
}

bool LatencyBench::SetSync(bool on)
{
    if (Page()->IsSynchronous() != on)
        Page()->Form().m_pBtnSyn->click();
    return Page()->IsSynchronous() == on;
}

bool LatencyBench::Settled(int window) const
{
    CPlayBackInteraction* player = Page()->PlayerAt(window);
    if (!player)
        return true;
    const Varpen::PlayState state = player->GetPlayState();
    if (state.IsPlaying())
        return player->GetCurrentTime() > 0;
    return state.error != Varpen::kPlayErrorNone;
}

int LatencyBench::Playing() const
{
    int n = 0;
    for (const auto& [window, player] : Page()->Players())
        n += player->IsPlaying() && player->GetCurrentTime() > 0 ? 1 : 0;
    return n;
}

bool LatencyBench::PlayAll()
{
    Page()->OnStartPlayback(0, m_firstRecording + 1);
    return WaitUntil([this] { return Playing() == kWindows; }, kSetup_ms);
}

CPlaybackDownLoad* LatencyBench::OpenDownload(int window)
{
    Page()->PlayWindow(window)->OnDownLoad();
    CPlaybackDownLoad* dialog = Page()->DownloadDialog(window);
    if (!dialog || !WaitUntil([dialog] { return dialog->FileModel()->rowCount() > 0; }, kSetup_ms))
        return nullptr;
    for (int r = 0; r < dialog->FileModel()->rowCount(); ++r)
        dialog->FileModel()->item(r, 0)->setCheckState(Qt::Checked);
    return dialog;
}

void LatencyBench::StopDownload(CPlaybackDownLoad* dialog)
{
    if (!dialog)
        return;
    if (dialog->Downloader().IsBusy() || dialog->IsJobRunning())
        dialog->Form().m_pStopBtn->click();
    WaitUntil([dialog] { return !dialog->Downloader().IsBusy() && !dialog->IsJobRunning(); }, kSetup_ms);
    dialog->hide();
}

void LatencyBench::PlayCases()
{
    const struct {
        const char* name;
        unsigned disk;
    } kinds[] = {{"empty", kEmpty}, {"fifo", kFifo}, {"unreadable", kUnreadable}};
    for (const auto& kind : kinds) {
        for (const bool sync : {false, true}) {
            const QString name = sync ? QStringLiteral("play_16_sync_%1").arg(QLatin1String(kind.name))
                                      : QStringLiteral("play_1_%1").arg(QLatin1String(kind.name));
            int mark = 0;
            Case(
                name,
                [&] {
                    return ChooseDisk(kind.disk) && Search(kWindows) && SetSync(sync) &&
                           (mark = int(m_prompts.size()), true);
                },
                [&] { Page()->OnStartPlayback(0, m_firstRecording + 1); },
                [&] {
                    for (int w = 0; w < (sync ? kWindows : 1); ++w)
                        if (!Settled(w))
                            return false;
                    return true;
                });
            if (Wanted(name))
                Say(QStringLiteral("note %1 %2 of %3 windows play; %4 notices said")
                        .arg(name)
                        .arg(Playing())
                        .arg(sync ? kWindows : 1)
                        .arg(NoticesSince(mark)));
            if (Page())
                Page()->OnBtnStop();
        }
    }
}

std::map<int, Shown> LatencyBench::ShownNow() const
{
    std::map<int, Shown> shown;
    for (const auto& [window, player] : Page()->Players()) {
        vrend::PortShown st;
        if (player && vrend_test_GetShown(player->GetPlayPort(), &st))
            shown[window] = Shown{st.last_shown_time_ms, st.frames_shown};
        else
            shown[window] = Shown{};
    }
    return shown;
}

bool LatencyBench::PlayOn(time_t time)
{
    if (time > 0)
        Page()->OnStartPlayback(0, time);
    std::map<int, Shown> first;
    // Near the time, and each window has shown ten pictures since (none is held or stepping, and
    // each has pictures behind it to step back to: a port steps back no further than it played).
    return WaitUntil(
        [&] {
            if (Playing() != kWindows)
                return false;
            const std::map<int, Shown> now = ShownNow();
            for (const auto& [window, shown] : now)
                if (time > 0 && (shown.time_ms < (time - 1) * 1000 || shown.time_ms > (time + 10) * 1000))
                    return false;
            if (first.empty())
                first = now;
            for (const auto& [window, shown] : now)
                if (shown.pictures < first[window].pictures + 10)
                    return false;
            return true;
        },
        kSetup_ms);
}

void LatencyBench::SyncCases(unsigned disk, const QString& tag, const QString& play)
{
    const QString seek = QStringLiteral("seek_16_sync") + tag;
    const QString speed = QStringLiteral("speed_steps_16") + tag;
    const QString back = QStringLiteral("frame_back_16") + tag;
    // The former measures of the small pictures' speed steps and frames back ended as the calls
    // returned: they run beside the cases that replaced them.
    const QString speedFormer = tag.isEmpty() ? QStringLiteral("speed_steps_16_former") : QString();
    const QString backFormer = tag.isEmpty() ? QStringLiteral("frame_back_16_former") : QString();
    const QStringList names = {play, seek, speed, back, speedFormer, backFormer};
    if (std::none_of(names.begin(), names.end(), [this](const QString& n) { return !n.isEmpty() && Wanted(n); }))
        return;
    m_watchdog.SetLabel(QStringLiteral("16 windows in step") + tag);
    if (!ChooseDisk(disk) || !Search(kWindows) || !SetSync(true)) {
        for (const QString& n : names)
            if (!n.isEmpty())
                Skip(n, QStringLiteral("the 16 windows' channels were not found"));
        return;
    }

    // The click that plays the 16 windows in step, then they play for a while.
    qint64 clicked_ms = -1;
    qint64 allPlaying_ms = -1;
    CLoopLag playing;  // the lateness once every window plays, apart from the start's
    Case(
        play, {},
        [&] {
            allPlaying_ms = -1;
            clicked_ms = m_clock.elapsed();
            Page()->OnStartPlayback(0, m_firstRecording + 1);
        },
        [&] {
            if (allPlaying_ms < 0) {
                if (Playing() < kWindows)
                    return false;
                allPlaying_ms = m_clock.elapsed();
                playing.Start();
                for (const auto& [window, player] : Page()->Players())
                    vrend_test_ClearTotals(player->GetPlayPort());
            }
            return m_clock.elapsed() - allPlaying_ms >= m_play_ms;
        });
    playing.Stop();
    if (Wanted(play) && allPlaying_ms >= 0) {
        quint64 shown = 0;
        quint64 late = 0;
        std::int64_t longest_ns = 0;
        for (const auto& [window, player] : Page()->Players()) {
            vrend::PortStats st;
            if (!vrend_test_GetStats(player->GetPlayPort(), &st))
                continue;
            shown += st.totals.frames_shown;
            late += st.totals.frames_late;
            longest_ns = std::max(longest_ns, st.totals.longest_gap_ns);
        }
        const double seconds = (m_clock.elapsed() - allPlaying_ms) / 1000.0;
        const CLoopLag::Figures f = playing.Read();
        Say(QStringLiteral("note %1 every window played %2 ms after the click; from then on the GUI thread was "
                           "late worst %3 ms, p99 %4 ms")
                .arg(play)
                .arg(allPlaying_ms - clicked_ms)
                .arg(f.worst_ms, 0, 'f', 1)
                .arg(f.p99_ms, 0, 'f', 1));
        Say(QStringLiteral("note %1 over %2 s of playing: %3 pictures shown of %4 due at 1x, %5 late (skipped); "
                           "the longest a picture stood %6 ms")
                .arg(play)
                .arg(seconds, 0, 'f', 1)
                .arg(shown)
                .arg(qint64(seconds * 25 * kWindows))
                .arg(late)
                .arg(longest_ns / 1000000));
    }
    if (Playing() < kWindows && !PlayAll()) {
        for (const QString& n : names)
            if (!n.isEmpty() && n != play)
                Skip(n, QStringLiteral("16 windows did not play in step"));
        Page()->OnBtnStop();
        return;
    }

    const int length_s = disk == kCamera ? kCameraLength_s : kGoodLength_s;
    const time_t target = m_firstRecording + length_s / 2;
    Case(
        seek, {}, [&] { Page()->OnStartPlayback(0, target); },
        [&] {
            for (const auto& [window, player] : Page()->Players()) {
                const time_t now = player->GetCurrentTime();
                if (now < target - 1 || now > target + 10)
                    return false;
            }
            return true;
        });

    const QList<int> levels = {1, 2, 3, -1, -2, -3, 0};
    const auto allAtLevel = [this](int level) {
        for (const auto& [window, player] : Page()->Players())
            if (player->GetSpeed() != level)
                return false;
        return true;
    };
    if (!speedFormer.isEmpty())
        Case(
            speedFormer, {},
            [&] {
                for (int level : levels)
                    Page()->OnBtnSpeed(level);
            },
            [] { return true; }, Aim::None);
    // The speed through every level, as the operator clicks the speed button: each level has taken
    // effect (every window plays at it and has shown a picture since) before the next is chosen.
    int step = 0;
    std::map<int, Shown> atLevel;  // what each window showed when the level had reached all
    double longestSpeed_ms = 0;    // the longest the page took to answer a click
    Case(
        speed, [&] { return WaitUntil([&] { return allAtLevel(0); }, kSetup_ms); },
        [&] {
            step = 0;
            atLevel.clear();
            Page()->OnBtnSpeed(levels[0]);
        },
        [&] {
            if (step == levels.size())
                return true;
            if (atLevel.empty()) {
                if (!allAtLevel(levels[step]))
                    return false;
                atLevel = ShownNow();
                return false;
            }
            for (const auto& [window, shown] : ShownNow())
                if (shown.pictures <= atLevel[window].pictures)
                    return false;
            if (++step == levels.size())
                return true;
            atLevel.clear();
            QElapsedTimer click;
            click.start();
            Page()->OnBtnSpeed(levels[step]);
            longestSpeed_ms = std::max(longestSpeed_ms, click.nsecsElapsed() / 1e6);
            return false;
        });
    if (Wanted(speed))
        Say(QStringLiteral("note %1 %2 of %3 levels taken by every window, the longest click took %4 ms")
                .arg(speed)
                .arg(step)
                .arg(levels.size())
                .arg(longestSpeed_ms, 0, 'f', 1));

    // Five frames back, one click after the other: each step has taken effect (every window shows
    // an earlier picture than when it was clicked, or the same when the window had shown one more
    // picture before the step came) before the next click.
    constexpr int kBackSteps = 5;
    int steps = 0;
    std::map<int, Shown> atClick;
    double longestClick_ms = 0;  // the longest the page took to answer a click
    const auto clickBack = [&] {
        atClick = ShownNow();
        QElapsedTimer click;
        click.start();
        Page()->OnBtnBack();
        longestClick_ms = std::max(longestClick_ms, click.nsecsElapsed() / 1e6);
    };
    Case(
        back, [&] { return PlayOn(); },
        [&] {
            steps = 0;
            clickBack();
        },
        [&] {
            if (steps == kBackSteps)
                return true;
            const std::map<int, Shown> now = ShownNow();
            for (const auto& [window, before] : atClick) {
                const auto it = now.find(window);
                if (it == now.end() || it->second.pictures <= before.pictures || it->second.time_ms > before.time_ms)
                    return false;
            }
            if (++steps == kBackSteps)
                return true;
            clickBack();
            return false;
        });
    if (Wanted(back)) {
        // The windows that did not take the last step, as they stood at its click and now.
        QStringList behind;
        const std::map<int, Shown> now = ShownNow();
        for (const auto& [window, before] : atClick) {
            const Shown after = now.count(window) ? now.at(window) : Shown{};
            if (steps < kBackSteps && (after.pictures <= before.pictures || after.time_ms > before.time_ms))
                behind << QStringLiteral("window %1 at %2 ms (picture %3), now %4 ms (picture %5)")
                              .arg(window + 1)
                              .arg(before.time_ms % 100000)
                              .arg(before.pictures)
                              .arg(after.time_ms % 100000)
                              .arg(after.pictures);
        }
        Say(QStringLiteral("note %1 %2 of %3 steps back taken by every window, the longest click took %4 ms%5")
                .arg(back)
                .arg(steps)
                .arg(kBackSteps)
                .arg(longestClick_ms, 0, 'f', 1)
                .arg(behind.isEmpty() ? QString()
                                      : QStringLiteral("; not the next by ") + behind.join(QLatin1String("; "))));
    }
    if (!backFormer.isEmpty())
        Case(
            backFormer, [&] { return PlayOn(m_firstRecording + length_s * 2 / 3); },
            [&] {
                for (int i = 0; i < kBackSteps; ++i)
                    Page()->OnBtnBack();
            },
            [] { return true; }, Aim::None);
    Page()->OnBtnStop();
}

LatencyBench::CountedPlay LatencyBench::PlayOneCounted(int offset, const QString& label)
{
    vrend_test_SetThreadNiceOffset(offset);
    CountedPlay play;
    CLoopLag lag;
    CLoopLag playing;
    if (m_stalls)
        m_stalls->Begin(label);
    lag.Start();
    Page()->OnStartPlayback(0, m_firstRecording + 1);
    if (WaitUntil([this] { return Playing() == 1; }, m_cap_ms)) {
        const int port = Page()->PlayerAt(0)->GetPlayPort();
        play.nices = NiceOfThreads(QStringLiteral("vrend-decode")) + NiceOfThreads(QStringLiteral("vrend-present"));
        QElapsedTimer counted;
        playing.Start();
        vrend_test_ClearTotals(port);
        counted.start();
        Spin(m_nice.play_ms);
        vrend::PortStats st;
        if (vrend_test_GetStats(port, &st))
            play.shown = st.totals.frames_shown;
        // The count's own length: a late GUI thread ends the spin late.
        play.counted_s = counted.nsecsElapsed() / 1e9;
        playing.Stop();
    }
    lag.Stop();
    if (m_stalls)
        m_stalls->End();
    play.lag = lag.Read();
    play.lagPlaying = playing.Read();
    Page()->OnBtnStop();
    WaitUntil([this] { return Playing() == 0; }, kSetup_ms);
    return play;
}

void LatencyBench::NiceLoadCases()
{
    const struct {
        const char* name;
        unsigned disk;
    } kinds[] = {{"nice_load_1080p", kLoad1080p}, {"nice_load_720p_ps", kLoad720pPs}};
    // The plays at one offset, or beside the program.
    struct Tally {
        quint64 shown = 0;
        double counted_s = 0;
        CLoopLag::Figures lag;  // the worst and the largest p99 of its plays
        CLoopLag::Figures lagPlaying;
        QStringList runs;  // pictures shown each run, per count of --nice-play-s
        std::set<int> nices;
        void Add(const CountedPlay& play, double play_s)
        {
            shown += play.shown;
            counted_s += play.counted_s;
            for (auto [to, from] : {std::pair{&lag, &play.lag}, std::pair{&lagPlaying, &play.lagPlaying}}) {
                to->worst_ms = std::max(to->worst_ms, from->worst_ms);
                to->p99_ms = std::max(to->p99_ms, from->p99_ms);
            }
            runs << QString::number(play.counted_s > 0 ? double(play.shown) * play_s / play.counted_s : 0.0, 'f', 0);
            nices.insert(play.nices.begin(), play.nices.end());
        }
        double PerSecond() const { return counted_s > 0 ? double(shown) / counted_s : 0; }
        QString Nices() const
        {
            QStringList texts;
            for (int n : nices)
                texts << QString::number(n);
            return texts.isEmpty() ? QStringLiteral("?") : texts.join(QLatin1Char('/'));
        }
    };
    const int program = getpriority(PRIO_PROCESS, 0);
    const double play_s = m_nice.play_ms / 1000.0;
    for (const auto& kind : kinds) {
        const QString name = QLatin1String(kind.name);
        if (!Wanted(name))
            continue;
        m_watchdog.SetLabel(name + QStringLiteral(" (setup)"));
        if (!ChooseDisk(kind.disk) || !Search(1) || !SetSync(false)) {
            Skip(name, QStringLiteral("its channel was not found"));
            continue;
        }
        std::map<int, std::pair<Tally, Tally>> tallies;  // by offset: at the offset, beside the program
        CLoopLag::Figures idle;  // no window playing: what the outside load alone costs the GUI thread
        int loops = 0;
        {
            OutsideLoad load(UsableCores() * m_nice.loops_per_core);
            loops = load.Count();
            Spin(1000);  // the loops have the cores
            m_watchdog.SetLabel(name);
            // Each offset beside offset 0, one play after the other, which first turning about.
            for (int run = 0; run < m_nice.runs; ++run) {
                CLoopLag alone;
                if (m_stalls)
                    m_stalls->Begin(name + QStringLiteral("_idle"));
                alone.Start();
                Spin(m_nice.play_ms);
                alone.Stop();
                if (m_stalls)
                    m_stalls->End();
                idle.worst_ms = std::max(idle.worst_ms, alone.Read().worst_ms);
                idle.p99_ms = std::max(idle.p99_ms, alone.Read().p99_ms);
                for (int offset : m_nice.offsets) {
                    auto& [below, beside] = tallies[offset];
                    const QString at = QStringLiteral("%1_offset%2").arg(name).arg(offset);
                    const QString equal = at + QStringLiteral("_beside");
                    if (run % 2 == 0) {
                        below.Add(PlayOneCounted(offset, at), play_s);
                        beside.Add(PlayOneCounted(0, equal), play_s);
                    } else {
                        beside.Add(PlayOneCounted(0, equal), play_s);
                        below.Add(PlayOneCounted(offset, at), play_s);
                    }
                }
            }
        }
        vrend_test_SetThreadNiceOffset(-1);
        Say(QStringLiteral("note %1 with no window playing, the outside load alone: the GUI thread late worst %2 ms, "
                           "p99 %3 ms (the worst and the largest p99 of %4 spells of %5 s)")
                .arg(name)
                .arg(idle.worst_ms, 0, 'f', 1)
                .arg(idle.p99_ms, 0, 'f', 1)
                .arg(m_nice.runs)
                .arg(play_s));
        for (const auto& [offset, pair] : tallies) {
            const auto& [below, beside] = pair;
            const QString at = QStringLiteral("%1_offset%2").arg(name).arg(offset);
            Say(QStringLiteral("case %1 worst_ms %2 p99_ms %3")
                    .arg(at)
                    .arg(below.lag.worst_ms, 0, 'f', 1)
                    .arg(below.lag.p99_ms, 0, 'f', 1));
            Say(QStringLiteral("note %1 %2 busy processes outside the station (at its nice, %3), %4 runs of %5 s; "
                               "pictures shown per %5 s, of %6 due: the port's threads at nice %7 %8, beside "
                               "the program at nice %9 %10")
                    .arg(at)
                    .arg(loops)
                    .arg(program)
                    .arg(m_nice.runs)
                    .arg(play_s)
                    .arg(qRound(play_s * 25))
                    .arg(below.Nices(), below.runs.join(QLatin1Char(' ')), beside.Nices(),
                         beside.runs.join(QLatin1Char(' '))));
            Say(QStringLiteral("note %1 the GUI thread late (worst, p99 ms; the worst and the largest p99 of the "
                               "runs) at the offset %2, %3 from the click, %4, %5 while counted; beside the "
                               "program %6, %7 from the click, %8, %9 while counted")
                    .arg(at)
                    .arg(below.lag.worst_ms, 0, 'f', 1)
                    .arg(below.lag.p99_ms, 0, 'f', 1)
                    .arg(below.lagPlaying.worst_ms, 0, 'f', 1)
                    .arg(below.lagPlaying.p99_ms, 0, 'f', 1)
                    .arg(beside.lag.worst_ms, 0, 'f', 1)
                    .arg(beside.lag.p99_ms, 0, 'f', 1)
                    .arg(beside.lagPlaying.worst_ms, 0, 'f', 1)
                    .arg(beside.lagPlaying.p99_ms, 0, 'f', 1));
            // The load on every core keeps the GUI thread from its core now and then by itself: the
            // window playing is held to what it may add to that.
            m_results.push_back({at, below.lag, Aim::Both, idle});
            m_pictureRatios.push_back({at + QStringLiteral("_pictures"),
                                       beside.PerSecond() > 0 ? below.PerSecond() / beside.PerSecond() : 0.0});
        }
    }
}

void LatencyBench::DownloadCases()
{
    CPlaybackDownLoad* dialog = nullptr;
    Case(
        QStringLiteral("download_missing"),
        [&] { return ChooseDisk(kMissing) && Search(kWindows) && (dialog = OpenDownload(0)); },
        [&] { dialog->Form().m_pDownloadBtn->click(); },
        [&] { return !dialog->IsJobRunning() && !dialog->Downloader().IsBusy(); });
    StopDownload(dialog);

    dialog = nullptr;
    Case(
        QStringLiteral("download_slow"),
        [&] {
            const bool ready = ChooseDisk(kGood) && Search(kWindows) && (dialog = OpenDownload(0));
            rtk_test_SetReadDelay(m_delay_ms);
            return ready;
        },
        [&] { dialog->Form().m_pDownloadBtn->click(); },
        [&] {
            return (!dialog->IsJobRunning() && !dialog->Downloader().IsBusy()) ||
                   dialog->Downloader().GetProgress() > 0;
        });
    StopDownload(dialog);
    rtk_test_SetReadDelay(0);
}

void LatencyBench::ScanCases()
{
    const auto slowScanRunning = [this](unsigned disk) {
        rtk_test_SetReadDelay(0);
        if (!ChooseDisk(kEmpty))
            return false;
        rtk_test_SetReadDelay(m_delay_ms);
        ChooseDisk(disk, false);
        Spin(300);
        return Page()->IsDiskSearchRunning();
    };
    Case(
        QStringLiteral("disk_change_slow_scan"), [&] { return slowScanRunning(kGood); },
        [&] { ChooseDisk(kMissing, false); }, [&] { return ScanDone(); });
    rtk_test_SetReadDelay(0);

    CCalendarWidget* calendar = Page()->Form().m_pCalendarWidget;
    Case(
        QStringLiteral("month_change_slow_scan"), [&] { return slowScanRunning(kGood); },
        [&] {
            const QDate before = m_day.addMonths(-1);
            calendar->SetCurrentPage(before.year(), before.month());
        },
        [&] { return ScanDone(); });
    rtk_test_SetReadDelay(0);
    calendar->SetCurrentPage(m_day.year(), m_day.month());
    WaitUntil([this] { return ScanDone(); }, kSetup_ms);
}

void LatencyBench::SearchCancelCase()
{
    Case(
        QStringLiteral("search_cancel_slow"),
        [&] {
            if (!ChooseDisk(kGood))
                return false;
            const QList<QModelIndex> leaves = Channels(Page()->ChannelModel());
            for (int i = 0; i < kWindows && i < leaves.size(); ++i)
                Page()->ChannelModel()->setData(leaves[i], Qt::Checked, Qt::CheckStateRole);
            Ui_CPlayBackWidget& ui = Page()->Form();
            ui.m_pDateTimeEditBeginTime->setDateTime(QDateTime(m_day, QTime(0, 0, 0)));
            ui.m_pDateTimeEditEndTime->setDateTime(QDateTime(m_day, QTime(23, 59, 59)));
            Page()->SelectWindow(0);
            rtk_test_SetReadDelay(m_delay_ms);
            m_onChase = [](const CPrompt& p) {
                QPointer<QWidget> dialog = p.dialog;
                QTimer::singleShot(300, [dialog] {
                    if (auto* chase = qobject_cast<CBaseDialog*>(dialog.data()); chase && chase->CancelButton())
                        chase->CancelButton()->click();
                });
            };
            return true;
        },
        [&] { Page()->Form().m_pSearchBtn->click(); }, [] { return true; });
    m_onChase = {};
    rtk_test_SetReadDelay(0);
}

// The log page with the device-log disk and a window over all its records chosen.
bool LatencyBench::ListLogs()
{
    m_window->Form().pBtnViewLog->click();
    const Ui::CLogWidgetClass& ui = m_window->LogPage()->Form();
    if (!ui.m_pDiskcomboBox->SelectEntry(kLogs))
        return false;
    ui.m_pLogStartDateTimeEdit->setDateTime(WallDateTime(m_logFirst));
    ui.m_pLogStopDateTimeEdit->setDateTime(WallDateTime(m_logFirst).addDays(29));
    return true;
}

void LatencyBench::LogCases()
{
    CLocalLogWidget* log = m_window->LogPage();
    const Ui::CLogWidgetClass& ui = log->Form();
    // The search of 1,000,000 records, from the click on "Search" until every row is listed.
    Case(
        QStringLiteral("log_list_1m"), [&] { return ListLogs(); }, [&] { ui.m_pLogSearchBtn->click(); },
        [&] { return ui.m_pLogTreeView->RowCount() >= kLogRows; }, Aim::WorstOnly);
    if (Wanted(QStringLiteral("log_list_1m")))
        Say(QStringLiteral("note log_list_1m %1 rows listed").arg(ui.m_pLogTreeView->RowCount()));

    int mark = 0;
    Case(
        QStringLiteral("log_export_1m"),
        [&] {
            // The listing is this case's setup when it has not run.
            if (ui.m_pLogTreeView->RowCount() < kLogRows) {
                if (!ListLogs())
                    return false;
                log->QueryLocalLog();
                WaitUntil([&] { return ui.m_pLogTreeView->RowCount() >= kLogRows; }, 600000);
            }
            mark = int(m_prompts.size());
            Say(QStringLiteral("note log_export_1m %1 rows listed").arg(ui.m_pLogTreeView->RowCount()));
            return ui.m_pLogTreeView->RowCount() >= kLogRows;
        },
        [&] { log->OnBackupClicked(); },
        [&] {
            return NoticesSince(mark, QStringLiteral("Backup successful.")) +
                       NoticesSince(mark, QStringLiteral("Backup Failed.")) >
                   0;
        });
    if (Wanted(QStringLiteral("log_export_1m")))
        Say(QStringLiteral("note log_export_1m %1 bytes written").arg(QFileInfo(m_exportPath + ".xml").size()));
    m_window->Form().pBtnPlayBack->click();
}

void LatencyBench::CloseCase()
{
    Case(
        QStringLiteral("close_busy"),
        [&] {
            if (!ChooseDisk(kGood) || !Search(kWindows) || !SetSync(true) || !PlayAll())
                return false;
            Page()->PlayWindow(0)->OnRecord();
            CPlaybackDownLoad* dialog = OpenDownload(1);
            if (!dialog)
                return false;
            dialog->Form().m_pDownloadBtn->click();
            // The day check of a channel.
            CGroupTreeView* tree = Page()->Form().m_pPlayBackTreeView;
            tree->setCurrentIndex(Channels(Page()->ChannelModel()).value(2));
            rtk_test_SetReadDelay(m_delay_ms);
            const bool busy = Page()->PlayerAt(0)->IsClipping() && dialog->IsJobRunning();
            Say(QStringLiteral("note close_busy %1 windows play, clip %2, download %3")
                    .arg(Playing())
                    .arg(Page()->PlayerAt(0)->IsClipping() ? "on" : "off")
                    .arg(dialog->IsJobRunning() ? "running" : "not running"));
            return busy;
        },
        [&] { m_window->Title()->CloseButton()->click(); }, [&] { return !Page(); });
    rtk_test_SetReadDelay(0);
    if (!Wanted(QStringLiteral("close_busy")))
        return;
    // What the pages handed over ends as at the program's exit; then no clip or download may be
    // left half written (a file is written under a hidden ".part" name and moved when complete).
    const int running = Varpen::CWorkerReaper::Instance().Running();
    QElapsedTimer joins;
    joins.start();
    Varpen::CWorkerReaper::Instance().JoinAll();
    const qint64 joins_ms = joins.elapsed();
    int written = 0;
    int partial = 0;
    QDirIterator it(m_root + QStringLiteral("/out"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++(it.fileName().endsWith(QLatin1String(".part")) ? partial : written);
    }
    Say(QStringLiteral("note close_busy %1 handed-over pieces still running after the case, joined in %2 ms; "
                       "the output folder holds %3 files, %4 of them half written")
            .arg(running)
            .arg(joins_ms)
            .arg(written)
            .arg(partial));
}

void LatencyBench::Run()
{
    PlayCases();
    SyncCases(kGood, QString(), QStringLiteral("play_16_sync_352x288"));
    SyncCases(kCamera, QStringLiteral("_1080p"), QStringLiteral("play_16_sync_1080p"));
    NiceLoadCases();
    DownloadCases();
    ScanCases();
    SearchCancelCase();
    LogCases();
    CloseCase();
    for (const Result& r : m_results) {
        if (r.aim == Aim::None)
            continue;
        const bool both = r.aim == Aim::Both;
        const double worst_ms = kAimWorst_ms + (r.load ? r.load->worst_ms : 0);
        const double p99_ms = kAimP99_ms + (r.load ? r.load->p99_ms : 0);
        const bool met = r.lag.worst_ms < worst_ms && (!both || r.lag.p99_ms < p99_ms);
        // "50", or "40.1+50" over a load that alone left the GUI thread 40.1 ms late.
        const auto goal = [&r](double aim_ms, double load_ms) {
            return r.load ? QStringLiteral("%1+%2").arg(load_ms, 0, 'f', 1).arg(aim_ms) : QString::number(aim_ms);
        };
        Say(QStringLiteral("aim %1 value worst_ms=%2,p99_ms=%3 goal worst_ms<%4%5 met %6")
                .arg(r.name)
                .arg(r.lag.worst_ms, 0, 'f', 1)
                .arg(r.lag.p99_ms, 0, 'f', 1)
                .arg(goal(kAimWorst_ms, r.load ? r.load->worst_ms : 0))
                .arg(both ? QStringLiteral(",p99_ms<%1").arg(goal(kAimP99_ms, r.load ? r.load->p99_ms : 0)) : QString())
                .arg(met ? "yes" : "no"));
    }
    for (const auto& [name, ratio] : m_pictureRatios)
        Say(QStringLiteral("aim %1 value %2 goal >=%3 met %4")
                .arg(name)
                .arg(ratio, 0, 'f', 3)
                .arg(kAimPicturesShown)
                .arg(ratio >= kAimPicturesShown ? "yes" : "no"));
    CPromptHook::SetAnswerer({});
    m_window.reset();
}

}  // namespace

int main(int argc, char** argv)
{
    SetProcessHeapRules();  // as the program's start does
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    const QString root = dir.path();
    QStringList disks;
    for (unsigned disk = kGood; disk <= kLoad720pPs; ++disk)
        disks << DiskFolder(root, disk);
    qputenv("VARPEN_EXTRA_DISKS", disks.join(QLatin1Char(':')).toUtf8());
    qputenv("VARPEN_CONFIG_DIR", (root + QStringLiteral("/config")).toUtf8());
    LatencyStalls::NotingApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QStringList args = app.arguments();
    const auto value = [&args](const char* option, const QString& fallback) {
        const int at = int(args.indexOf(QLatin1String(option)));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int cap_ms = std::max(1, value("--cap-s", QStringLiteral("120")).toInt()) * 1000;
    const int delay_ms = std::max(1, value("--delay-ms", QStringLiteral("200")).toInt());
    const int play_ms = std::max(1, value("--play-s", QStringLiteral("20")).toInt()) * 1000;
    const QStringList only = value("--cases", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    NiceOptions nice;
    nice.offsets = Bench::IntList(args, QStringLiteral("--nice-offsets"), {vrend_test_ThreadNiceOffset()});
    nice.runs = std::max(1, value("--nice-runs", QStringLiteral("3")).toInt());
    nice.play_ms = std::max(1, value("--nice-play-s", QStringLiteral("8")).toInt()) * 1000;
    nice.loops_per_core = std::max(1, value("--nice-loops-per-core", QStringLiteral("1")).toInt());

    const QString stallFile = value("--stalls", QString());
    std::unique_ptr<LatencyStalls::StallLog> stalls;
    if (!stallFile.isEmpty())
        stalls = std::make_unique<LatencyStalls::StallLog>(
            stallFile, std::max(1, value("--stall-ms", QStringLiteral("15")).toInt()),
            args.contains("--stall-threads"));
    LatencyBench bench(root, cap_ms, delay_ms, play_ms, only, stalls.get(), nice);
    if (!bench.Prepare()) {
        Say(QStringLiteral("cannot prepare the recordings and the station"));
        return 1;
    }
    bench.Run();
    return 0;
}
