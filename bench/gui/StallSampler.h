// Where the GUI thread's time goes when it stalls: the application object notes each event it
// delivers (start and end, receiver class and event type), and a watcher thread, finding the
// GUI thread in one stretch for longer than a threshold, takes samples of its stack (a signal to
// the GUI thread, whose handler walks its own stack) every 2 ms until the stretch ends. At the end
// of a measured stretch the stalls are written to a file, each with its length, the event it sat
// in and its stacks counted by kind, each frame as module+offset and the function and line that
// addr2line finds for it.
//
// A tool of the latency benchmark only (`--stalls FILE`); the program itself has none of it.
#pragma once

#include <QApplication>
#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace LatencyStalls {

// The application object that notes every event it delivers.
class NotingApplication : public QApplication {
public:
    NotingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

class Sampler;

// Samples the GUI thread's stalls of more than `threshold_ms` while a case runs; `file` receives
// them. `other_threads`: at a stall's third sample, every other thread's stack is taken once too
// (who holds what the GUI thread waits for; it slows the stall's end a little). Make it on the
// GUI thread after the application object.
class StallLog {
public:
    StallLog(const QString& file, int threshold_ms, bool other_threads);
    ~StallLog();
    // Between Begin and End the stalls are sampled; End writes them under `name`.
    void Begin(const QString& name);
    void End();

private:
    std::unique_ptr<Sampler> m_sampler;
};

}  // namespace LatencyStalls
