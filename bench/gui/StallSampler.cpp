#include "bench/gui/StallSampler.h"

#include <QEvent>
#include <QFile>
#include <QMetaEnum>
#include <QProcess>
#include <QTextStream>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace LatencyStalls {

namespace {

constexpr int kDepth = 64;
constexpr int kSampleEvery_ms = 2;
constexpr int kNesting = 64;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the GUI thread delivers now; written by it only.
pthread_t g_gui{};
std::atomic<bool> g_guiKnown{false};
std::atomic<std::int64_t> g_stamp_ns{0};  // its last event boundary
std::atomic<const char*> g_receiver{nullptr};
std::atomic<int> g_type{0};
thread_local int t_depth = 0;
thread_local const char* t_receivers[kNesting];
thread_local int t_types[kNesting];

// One stack sample at a time: the watcher asks (1) a thread, whose handler answers (2).
struct Slot {
    void* frames[kDepth];
    int n = 0;
    std::atomic<int> state{0};
    std::atomic<pid_t> thread{0};
};
Slot g_slot;

void OnSampleSignal(int)
{
    if (g_slot.state.load() != 1 || g_slot.thread.load() != gettid())
        return;
    const int saved = errno;
    g_slot.n = backtrace(g_slot.frames, kDepth);
    errno = saved;
    g_slot.state.store(2);
}

}  // namespace

bool NotingApplication::notify(QObject* receiver, QEvent* event)
{
    if (!g_guiKnown.load(std::memory_order_relaxed) || !pthread_equal(pthread_self(), g_gui) || t_depth >= kNesting)
        return QApplication::notify(receiver, event);
    const char* name = receiver ? receiver->metaObject()->className() : "";
    t_receivers[t_depth] = name;
    t_types[t_depth] = int(event->type());
    ++t_depth;
    g_receiver.store(name);
    g_type.store(int(event->type()));
    g_stamp_ns.store(NowNs());
    const bool result = QApplication::notify(receiver, event);
    --t_depth;
    g_receiver.store(t_depth > 0 ? t_receivers[t_depth - 1] : nullptr);
    g_type.store(t_depth > 0 ? t_types[t_depth - 1] : 0);
    g_stamp_ns.store(NowNs());
    return result;
}

class Sampler {
public:
    Sampler(const QString& file, int threshold_ms, bool others)
        : m_file(file), m_threshold_ns(std::int64_t(threshold_ms) * 1000000), m_others(others)
    {
        g_gui = pthread_self();
        m_guiTid = gettid();
        g_guiKnown.store(true);
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before a signal handler needs it
        struct sigaction action {};
        action.sa_handler = OnSampleSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, nullptr);
        QFile out(m_file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write("# stalls of the GUI thread, each with its stacks (most samples first)\n");
        m_thread = std::thread([this] { Watch(); });
    }

    ~Sampler()
    {
        m_stop.store(true);
        m_thread.join();
        g_guiKnown.store(false);
        signal(SIGPROF, SIG_IGN);
    }

    void Begin(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_case = name;
        m_stalls.clear();
        m_current.reset();
        m_active = true;
    }

    void End()
    {
        std::vector<Stall> stalls;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_active = false;
            if (m_current) {
                m_current->end_ns = NowNs();
                m_stalls.push_back(std::move(*m_current));
                m_current.reset();
            }
            stalls.swap(m_stalls);
        }
        Write(stalls);
    }

private:
    struct Stall {
        std::int64_t start_ns = 0;
        std::int64_t end_ns = 0;
        std::string receiver;
        int type = 0;
        int samples = 0;
        std::map<std::vector<void*>, int> stacks;
        // Every other thread's stack once, at the third sample (who holds what the GUI waits for).
        std::vector<std::pair<std::string, std::vector<void*>>> others;
    };

    void Watch()
    {
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleEvery_ms));
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_active)
                continue;
            const std::int64_t stamp = g_stamp_ns.load();
            if (m_current && stamp != m_current->start_ns) {
                m_current->end_ns = stamp;
                m_stalls.push_back(std::move(*m_current));
                m_current.reset();
            }
            if (NowNs() - stamp <= m_threshold_ns)
                continue;
            if (!m_current) {
                m_current = Stall{};
                m_current->start_ns = stamp;
                const char* receiver = g_receiver.load();
                m_current->receiver = receiver ? receiver : "(between events)";
                m_current->type = g_type.load();
            }
            std::vector<void*> stack;
            if (Sample(m_guiTid, &stack)) {
                ++m_current->stacks[stack];
                ++m_current->samples;
                if (m_others && m_current->samples == 3)
                    SampleOthers(&m_current->others);
            }
        }
    }

    // One sample of the GUI thread's stack, the handler's own frames left out.
    void SampleOthers(std::vector<std::pair<std::string, std::vector<void*>>>* out)
    {
        DIR* dir = opendir("/proc/self/task");
        if (!dir)
            return;
        std::vector<pid_t> tids;
        while (dirent* e = readdir(dir)) {
            const pid_t tid = pid_t(atoi(e->d_name));
            if (tid > 0 && tid != m_guiTid && tid != gettid())
                tids.push_back(tid);
        }
        closedir(dir);
        for (pid_t tid : tids) {
            std::vector<void*> stack;
            if (!Sample(tid, &stack))
                continue;
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
            std::string name = std::to_string(tid);
            if (comm.open(QIODevice::ReadOnly))
                name += " " + comm.readAll().trimmed().toStdString();
            out->push_back({name, stack});
        }
    }

    static bool Sample(pid_t tid, std::vector<void*>* stack)
    {
        g_slot.thread.store(tid);
        g_slot.state.store(1);
        if (syscall(SYS_tgkill, getpid(), tid, SIGPROF) != 0) {
            g_slot.state.store(0);
            return false;
        }
        for (int i = 0; i < 400 && g_slot.state.load() != 2; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        int asked = 1;
        if (g_slot.state.compare_exchange_strong(asked, 0))
            return false;  // not answered in time
        stack->assign(g_slot.frames + std::min(2, g_slot.n), g_slot.frames + g_slot.n);
        g_slot.state.store(0);
        return true;
    }

    // "function (file:line)" of each address, asked of addr2line a module at a time.
    void Name(const std::vector<void*>& addresses)
    {
        std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
        for (void* address : addresses) {
            if (m_names.count(address))
                continue;
            Dl_info info{};
            if (!dladdr(static_cast<char*>(address) - 1, &info) || !info.dli_fname) {
                m_names[address] = "?";
                continue;
            }
            const auto offset =
                std::uintptr_t(static_cast<char*>(address) - 1 - static_cast<char*>(info.dli_fbase));
            byModule[info.dli_fname].push_back({address, offset});
            m_names[address] = QStringLiteral("%1+0x%2")
                                   .arg(QString::fromLocal8Bit(info.dli_fname).section(QLatin1Char('/'), -1))
                                   .arg(offset, 0, 16)
                                   .toStdString();
        }
        for (const auto& [module, list] : byModule) {
            QStringList args = {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                                QString::fromLocal8Bit(module.c_str())};
            for (const auto& entry : list)
                args << QStringLiteral("0x%1").arg(entry.second, 0, 16);
            QProcess tool;
            tool.start(QStringLiteral("addr2line"), args);
            if (!tool.waitForFinished(120000))
                continue;
            const QStringList lines = QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
            for (std::size_t i = 0; i < list.size() && int(2 * i + 1) < lines.size(); ++i) {
                const QString function = lines[int(2 * i)];
                const QString where = lines[int(2 * i + 1)].section(QLatin1Char('/'), -2);
                if (function != QLatin1String("??"))
                    m_names[list[i].first] += " " + function.left(160).toStdString() + " (" + where.toStdString() + ")";
            }
        }
    }

    void Write(std::vector<Stall>& stalls)
    {
        QFile out(m_file);
        if (!out.open(QIODevice::Append))
            return;
        QTextStream text(&out);
        std::sort(stalls.begin(), stalls.end(),
                  [](const Stall& a, const Stall& b) { return a.end_ns - a.start_ns > b.end_ns - b.start_ns; });
        std::vector<void*> addresses;
        for (const Stall& s : stalls) {
            for (const auto& [stack, count] : s.stacks)
                addresses.insert(addresses.end(), stack.begin(), stack.end());
            for (const auto& [name, stack] : s.others)
                addresses.insert(addresses.end(), stack.begin(), stack.end());
        }
        Name(addresses);
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        text << "== case " << m_case << ": " << stalls.size() << " stalls over "
             << m_threshold_ns / 1000000 << " ms\n";
        for (const Stall& s : stalls) {
            const char* type = types.valueToKey(s.type);
            text << "stall " << (s.end_ns - s.start_ns) / 1000000 << " ms in " << (type ? type : "?") << "("
                 << s.type << ") to " << s.receiver.c_str() << ", " << s.samples << " samples\n";
            std::vector<std::pair<int, const std::vector<void*>*>> order;
            for (const auto& [stack, count] : s.stacks)
                order.push_back({count, &stack});
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [count, stack] : order) {
                text << "  " << count << " x\n";
                for (void* frame : *stack)
                    text << "      " << m_names[frame].c_str() << "\n";
            }
            // The other threads, but those that sleep or wait for a condition.
            for (const auto& [name, stack] : s.others) {
                std::string all;
                for (void* frame : stack)
                    all += m_names[frame] + "\n";
                if (all.find("pthread_cond_") != std::string::npos || all.find("poll") != std::string::npos ||
                    all.find("nanosleep") != std::string::npos || all.find("sigtimedwait") != std::string::npos ||
                    all.find("condition_variable") != std::string::npos)
                    continue;
                text << "  other thread " << name.c_str() << "\n";
                for (void* frame : stack)
                    text << "      " << m_names[frame].c_str() << "\n";
            }
        }
    }

    const QString m_file;
    const std::int64_t m_threshold_ns;
    const bool m_others;
    pid_t m_guiTid = 0;
    std::mutex m_lock;
    QString m_case;
    bool m_active = false;
    std::optional<Stall> m_current;
    std::vector<Stall> m_stalls;
    std::map<void*, std::string> m_names;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

StallLog::StallLog(const QString& file, int threshold_ms, bool other_threads)
    : m_sampler(std::make_unique<Sampler>(file, threshold_ms, other_threads))
{
}

StallLog::~StallLog() = default;

void StallLog::Begin(const QString& name)
{
    m_sampler->Begin(name);
}

void StallLog::End()
{
    m_sampler->End();
}

}  // namespace LatencyStalls
