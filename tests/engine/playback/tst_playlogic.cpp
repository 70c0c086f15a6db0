// The decision rules of playback, on data tables: keeping windows in step, stepping all windows,
// and the size estimate of a time span over found files.
#include <QtTest>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/PlayBackInteraction.h"
#include "engine/SynPlaybackInteraction.h"
#include "tests/support/TestLatch.h"

using Varpen::SyncAction;
using Actions = std::vector<SyncAction>;
using Times = std::vector<time_t>;

Q_DECLARE_METATYPE(Actions)
Q_DECLARE_METATYPE(Times)
Q_DECLARE_METATYPE(std::vector<bool>)
Q_DECLARE_METATYPE(Varpen::SingleFileList)

namespace {
constexpr time_t T0 = 1706608800;  // 2024-01-30 10:00:00 UTC
const auto N = SyncAction::None;
const auto P = SyncAction::Pause;
const auto R = SyncAction::Resume;
const auto S = SyncAction::Step;
const auto L = SyncAction::Release;

// Shown times in milliseconds: T0 plus `offset_ms`; -1 stays "no picture".
Times Ms(std::initializer_list<std::int64_t> offsets_ms)
{
    Times out;
    for (std::int64_t o : offsets_ms)
        out.push_back(o < 0 ? -1 : T0 * 1000 + o);
    return out;
}

// Passes of the step rule: per pass one token per member, "index:second" or
// "index:second.millisecond" (after T0; "?" for no picture yet; ">second.millisecond" after it:
// where its clock is, when that is not the picture's time, ">-" its clock stands (paused); a "~"
// at the end: not ready, its
// decoder is not ahead of the picture shown) or "-" for a member out of the step (ended, failed,
// idle); the expected actions one letter each (N none, P pause, R resume, S step, L release).
using Passes = QStringList;

Varpen::SyncMemberView ParseMember(std::uintptr_t id, const QString& token)
{
    Varpen::SyncMemberView v;
    v.id = id;
    if (token == QLatin1String("-"))
        return v;
    v.ready = !token.endsWith(QLatin1Char('~'));
    const QStringList parts = QString(token).remove(QLatin1Char('~')).split(QLatin1Char(':'));
    v.playing = true;
    v.index = parts[0].toInt();
    const QStringList times = parts[1].split(QLatin1Char('>'));
    auto ms = [](const QString& text) {
        const QStringList second = text.split(QLatin1Char('.'));
        return (T0 + second[0].toInt()) * 1000 + (second.size() > 1 ? second[1].toInt() : 0);
    };
    if (times[0] != QLatin1String("?"))
        v.time_ms = ms(times[0]);
    v.clock_ms = times.size() < 2 ? v.time_ms : times[1] == QLatin1String("-") ? -1 : ms(times[1]);
    return v;
}

QString ActionLetters(const Actions& actions)
{
    QString out;
    for (SyncAction a : actions)
        out += QLatin1Char("NPRSL"[int(a)]);
    return out;
}

// A window as the controller sees it, whose state the test sets: what the controller tells it is
// recorded.
class ScriptedMember : public CPlayBackInteraction {
public:
    Varpen::PlayState state;
    std::int64_t shown_ms = -1;
    bool paused = false;
    bool stepping = false;
    bool hold = false;
    int speed = 0;
    Varpen::PlayState GetPlayState() override { return state; }
    bool IsPlaying() override { return state.IsPlaying(); }
    time_t GetCurrentTime() override { return state.IsPlaying() && shown_ms >= 0 ? shown_ms / 1000 : -1; }
    std::int64_t GetCurrentTimeMs() override { return state.IsPlaying() ? shown_ms : -1; }
    bool IsDecodedAhead() override { return true; }
    bool Pause(bool pause) override
    {
        paused = pause;
        return true;
    }
    bool IsPaused() override { return paused; }
    bool StepForward() override
    {
        stepping = paused = true;
        return true;
    }
    bool NormalSpeed() override
    {
        Note(QStringLiteral("normal"));
        stepping = paused = false;
        speed = 0;
        return true;
    }
    int SetSpeed(int level) override
    {
        Note(QStringLiteral("speed%1").arg(level));
        const int moved = level - speed;
        speed = level;
        paused = false;
        return moved;
    }
    int GetSpeed() override { return speed; }
    void SetHoldAtNextFile(bool on) override { hold = on; }
    int SetSpeedHeld(int level) override
    {
        Note(QStringLiteral("level%1").arg(level));
        const int moved = level - speed;
        speed = level;
        return moved;
    }
    bool PlayOn() override
    {
        Note(QStringLiteral("on"));
        stepping = paused = false;
        return true;
    }
    // Going on from the group's clock, or from where it stood, is going on all the same.
    bool PlayOnAt(std::int64_t) override { return PlayOn(); }
    bool ResumeAt(std::int64_t) override { return Pause(false); }
    std::int64_t GetClockTimeMs() override { return state.IsPlaying() && !paused ? shown_ms : -1; }
    // What the controller told it, as "name:call", in the order told (shared by the members).
    QStringList* log = nullptr;
    QString name;
    void Note(const QString& call)
    {
        if (log)
            log->append(name + QLatin1Char(':') + call);
    }
    void At(int index, int second, int ms = 0)
    {
        state.index = index;
        shown_ms = second < 0 ? -1 : (T0 + second) * 1000 + ms;
    }
};

// The controller's passes run on the test's thread, one at a time.
class SyncByHand : public Varpen::SynPlaybackInteraction {
public:
    void PassNow() { RunOnce(); }
};

Varpen::SingleFilePtr File(time_t start, time_t end, unsigned size)
{
    return std::make_shared<Varpen::CSingleFile>("f", "", size, start, end, 1, "", 0);
}

// A window whose seek takes as long as the test wants (a stream slow to answer).
class SlowSeekMember : public CPlayBackInteraction {
public:
    Latch entered;
    Latch release;
    std::atomic<bool> gaveUp{false};
    bool SetPlayTimePaused(time_t) override
    {
        entered.Open();
        if (!release.Wait())
            gaveUp = true;
        return true;
    }
    bool IsPlaying() override { return true; }
    time_t GetCurrentTime() override { return T0; }
};

// A playing window whose state read by the controller's pass can be held by the test; it counts
// the controller's calls made after the test marked it removed.
class HeldReadMember : public ScriptedMember {
public:
    std::atomic<bool> armed{false};
    std::atomic<bool> inCall{false};
    std::atomic<bool> removed{false};
    std::atomic<int> callsAfterRemoval{0};
    // One pair for each time the test holds a read; `round` picks it.
    std::atomic<int> round{0};
    Latch entered[2];
    Latch release[2];
    Varpen::PlayState GetPlayState() override
    {
        if (removed)
            ++callsAfterRemoval;
        if (armed.exchange(false)) {
            const int r = round;
            inCall = true;
            entered[r].Open();
            release[r].Wait();
            inCall = false;
        }
        return ScriptedMember::GetPlayState();
    }
    std::atomic<int> pauses{0};
    std::atomic<int> steps{0};
    bool Pause(bool pause) override
    {
        if (removed)
            ++callsAfterRemoval;
        ++pauses;
        return ScriptedMember::Pause(pause);
    }
    bool StepForward() override
    {
        ++steps;
        return ScriptedMember::StepForward();
    }
};
}  // namespace

class TestPlayLogic : public QObject {
    Q_OBJECT

private slots:
    // One pass over shown times in milliseconds, at a speed level.
    void syncPass_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<Times>("times");
        QTest::addColumn<Actions>("expected");
        QTest::newRow("3 s ahead is paused") << 0 << Ms({0, 3000}) << Actions{R, P};
        // Two pictures apart at 1x: held back at once, long before the 3 s the rule allows.
        QTest::newRow("1x: 80 ms ahead is paused") << 0 << Ms({0, 80}) << Actions{R, P};
        QTest::newRow("1x: 60 ms ahead is left alone") << 0 << Ms({60, 0}) << Actions{N, R};
        QTest::newRow("1x: within half a pass is resumed") << 0 << Ms({20, 0}) << Actions{R, R};
        // At 8x a pass moves a member on by 320 ms: a smaller lead is left to the next pass.
        QTest::newRow("8x: 300 ms ahead is left alone") << 3 << Ms({0, 300}) << Actions{R, N};
        QTest::newRow("8x: a pass ahead is paused") << 3 << Ms({0, 320}) << Actions{R, P};
        QTest::newRow("8x: within half a pass is resumed") << 3 << Ms({160, 0}) << Actions{R, R};
        QTest::newRow("8x: 170 ms ahead is left alone") << 3 << Ms({170, 0}) << Actions{N, R};
        // At 1/8x one picture stays up 320 ms: two pictures are still the least lead held back.
        QTest::newRow("1/8x: two pictures ahead are paused") << -3 << Ms({80, 0}) << Actions{P, R};
        QTest::newRow("1/8x: one picture ahead is left alone") << -3 << Ms({40, 0}) << Actions{N, R};
        QTest::newRow("caught up is resumed") << 0 << Ms({3000, 3000}) << Actions{R, R};
        QTest::newRow("overtaken is resumed") << 0 << Ms({3000, 4000}) << Actions{R, P};
        // A member without a frame (ended, failed, or in no recording) does not freeze the others.
        QTest::newRow("member without time skipped") << 0 << Ms({-1, 0, 5000}) << Actions{N, R, P};
        QTest::newRow("leader resumed when the others ended") << 3 << Ms({-1, 30000, -1}) << Actions{N, R, N};
        // At 8x the members a pass finds a pass ahead are all held back in that pass.
        QTest::newRow("8x: every member a pass ahead paused at once")
            << 3 << Ms({0, 320, 150, 640, 161}) << Actions{R, P, R, P, N};
        QTest::newRow("nobody has a time") << 0 << Ms({-1, -1}) << Actions{N, N};
        QTest::newRow("no members") << 0 << Times{} << Actions{};
    }
    void syncPass()
    {
        QFETCH(int, level);
        QFETCH(Times, times);
        QFETCH(Actions, expected);
        QCOMPARE(Varpen::PlanSyncPass(times, level), expected);
    }

    // The step rule at file changes, pass by pass, at a speed level (at 8x the passes come 320 ms
    // of recording time apart; see also stepRuleAtEightTimes).
    void stepRuleAtFileChanges_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<Passes>("passes");
        QTest::addColumn<Passes>("expected");
        QTest::newRow("in step, no file change") << 0 << Passes{"0:5 0:5", "0:6 0:6"} << Passes{"RR", "RR"};
        QTest::newRow("the first across waits at the next file's first picture for the others")
            << 0 << Passes{"0:5 0:5 0:5", "1:? 0:5 0:5", "1:6 0:5 0:5", "1:6 1:? 0:5",
                           "1:6 1:6 1:?", "1:6 1:6 1:6", "1:7 1:7 1:7"}
            << Passes{"RRR", "SRR", "NRR", "NSR", "NNS", "LLL", "RRR"};
        QTest::newRow("a member opening its next file, no picture yet, holds the others at the boundary")
            << 0 << Passes{"0:5 0:5", "0:? 1:?", "0:? 1:6", "0:? 1:6", "1:? 1:6", "1:6 1:6", "1:7 1:7"}
            << Passes{"RR", "NS", "NN", "NN", "SN", "LL", "RR"};
        QTest::newRow("a member that never showed a picture holds nobody back")
            << 0 << Passes{"0:? 0:5", "0:? 1:?", "0:? 1:6"} << Passes{"NR", "NS", "NL"};
        QTest::newRow("a member without a next file ends: the held one goes on")
            << 0 << Passes{"0:5 0:5", "1:? 0:5", "1:6 0:5", "1:6 -"} << Passes{"RR", "SR", "NR", "LN"};
        QTest::newRow("a member failing at the boundary leaves the step, the others go on")
            << 0 << Passes{"0:5 0:5 0:5", "1:? 0:5 0:5", "1:6 - 0:5", "1:6 - 1:?", "1:6 - 1:6"}
            << Passes{"RRR", "SRR", "NNR", "NNS", "LNL"};
        QTest::newRow("a next file starting later waits until the others reach its time")
            << 0 << Passes{"0:5 0:5", "1:? 1:?", "1:9 1:6", "1:9 1:7", "1:9 1:8", "1:9 1:9"}
            << Passes{"RR", "SS", "NL", "NR", "NR", "LR"};
        QTest::newRow("a member whose files do not change there holds nobody back for long")
            << 0 << Passes{"0:5 3:5", "1:? 3:5", "1:6 3:5", "1:6 3:6", "1:7 3:7"}
            << Passes{"RR", "SR", "NR", "LR", "RR"};
        QTest::newRow("a member running ahead of a held one is paused, the held one goes on")
            << 0 << Passes{"0:5 0:5", "1:? 0:5", "1:6 0:8"} << Passes{"RR", "SR", "LP"};
        QTest::newRow("a member out of the step and back is no file change")
            << 0 << Passes{"0:5 0:5", "- 0:5", "2:5 0:5"} << Passes{"RR", "NR", "RR"};
        // In milliseconds: a window that falls behind its decoder after the release holds the
        // others back from two pictures on, until it is within half a pass again.
        QTest::newRow("1x: a window lagging after the release holds the others back")
            << 0 << Passes{"0:5.960 0:5.960", "1:? 1:?",         "1:6 1:6",        "1:6.040 1:6.000",
                           "1:6.120 1:6.000", "1:6.120 1:6.080", "1:6.120 1:6.100"}
            << Passes{"RR", "SS", "LL", "NR", "PR", "NR", "RR"};
        // A window whose pictures fell behind its clock makes up the lag (its late pictures are
        // dropped): the others go on. Once its clock fell back too (it gave up), they are held.
        QTest::newRow("1x: a window behind its clock holds nobody back")
            << 0 << Passes{"0:5.960 0:5.960", "0:6.200 0:6.000>6.200", "0:6.400 0:6.160>6.400", "0:6.600 0:6.600"}
            << Passes{"RR", "RR", "RR", "RR"};
        QTest::newRow("1x: a window whose clock fell back holds the others back")
            << 0 << Passes{"0:5.960 0:5.960", "0:6.200 0:6.000>6.200", "0:6.400 0:6.160"} << Passes{"RR", "RR", "PR"};
        // Paused while its pictures were behind its clock, a window stands where its clock was: it
        // is not the earliest for its picture, and goes on once the others have come there.
        QTest::newRow("1x: a window paused while behind its clock stands where its clock was")
            << 0
            << Passes{"0:5.960 0:5.960", "0:6.000>6.100 0:5.980>6.000", "0:6.000>- 0:6.040>6.060",
                      "0:6.000>- 0:6.090>6.090"}
            << Passes{"RR", "PR", "NR", "RR"};
        QTest::newRow("1x: windows whose clocks agree are in step, two pictures apart")
            << 0 << Passes{"0:5.960 0:5.960", "0:6.200>6.210 0:6.120>6.210"} << Passes{"RR", "RR"};
        QTest::newRow("8x: a window lagging after the release holds the others back from a pass on")
            << 3
            << Passes{"0:5.960 0:5.960", "1:? 1:?", "1:6 1:6", "1:6.320 1:6.000", "1:6.320 1:6.200", "1:6.650 1:6.480"}
            << Passes{"RR", "SS", "LL", "PR", "RR", "NR"};
        // The held wait for the running ones to reach their time to the millisecond: at 8x a
        // window still showing the old file's last pictures is not left behind.
        QTest::newRow("8x: the first across waits for the others' last pictures of the old file")
            << 3 << Passes{"0:5.600 0:5.600", "1:? 0:5.920", "1:6 0:5.960", "1:6 0:?", "1:6 1:?", "1:6 1:6"}
            << Passes{"RR", "SR", "NR", "NN", "NS", "LL"};
        QTest::newRow("8x: a member without a next file ends, the held one goes on at once")
            << 3 << Passes{"0:5.600 0:5.600", "1:? 0:5.920", "1:6 0:5.960", "1:6 -"} << Passes{"RR", "SR", "NR", "LN"};
        // Next files that start a picture apart: at 1x the later waits until the earlier shows its
        // time; at 8x, where that is within half a pass, both go on together.
        QTest::newRow("1x: next files a picture apart")
            << 0 << Passes{"0:5.960 0:5.960", "1:? 1:?", "1:6.000 1:6.040", "1:6.040 1:6.040"}
            << Passes{"RR", "SS", "LN", "RL"};
        QTest::newRow("8x: next files a picture apart")
            << 3 << Passes{"0:5.960 0:5.960", "1:? 1:?", "1:6.000 1:6.040"} << Passes{"RR", "SS", "LL"};
        // Four windows at 8x reaching the change a pass or two apart: none goes on before the
        // last has its first picture, then all in the same pass.
        QTest::newRow("8x: four windows crossing one after another go on in one pass")
            << 3
            << Passes{"0:5.600 0:5.600 0:5.600 0:5.600",
                      "1:? 0:5.900 0:5.880 0:5.860",
                      "1:6 1:? 0:5.960 0:5.940",
                      "1:6 1:6 1:? 0:5.980",
                      "1:6 1:6 1:6 1:?",
                      "1:6 1:6 1:6 1:6"}
            << Passes{"RRRR", "SRRR", "NSRR", "NNSR", "NNNS", "LLLL"};
        // Released before its decoder is ahead, a window would fall behind at once.
        QTest::newRow("the release waits for every held window's decoder")
            << 0 << Passes{"0:5.960 0:5.960 0:5.960", "1:? 1:? 0:5.960", "1:6~ 1:6 1:?", "1:6 1:6 1:6~", "1:6 1:6 1:6"}
            << Passes{"RRR", "SSR", "NNS", "NNN", "LLL"};
    }
    void stepRuleAtFileChanges()
    {
        QFETCH(int, level);
        QFETCH(Passes, passes);
        QFETCH(Passes, expected);
        Varpen::SyncStepRule rule;
        for (int p = 0; p < passes.size(); ++p) {
            std::vector<Varpen::SyncMemberView> views;
            const QStringList tokens = passes[p].split(QLatin1Char(' '));
            for (int m = 0; m < tokens.size(); ++m)
                views.push_back(ParseMember(std::uintptr_t(m + 1), tokens[m]));
            QCOMPARE(ActionLetters(rule.Plan(views, level)), expected[p]);
        }
    }

    // Across a file change the group keeps the wall clock: from the last pass before a member
    // began to change file, the group's clock goes on by itself, and the held go on from where it
    // has come to, making up the time the change took. Passes come 40 ms apart on the wall clock.
    void stepRuleMakesUpTheFileChange_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("wallClockKnown");
        QTest::addColumn<Passes>("passes");
        QTest::addColumn<Passes>("expected");
        QTest::addColumn<int>("from_ms");  // after T0 at the release; -1: from their pictures
        const Passes change = {"0:44.920 0:44.920", "0:44.960 0:44.960", "1:? 0:44.960",
                               "1:45 1:?",          "1:45 1:?",          "1:45 1:45"};
        const Passes acted = {"RR", "RR", "SR", "NS", "NN", "LL"};
        // The last pass in step was at 40 ms, at 44.960; the release comes 160 ms later.
        QTest::newRow("1x") << 0 << true << change << acted << 45120;
        QTest::newRow("1/2x: at the step's speed") << -1 << true << change << acted << 45040;
        QTest::newRow("8x: from the pictures") << 3 << true << change << acted << -1;
        QTest::newRow("wall clock not known: from the pictures") << 0 << false << change << acted << -1;
        // A member whose files do not change there, making up a lag: the group's clock is never
        // behind it, and it is not held back for the one released to that clock.
        QTest::newRow("1x: never behind a running member")
            << 0 << true
            << Passes{"0:44.920 3:44.920", "0:44.960 3:44.960", "1:? 3:45.000>45.100", "1:45 3:45.040>45.300"}
            << Passes{"RR", "RR", "SR", "LR"} << 45300;
        // In a gap between two files the held wait for the others to reach their file's time: the
        // last go on from their picture, where the group is.
        QTest::newRow("1x: a next file starting later")
            << 0 << true << Passes{"0:5 0:5", "1:? 1:?", "1:9 1:6", "1:9 1:9"} << Passes{"RR", "SS", "NL", "LR"}
            << 9000;
    }
    void stepRuleMakesUpTheFileChange()
    {
        QFETCH(int, level);
        QFETCH(bool, wallClockKnown);
        QFETCH(Passes, passes);
        QFETCH(Passes, expected);
        QFETCH(int, from_ms);
        Varpen::SyncStepRule rule;
        std::int64_t releasedFrom = -2;
        for (int p = 0; p < passes.size(); ++p) {
            std::vector<Varpen::SyncMemberView> views;
            const QStringList tokens = passes[p].split(QLatin1Char(' '));
            for (int m = 0; m < tokens.size(); ++m)
                views.push_back(ParseMember(std::uintptr_t(m + 1), tokens[m]));
            const Actions actions = rule.Plan(views, level, wallClockKnown ? 1000 + p * 40 : -1);
            QCOMPARE(ActionLetters(actions), expected[p]);
            const auto released = std::find(actions.begin(), actions.end(), L);
            if (released != actions.end())
                releasedFrom = rule.FromMs()[std::size_t(released - actions.begin())];
        }
        QCOMPARE(releasedFrom, from_ms < 0 ? std::int64_t(-1) : T0 * 1000 + from_ms);
    }

    // The group's clock through the operator's commands for all while a window is held at its
    // next file, which starts 3 s after the other's: it stands through a pause and single steps,
    // a change of speed counts the time before it at the former speed, and the held window goes
    // on from its picture once the other has come there (it went on 1.5 s past it when the
    // clock counted a pause of 1.5 s as travelled). Events at wall-clock times in ms: a pass
    // ("WALL tokens", as above) or a command ("WALL pause", "play", "step", "normal", "speed N").
    void stepRuleGroupClockThroughCommands_data()
    {
        QTest::addColumn<int>("level");  // at the start
        QTest::addColumn<Passes>("events");
        QTest::addColumn<Passes>("expected");  // per pass
        QTest::addColumn<int>("from_ms");      // after T0 at the release
        const Passes toHold = {"0 0:4.960 0:4.960", "40 1:? 0:5.000", "80 1:8 0:5.040"};
        const Passes held = {"RR", "SR", "NR"};
        QTest::newRow("1x: a pause for all of 1.5 s")
            << 0 << toHold + Passes{"100 pause", "1600 play", "1640 1:8 0:5.100", "4540 1:8 0:8.000"}
            << held + Passes{"NR", "LR"} << 8000;
        // The other window moves on by 100 ms in single steps, its clock standing.
        QTest::newRow("1x: single steps, then normal play")
            << 0 << toHold + Passes{"100 step", "1600 normal", "1640 1:8 0:5.200", "4440 1:8 0:8.000"}
            << held + Passes{"NR", "LR"} << 8000;
        QTest::newRow("1/2x, then 1x") << -1 << Passes{"0 0:4.960 0:4.960", "40 1:? 0:4.980",   "80 1:8 0:5.000",
                                                       "1000 speed 0",      "1040 1:8 0:5.500", "3540 1:8 0:8.000"}
                                       << Passes{"RR", "SR", "NR", "NR", "LR"} << 8000;
        // Paused just before a file change: the change counts from the play on, not from the
        // last pass before the pause.
        QTest::newRow("1x: a pause of 1.5 s just before a file change")
            << 0 << Passes{"0 0:4.960 0:4.960", "20 pause", "1520 play", "1560 1:? 0:5.020", "1600 1:5 0:5.060"}
            << Passes{"RR", "SR", "LR"} << 5060;
    }
    void stepRuleGroupClockThroughCommands()
    {
        QFETCH(int, level);
        QFETCH(Passes, events);
        QFETCH(Passes, expected);
        QFETCH(int, from_ms);
        Varpen::SyncStepRule rule;
        std::int64_t releasedFrom = -2;
        int pass = 0;
        for (const QString& event : events) {
            const int space = event.indexOf(QLatin1Char(' '));
            const std::int64_t wall_ms = event.left(space).toLongLong();
            const QString body = event.mid(space + 1);
            if (body == QLatin1String("pause") || body == QLatin1String("step")) {
                rule.StandGroup(wall_ms);
            } else if (body == QLatin1String("play")) {
                rule.RunGroup(level, wall_ms);
            } else if (body == QLatin1String("normal")) {
                level = 0;
                rule.RunGroup(level, wall_ms);
            } else if (body.startsWith(QLatin1String("speed "))) {
                level = body.mid(6).toInt();
                rule.SetGroupLevel(level, wall_ms);
            } else {
                std::vector<Varpen::SyncMemberView> views;
                const QStringList tokens = body.split(QLatin1Char(' '));
                for (int m = 0; m < tokens.size(); ++m)
                    views.push_back(ParseMember(std::uintptr_t(m + 1), tokens[m]));
                const Actions actions = rule.Plan(views, level, wall_ms);
                QVERIFY(pass < expected.size());
                QCOMPARE(ActionLetters(actions), expected[pass++]);
                const auto released = std::find(actions.begin(), actions.end(), L);
                if (released != actions.end())
                    releasedFrom = rule.FromMs()[std::size_t(released - actions.begin())];
            }
        }
        QCOMPARE(pass, expected.size());
        QCOMPARE(releasedFrom, T0 * 1000 + from_ms);
    }

    // A window the step paused while it made up a lag goes on from where its clock stood.
    void stepRulePausedWindowGoesOnFromWhereItStood()
    {
        Varpen::SyncStepRule rule;
        auto plan = [&rule](const QString& pass) {
            std::vector<Varpen::SyncMemberView> views;
            const QStringList tokens = pass.split(QLatin1Char(' '));
            for (int m = 0; m < tokens.size(); ++m)
                views.push_back(ParseMember(std::uintptr_t(m + 1), tokens[m]));
            return ActionLetters(rule.Plan(views, 0, 1000));
        };
        QCOMPARE(plan("0:5.960 0:5.960"), QStringLiteral("RR"));
        QCOMPARE(plan("0:6.000>6.100 0:5.980>6.000"), QStringLiteral("PR"));
        QCOMPARE(plan("0:6.000>- 0:6.090>6.090"), QStringLiteral("RR"));
        QCOMPARE(rule.FromMs()[0], T0 * 1000 + 6100);
        QCOMPARE(rule.FromMs()[1], std::int64_t(-1));
    }

    // A member whose next file shows no picture is given up after its passes: the others go on.
    void stepRuleGivesUpANextFileWithoutPicture()
    {
        Varpen::SyncStepRule rule;
        auto pass = [&](const char* a, const char* b) {
            return ActionLetters(rule.Plan({ParseMember(1, QLatin1String(a)), ParseMember(2, QLatin1String(b))}));
        };
        QCOMPARE(pass("0:5", "0:5"), QStringLiteral("RR"));
        QCOMPARE(pass("1:?", "1:?"), QStringLiteral("SS"));
        QCOMPARE(pass("1:?", "1:6"), QStringLiteral("NN"));
        for (int i = 1; i < Varpen::SyncStepRule::kCrossingPasses - 1; ++i)
            QCOMPARE(pass("1:?", "1:6"), QStringLiteral("NN"));
        QCOMPARE(pass("1:?", "1:6"), QStringLiteral("LL"));
        // The same for one held whose decoder does not get ahead, within the same passes.
        rule.SetCrossingPasses(3);
        QCOMPARE(pass("2:?", "2:?"), QStringLiteral("SS"));
        QCOMPARE(pass("2:7", "2:7~"), QStringLiteral("NN"));
        QCOMPARE(pass("2:7", "2:7~"), QStringLiteral("NN"));
        QCOMPARE(pass("2:7", "2:7~"), QStringLiteral("LL"));
    }

    // A start for all tells the rule where its members are: one that reaches its next file before
    // the first pass is still stepped and held there (without it the pass took the new file for
    // its first and let it play on).
    void stepRuleKnowsTheFilesOfAStartForAll()
    {
        Varpen::SyncStepRule rule;
        auto pass = [&](const char* a, const char* b) {
            return ActionLetters(rule.Plan({ParseMember(1, QLatin1String(a)), ParseMember(2, QLatin1String(b))}));
        };
        rule.Reset({ParseMember(1, QStringLiteral("0:5")), ParseMember(2, QStringLiteral("0:5"))});
        QCOMPARE(pass("1:?", "0:5"), QStringLiteral("SR"));
        QCOMPARE(pass("1:6", "0:5"), QStringLiteral("NR"));
        QCOMPARE(rule.Holding(), std::vector<std::uintptr_t>{1});
    }

    // "Frame" for all pressed while a window is between two files is carried out once its next
    // file is open: the pass that then finds it there with a picture shown takes it as stepped
    // there (it stays where the steps put it), not as opening its next file (which the pass steps
    // once more and holds). Only for the pass after the steps; one crossing by play is stepped.
    void stepRuleTakesAPressKeptBetweenFilesAsAStep()
    {
        Varpen::SyncStepRule rule;
        auto plan = [&rule](const QString& pass) {
            std::vector<Varpen::SyncMemberView> views;
            const QStringList tokens = pass.split(QLatin1Char(' '));
            for (int m = 0; m < tokens.size(); ++m)
                views.push_back(ParseMember(std::uintptr_t(m + 1), tokens[m]));
            return ActionLetters(rule.Plan(views));
        };
        QCOMPARE(plan("0:5 0:5 0:5"), QStringLiteral("RRR"));
        // The first two were stepped while on their files (the first between two files); the
        // first has shown its next file's first picture by the next pass, the second not yet.
        rule.Stepped({ParseMember(1, QStringLiteral("0:5")), ParseMember(2, QStringLiteral("0:5"))});
        QCOMPARE(plan("1:6 1:? 1:6"), QStringLiteral("RSS"));
        QCOMPARE(plan("2:7 1:6 1:6"), QStringLiteral("SNN"));
    }

    // The controller at 8x: a speed chosen while one window is held at a file change reaches it when
    // the step lets it go, and the windows go on together at that speed.
    void stepRuleAtEightTimes()
    {
        SyncByHand sync;
        ScriptedMember a, b;
        QVERIFY(sync.AddInteraction(&a));
        QVERIFY(sync.AddInteraction(&b));
        a.At(0, 5);
        b.At(0, 5);
        QVERIFY(sync.SetSpeed(3));
        sync.PassNow();  // carries out the command, then passes
        QCOMPARE(a.speed, 3);
        a.At(1, -1);  // a opened its next file, paused
        a.paused = true;
        sync.PassNow();
        QVERIFY(a.stepping);
        a.At(1, 6);
        sync.PassNow();
        QVERIFY(a.paused);
        QVERIFY(sync.SetSpeed(2));  // at the boundary
        sync.PassNow();
        QCOMPARE(b.speed, 2);
        QVERIFY2(a.paused && a.speed == 3, "the speed let the held window go");
        b.At(1, -1);
        b.paused = true;
        sync.PassNow();
        b.At(1, 6);
        sync.PassNow();
        QVERIFY(!a.paused && !a.stepping && !b.paused && !b.stepping);
        QCOMPARE(a.speed, 2);
        QCOMPARE(b.speed, 2);
        // The passes weigh leads at the step's speed: at 4x one pass is 160 ms of recording time.
        a.At(1, 7, 150);
        b.At(1, 7);
        sync.PassNow();
        QVERIFY2(!a.paused, "150 ms ahead at 4x is left to the next pass");
        a.At(1, 7, 160);
        sync.PassNow();
        QVERIFY(a.paused);
        sync.StopAll();
    }

    // Held windows go on together: each takes the step's level while still held (also a level
    // chosen during the hold), and only then is each told to play on, one call each. Releasing
    // them one by one (normal speed, then the level) let the first run ahead of the last.
    void heldWindowsGoOnTogether()
    {
        SyncByHand sync;
        QStringList log;
        ScriptedMember a, b, c;
        int n = 0;
        for (ScriptedMember* m : {&a, &b, &c}) {
            m->log = &log;
            m->name = QString(QLatin1Char('a' + n++));
            QVERIFY(sync.AddInteraction(m));
            m->At(0, 5);
        }
        QVERIFY(sync.SetSpeed(3));
        sync.PassNow();
        for (ScriptedMember* m : {&a, &b, &c}) {
            m->At(1, -1);  // each opened its next file, paused
            m->paused = true;
        }
        sync.PassNow();
        QVERIFY(sync.SetSpeed(2));  // while they are held
        for (ScriptedMember* m : {&a, &b, &c})
            m->At(1, 6);
        log.clear();
        sync.PassNow();
        QCOMPARE(log, QStringList({"a:level2", "b:level2", "c:level2", "a:on", "b:on", "c:on"}));
        for (ScriptedMember* m : {&a, &b, &c})
            QVERIFY(!m->paused && !m->stepping && m->speed == 2);
        sync.StopAll();
    }

    // Two windows in step across a set-back of the recorder's clock: each file's second pass starts
    // an hour before its first pass ended. The one that reached the second pass first is held at
    // its first picture while the other still plays the end of the first pass (earlier in the order
    // written, although later by the clock), which is not held back for an hour; both then go on
    // together, each from its own recording time.
    void windowsInStepCrossASetBackInTheOrderWritten()
    {
        class SetBackMember : public ScriptedMember {
        public:
            // The second file starts an hour before the first one ends.
            std::vector<Varpen::WrittenSetBack> GetWrittenSetBacks() override { return {{1, T0, 3600}}; }
            std::int64_t from_ms = -2;
            bool PlayOnAt(std::int64_t at_ms) override
            {
                from_ms = at_ms;
                return PlayOn();
            }
        };
        SyncByHand sync;
        SetBackMember a, b;
        for (SetBackMember* m : {&a, &b}) {
            QVERIFY(sync.AddInteraction(m));
            m->At(0, 3598);
        }
        sync.PassNow();
        a.At(1, -1);  // a opened its next file (the second pass), paused
        a.paused = true;
        b.At(0, 3599, 900);
        sync.PassNow();
        QVERIFY(a.stepping);
        a.At(1, 0);  // its first picture: an hour back on the clock
        sync.PassNow();
        QVERIFY2(!b.paused, "the window still in the first pass was held back as an hour ahead");
        QVERIFY2(a.paused, "the window in the second pass went on before the other came there");
        b.At(1, -1);
        b.paused = true;
        sync.PassNow();
        b.At(1, 0);
        sync.PassNow();
        QVERIFY(!a.paused && !a.stepping && !b.paused && !b.stepping);
        // Each goes on from a time of its own recording (the group's clock, which stood here, a
        // moment before the second pass's first picture), not from the axis the step compares on
        // (an hour later).
        for (SetBackMember* m : {&a, &b})
            QVERIFY2(m->from_ms == -2 || (m->from_ms > (T0 - 60) * 1000 && m->from_ms < (T0 + 60) * 1000),
                     qPrintable(QString::number(m->from_ms - T0 * 1000)));
        sync.StopAll();

        // A frame for all with one window a picture into the second pass and one at the end of the
        // first: a picture apart in the order written, both step (an hour apart on the clock, the
        // one in the first pass was paused).
        SyncByHand steps;
        SetBackMember c, d;
        for (SetBackMember* m : {&c, &d})
            QVERIFY(steps.AddInteraction(m));
        c.At(1, 0);
        d.At(0, 3599);
        c.paused = d.paused = true;
        QVERIFY(steps.StepForward());
        steps.PassNow();
        QVERIFY(c.stepping);
        QVERIFY2(d.stepping, "the window at the end of the first pass was not stepped");
        steps.StopAll();
    }

    // Windows on two channels of one recorder, whose lists measure one set-back of its clock by
    // gaps of their own (the first's second pass began 50 minutes before its first pass ended, the
    // other's 10 minutes), share its amount: both in the second pass at the same wall time are
    // together, and neither is held back as 40 minutes ahead. The step reads a window's set-backs
    // again when its list changes and when a window joins.
    void windowsInStepShareASetBackOfTheirRecorder()
    {
        class Member : public ScriptedMember {
        public:
            std::vector<Varpen::WrittenSetBack> setBacks;
            std::uint64_t list = 0;
            std::vector<Varpen::WrittenSetBack> GetWrittenSetBacks() override { return setBacks; }
            std::uint64_t GetPlayListNumber() override { return list; }
        };
        SyncByHand sync;
        Member a, b, c;
        a.setBacks = {{1, T0 + 300, 3000}};
        a.list = 1;
        b.setBacks = {{1, T0 + 600, 600}};
        b.list = 2;
        for (Member* m : {&a, &b}) {
            QVERIFY(sync.AddInteraction(m));
            m->At(1, 700);
        }
        sync.PassNow();
        QVERIFY2(!a.paused && !b.paused, "a window in the second pass was held back as ahead of the other");
        // The other window plays a list without a set-back now: its second file is not moved.
        b.setBacks.clear();
        b.list = 3;
        sync.PassNow();
        QVERIFY2(a.paused && !b.paused, "the set-backs of the list played before were kept");
        // A window joins whose list shows the 10 minutes again, and the one without leaves.
        sync.RemoveInteraction(&b);
        c.setBacks = {{1, T0 + 600, 600}};
        c.list = 4;
        QVERIFY(sync.AddInteraction(&c));
        c.At(1, 700);
        sync.PassNow();
        QVERIFY2(!a.paused && !c.paused, "the set-backs were not shared with the window that joined");
        sync.StopAll();
    }

    // The owner removes a window while a pass is busy with another one: it does not wait for that
    // pass, and the controller does not call the removed window again. A window removed while the
    // controller is calling it is given back once that call has ended, and is not called again.
    void removalWaitsForNoPass()
    {
        Varpen::SynPlaybackInteraction sync;
        HeldReadMember other, busy;
        other.paused = true;  // a pass that still used it would resume it
        for (HeldReadMember* m : {&other, &busy}) {
            m->At(0, 5);
            QVERIFY(sync.AddInteraction(m));
        }
        busy.armed = true;  // the first pass waits in `busy`
        QVERIFY(sync.Start());
        QVERIFY(busy.entered[0].Wait());
        sync.RemoveInteraction(&other);
        other.removed = true;
        QVERIFY2(busy.inCall, "the removal waited for the pass");
        busy.round = 1;
        busy.armed = true;
        busy.release[0].Open();

        // The next pass is past where `other` stood once it reads `busy` again.
        QVERIFY(busy.entered[1].Wait());
        Latch removing;
        std::atomic<bool> callEndedFirst{false};
        std::thread owner([&] {
            removing.Open();
            sync.RemoveInteraction(&busy);
            callEndedFirst = !busy.inCall;
            busy.removed = true;
        });
        QVERIFY(removing.Wait());
        busy.release[1].Open();
        owner.join();
        QVERIFY2(callEndedFirst, "the removal returned while the controller was calling the window");
        sync.StopAll();
        QCOMPARE(other.callsAfterRemoval.load(), 0);
        QCOMPARE(busy.callsAfterRemoval.load(), 0);
        QVERIFY(other.paused);
    }

    // The controls for all return while the controller's thread is busy in a member (a pass that
    // held them behind it froze the page), and are carried out afterwards in the order given: a
    // pause and a resume both still waiting come down to the last, two speeds likewise, a step
    // counts on its own. Wrong levels are refused at once.
    void commandsReturnWhileAPassIsBusy()
    {
        Varpen::SynPlaybackInteraction sync;
        QStringList log;
        HeldReadMember busy, other;
        busy.name = QStringLiteral("busy");
        other.name = QStringLiteral("other");
        for (HeldReadMember* m : {&busy, &other}) {
            m->log = &log;
            m->At(0, 5);
            QVERIFY(sync.AddInteraction(m));
        }
        busy.armed = true;  // the first pass waits in `busy`
        QVERIFY(sync.Start());
        QVERIFY(busy.entered[0].Wait());
        QVERIFY(!sync.SetSpeed(4));
        QVERIFY(!sync.SetSpeed(-4));
        QVERIFY(sync.Pause(true));
        QVERIFY(sync.Pause(false));
        QVERIFY(sync.SetSpeed(1));
        QVERIFY(sync.SetSpeed(2));
        QVERIFY(sync.StepForward());
        QVERIFY(sync.StepForward());
        QVERIFY(sync.HasCommandsWaiting());
        QVERIFY2(busy.inCall, "a command waited for the pass");
        QVERIFY(log.isEmpty());
        busy.release[0].Open();
        QTRY_VERIFY(!sync.HasCommandsWaiting());
        sync.StopAll();
        // Both members are playing and within 2 s: the speed once (the last), then two steps each.
        QCOMPARE(log, QStringList({"busy:speed2", "other:speed2"}));
        QCOMPARE(busy.speed, 2);
        QVERIFY(busy.stepping && other.stepping);
        QCOMPARE(busy.steps.load(), 2);
        QCOMPARE(other.steps.load(), 2);
        QCOMPARE(busy.pauses.load(), 1);  // the resume that replaced the pause
    }

    // A step for all. A member changing file (its next file open, none of its pictures shown)
    // steps into it, as a window alone does; one with no picture for another reason (not
    // playing, a start still opening) is paused.
    void syncStep_data()
    {
        using Flags = std::vector<bool>;
        QTest::addColumn<Times>("times");
        QTest::addColumn<Flags>("playing");
        QTest::addColumn<Flags>("changing");
        QTest::addColumn<Actions>("expected");
        QTest::newRow("earlier steps, 5 s later is paused")
            << Times{T0, T0 + 5} << Flags{true, true} << Flags{} << Actions{S, P};
        QTest::newRow("within 2 s both step") << Times{T0 + 1, T0} << Flags{true, true} << Flags{} << Actions{S, S};
        QTest::newRow("exactly 2 s apart is paused")
            << Times{T0, T0 + 2} << Flags{true, true} << Flags{} << Actions{S, P};
        QTest::newRow("not playing is skipped") << Times{T0, T0} << Flags{true, false} << Flags{} << Actions{S, N};
        QTest::newRow("no time is paused") << Times{-1, T0} << Flags{false, true} << Flags{} << Actions{P, S};
        QTest::newRow("a start still opening is paused")
            << Times{-1, T0} << Flags{true, true} << Flags{false, false} << Actions{P, S};
        QTest::newRow("all four changing file step into their next files")
            << Times{-1, -1, -1, -1} << Flags{true, true, true, true} << Flags{true, true, true, true}
            << Actions{S, S, S, S};
        QTest::newRow("one changing file, the others at their last pictures: all step")
            << Times{-1, T0, T0} << Flags{true, true, true} << Flags{true, false, false} << Actions{S, S, S};
        QTest::newRow("changing file beside one 5 s later: the later is paused")
            << Times{-1, T0, T0 + 5} << Flags{true, true, true} << Flags{true, false, false} << Actions{S, S, P};
        QTest::newRow("not playing is never stepped") << Times{-1} << Flags{false} << Flags{true} << Actions{P};
    }
    void syncStep()
    {
        QFETCH(Times, times);
        QFETCH(std::vector<bool>, playing);
        QFETCH(std::vector<bool>, changing);
        QFETCH(Actions, expected);
        QCOMPARE(Varpen::PlanSyncStep(times, playing, changing), expected);
    }

    void controllerRefusals()
    {
        // Without a running thread nothing is sent; -1 is never a play time. (The member outlives
        // the controller, which lets its members go when it ends.)
        CPlayBackInteraction member;
        Varpen::SynPlaybackInteraction sync;
        QVERIFY(sync.AddInteraction(&member));
        QVERIFY(!sync.AddInteraction(&member));
        QVERIFY(!sync.AddInteraction(nullptr));
        QVERIFY(!sync.SetPlayTime(T0));
        QVERIFY(sync.Start());
        QVERIFY(!sync.SetPlayTime(-1));
        QCOMPARE(sync.GetCurrentTime(), std::numeric_limits<time_t>::max());
        sync.StopAll();
        QVERIFY(!sync.IsRunning());
        QVERIFY(sync.AddInteraction(&member));  // the list was emptied
    }

    // A seek for all waits for every member's stream; meanwhile the owner's reads and its member
    // list do not wait for it.
    void controllerLockNotHeldAcrossSeeks()
    {
        Varpen::SynPlaybackInteraction sync;
        SlowSeekMember slow;
        CPlayBackInteraction other;
        QVERIFY(sync.AddInteraction(&slow));
        QVERIFY(sync.Start());
        std::thread seeker([&] { sync.SetPlayTime(T0 + 60); });
        QVERIFY(slow.entered.Wait());
        QCOMPARE(sync.GetCurrentTime(), T0);
        QVERIFY(sync.AddInteraction(&other));
        sync.RemoveInteraction(&other);
        slow.release.Open();
        seeker.join();
        QVERIFY2(!slow.gaveUp, "the owner waited for the members' seeks");
        sync.StopAll();
    }

    void sizeEstimate_data()
    {
        QTest::addColumn<Varpen::SingleFileList>("files");
        QTest::addColumn<time_t>("begin");
        QTest::addColumn<time_t>("end");
        QTest::addColumn<quint64>("expected");
        // Three files of 100 s (101 counted seconds) with gaps.
        const Varpen::SingleFileList three{File(T0, T0 + 100, 1010), File(T0 + 200, T0 + 300, 2020),
                                           File(T0 + 400, T0 + 500, 4040)};
        QTest::newRow("two whole files and half of a third") << three << T0 << T0 + 450 << quint64(1010 + 2020 + 2040);
        QTest::newRow("begin after end") << three << T0 + 10 << T0 << quint64(0);
        QTest::newRow("inside one file") << three << T0 + 210 << T0 + 219 << quint64(200);
        QTest::newRow("window in a gap") << three << T0 + 120 << T0 + 150 << quint64(0);
        QTest::newRow("from inside the first to past the end")
            << three << T0 + 50 << T0 + 1000 << quint64(510 + 2020 + 4040);
        QTest::newRow("rounding half up") << Varpen::SingleFileList{File(T0, T0 + 3, 3)} << T0 << T0 + 1 << quint64(2);
        // An end on a file's first second ends the walk before that file.
        QTest::newRow("end at a file's start") << Varpen::SingleFileList{File(T0, T0 + 3, 3)} << T0 << T0 << quint64(0);
        // A record whose end lies before its start would divide by zero or less.
        QTest::newRow("corrupt record skipped")
            << Varpen::SingleFileList{File(T0 + 10, T0, 999), File(T0 + 20, T0 + 120, 1010)} << T0 << T0 + 200
            << quint64(1010);
        QTest::newRow("single-second file")
            << Varpen::SingleFileList{File(T0, T0, 500)} << T0 - 5 << T0 + 5 << quint64(500);
    }
    void sizeEstimate()
    {
        QFETCH(Varpen::SingleFileList, files);
        QFETCH(time_t, begin);
        QFETCH(time_t, end);
        QFETCH(quint64, expected);
        QCOMPARE(quint64(Varpen::EstimateDataSize(files, begin, end)), expected);
    }

    void lastSearchBeforeAndAfter()
    {
        CPlayBackInteraction engine;
        int type = 0;
        time_t begin = -5, end = -5;
        engine.GetRecordField(&type);
        engine.GetFirstRecordTime(&begin);
        engine.GetLastRecordTime(&end);
        QCOMPARE(type, 255);
        QCOMPARE(begin, time_t(0));
        QCOMPARE(end, time_t(0));

        // A refused window is still stored as the last search.
        Varpen::SingleFileList out{File(T0, T0 + 1, 1)};
        QVERIFY(!engine.SearchFiles(out, "/nonexistent", T0 + 10, T0, 1));
        QVERIFY(out.empty());
        engine.GetRecordField(&type);
        engine.GetFirstRecordTime(&begin);
        engine.GetLastRecordTime(&end);
        QCOMPARE(type, 1);
        QCOMPARE(begin, T0 + 10);
        QCOMPARE(end, T0);
    }

    void startWithoutFiles()
    {
        CPlayBackInteraction engine;
        QVERIFY(!engine.StartPlayback(1, 0));
        QCOMPARE(engine.GetPlayError(), 1);
        QVERIFY(!engine.IsPlaying());
        QCOMPARE(engine.GetCurrentTime(), time_t(-1));
        QVERIFY(!engine.SetPlayTime(T0));
    }
};

QTEST_GUILESS_MAIN(TestPlayLogic)
#include "tst_playlogic.moc"
