// Playing every kind of recording the sample maker writes, from its folder and from a disk image of
// each layout (the sweep_samples fixture), across each file change, and stepping back from a start
// at each second: through the real engine, the player layer in virtual time and an offscreen video
// surface, whose pictures carry their mark.
#include <QtTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "engine/PlayBackInteraction.h"
#include "engine/SynPlaybackInteraction.h"
#include "engine/WorkerReaper.h"
#include "platform/vrend/VideoSurface.h"
#include "platform/vrend/vrend_test.h"
#include "tests/support/ChildRun.h"
#include "tests/support/Guard.h"
#include "tests/support/SweepKinds.h"
#include "tests/support/WorkerLatch.h"
#include "tools/varpen-sample/SampleCode.h"

namespace {

constexpr int kSettle_ms = GuardMs(10000);

// Sets `engine` on the kind's channel in one source; the files found, in time order.
Varpen::SingleFileList Search(CPlayBackInteraction& engine, const sweep::Kind& k, sweep::Source source)
{
    const bool disk = sweep::IsDisk(source);
    engine.SetChannel(disk ? Varpen::CChannel(k.channel - 1, QString()) : Varpen::CChannel(k.channel, k.group));
    engine.SetUseIndex(!disk);
    Varpen::SingleFileList found;
    engine.SearchFiles(found, k.DiskPath(source).toStdString(), time_t(k.First()), time_t(k.Last()), 0);
    return found;
}

// The latest second at or before `latest` that a click plays in `f` (none in a file whose every
// second an earlier one holds: a pass of a set-back no click reaches); -1 for none.
std::int64_t LastOwnSecond(const sweep::Kind& k, const sweep::File& f, std::int64_t latest)
{
    for (std::int64_t s = std::min(latest, f.end - 1); s >= std::max(f.start, k.First()); --s)
        if (&k.FileAt(s) == &f)
            return s;
    return -1;
}

}  // namespace

class TestPlaySweep : public QObject {
    Q_OBJECT

    std::shared_ptr<vrend::VirtualClock> m_clock = std::make_shared<vrend::VirtualClock>();

    // Whether the port holds a decoded picture it has not shown yet: the clock is moved only then,
    // so a file change (the next file opened on the player's own pass) costs no picture.
    static bool PictureWaiting(CPlayBackInteraction& engine)
    {
        vrend::PortStats s;
        return vrend_test_GetStats(engine.GetPlayPort(), &s) &&
               s.frames_decoded > s.frames_shown + s.frames_late + s.frames_before_start;
    }

    // Whether windows in step may be moved on by a picture: none opens its next file or has no
    // picture yet, and each that plays on has a decoded picture waiting. A window that no longer
    // plays (at the end of its list) or has come where it was to go (`done`) is left out, as are
    // the ones the step holds (paused at their next file, or ahead of the others).
    static bool GroupCanMove(std::initializer_list<CPlayBackInteraction*> all, const std::function<bool(int)>& done)
    {
        for (int i = 0; i < int(all.size()); ++i) {
            CPlayBackInteraction* e = all.begin()[i];
            if (done(i) || !e->IsPlaying())
                continue;
            if (e->GetPlayState().opening || e->GetCurrentTimeMs() == -1 || (!e->IsPaused() && !PictureWaiting(*e)))
                return false;
        }
        return true;
    }

    // Whether the step is due to let a held window go: one paused whose time is not past the
    // earliest one playing on, or all paused. The step runs on the real clock and the players on
    // the virtual one: the test gives the step's thread a few passes to see it before it moves
    // the clock on.
    static bool ReleaseDue(std::initializer_list<CPlayBackInteraction*> all)
    {
        std::optional<std::int64_t> runningEarliest;
        bool paused = false;
        for (CPlayBackInteraction* e : all) {
            if (!e->IsPlaying())
                continue;
            if (e->IsPaused())
                paused = true;
            else if (const std::int64_t t = e->GetCurrentTimeMs(); t != -1)
                runningEarliest = std::min(runningEarliest.value_or(t), t);
        }
        if (!runningEarliest)
            return paused;
        for (CPlayBackInteraction* e : all) {
            if (e->IsPlaying() && e->IsPaused() && e->GetCurrentTimeMs() <= *runningEarliest + 20)
                return true;
        }
        return false;
    }

    // Where a window played across into the file `after` is to come: its third second, or its last
    // picture when it is shorter. The last file of the list ends the play with its last picture,
    // which a busy machine may show only after the test's last look: there a fifth of a second
    // less.
    static qint64 IntoNext(const sweep::Kind& k, const sweep::File& after)
    {
        const qint64 last = k.EndCode(after) - 1 - (&after == &k.files.back() ? k.fps / 5 : 0);
        const qint64 third = k.Code(after, after.start + 2, 0);
        return std::min(third, last);
    }

    // What a window in step is doing, for a failure's message.
    static QString Describe(CPlayBackInteraction& e)
    {
        vrend::PortStats st;
        vrend_test_GetStats(e.GetPlayPort(), &st);
        return QStringLiteral("%1 ms%2%3%4, pictures decoded %5 shown %6 late %7 before the start %8")
            .arg(e.GetCurrentTimeMs())
            .arg(e.IsPlaying() ? QString() : QStringLiteral(", not playing"))
            .arg(e.IsPaused() ? QStringLiteral(", paused") : QString())
            .arg(e.GetPlayState().opening ? QStringLiteral(", opening") : QString())
            .arg(st.frames_decoded)
            .arg(st.frames_shown)
            .arg(st.frames_late)
            .arg(st.frames_before_start);
    }

    // Whether `done` came true within kSettle_ms, looked at every millisecond (a click costs
    // tens of milliseconds; the sweep makes hundreds).
    template <class Done>
    static bool WaitFor(Done done)
    {
        QDeadlineTimer deadline(kSettle_ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::usleep(1000);
        }
        return true;
    }

    // The mark of the picture shown once the port has done what is due (-1 when unreadable: the
    // marks that can be read are the ones followed).
    static qint64 Shown(CPlayBackInteraction& engine, const VideoSurface& surface, const sweep::Kind& k)
    {
        vrend_test_WaitSettled(engine.GetPlayPort(), kSettle_ms);
        QCoreApplication::processEvents();
        const SampleCode::Mark mark = SampleCode::read(surface.currentImage());
        return mark.valid ? k.MarkCode(mark.time, mark.frame, mark.recording) : -1;
    }

private slots:
    void initTestCase() { vrend_test_SetClock(m_clock); }

    void cleanup() { Varpen::CWorkerReaper::Instance().JoinAll(); }

    void cleanupTestCase() { vrend_test_SetClock(nullptr); }

    // A click at every second from the first file's start to the last file's end, in turn: on
    // the stopped window (a start) and on the playing one (a seek) by turns. The first picture
    // shown is the one burned at the start of that second (of the next file's first second, for
    // a second in a gap between files; where the clock went back and the second was recorded
    // twice, of the first pass), and the time shown is that picture's own. The player
    // stopped before a start ends on the reaper once the start has shown its picture: what it
    // takes off the window as it ends is not the start's.
    void clickShowsThePictureOfItsSecondAtItsTime_data() { sweep::AddRows(sweep::AllSources()); }
    void clickShowsThePictureOfItsSecondAtItsTime()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        VideoSurface surface;
        surface.resize(176, 144);
        CPlayBackInteraction engine;
        QCOMPARE(int(Search(engine, k, sweep::Source(source)).size()), k.files.size());
        QStringList wrong;
        std::unique_ptr<WorkerLatch> ending;  // holds the end of the player stopped last
        const auto held = [&](std::int64_t t) {
            return std::any_of(k.files.begin(), k.files.end(),
                               [t](const sweep::File& f) { return f.start <= t && t < f.end; });
        };
        // The seconds a file's name holds past its last picture (kept open while the clock was set
        // forward): a click there shows the recording's last picture and plays on into the next
        // recording, and which of the two a settled window holds depends on when the next file
        // opens. Not checked here; what a download of them gives is the download sweep's.
        const auto namedOnly = [&](std::int64_t t) {
            return !held(t) && std::any_of(k.files.begin(), k.files.end(), [t](const sweep::File& f) {
                       return f.end <= t && t < f.named_end;
                   });
        };
        for (std::int64_t t = k.First(); t < k.Last(); ++t) {
            if (namedOnly(t))
                continue;
            // Of a long gap (an hour the clock skipped, the hour before a second pass of it) its first
            // and its last two seconds.
            if (t > k.First() && !held(t) && !held(t - 1) && k.FileAt(t).start - t > 2)
                t = k.FileAt(t).start - 2;
            const sweep::File& in = k.FileAt(t);
            const std::int64_t second = std::max(t, in.start);
            const bool seek = engine.IsPlaying();
            if (seek)
                QVERIFY(engine.SetPlayTime(time_t(t)));
            else
                QVERIFY(engine.StartPlayback(surface.surfaceId(), time_t(t)));
            QVERIFY2(WaitFor([&] { return engine.GetCurrentTimeMs() != -1 || !engine.IsPlaying(); }),
                     qPrintable(QStringLiteral("nothing shown at %1").arg(t)));
            if (ending) {
                vrend_test_WaitSettled(engine.GetPlayPort(), kSettle_ms);
                ending.reset();  // lets it go
                Varpen::CWorkerReaper::Instance().JoinAll();
            }
            const qint64 code = Shown(engine, surface, k);
            const qint64 shown_ms = engine.GetCurrentTimeMs();
            const qint64 mark_ms = code == -1 ? -1 : k.CodeTime_ms(code);
            if (code != k.Code(in, second, 0) || shown_ms != mark_ms) {
                const sweep::File* of = code == -1 ? nullptr : k.FileOfCode(code);
                wrong << QStringLiteral("%1 %2: picture %3.%4 of recording %5 shown as %6 ms")
                             .arg(seek ? QStringLiteral("seek") : QStringLiteral("start"))
                             .arg(t - k.First())
                             .arg(code == -1 ? -1 : mark_ms / 1000 - k.First())
                             .arg(code == -1 ? -1 : code % k.fps)
                             .arg(of ? of->recording : -1)
                             .arg(shown_ms == -1 ? -1 : shown_ms - k.First() * 1000);
            }
            if (seek) {
                ending = std::make_unique<WorkerLatch>(WorkerHooks::Point::PlayerEnd);
                engine.StopPlayback();
            }
        }
        ending.reset();
        engine.StopPlayback();
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("seconds from the first file's start: ") +
                                             wrong.join(QStringLiteral(", "))));
    }

    // Started a second before a file's end and played a frame at a time two seconds into the next
    // file written (past its first keyframe after its first second; to its last picture, when it
    // is shorter): the marks shown only go forward in the order written (across a set-back of the
    // clock, from the first pass into the second), and the time shown with each is its own. Where
    // a file's last second was recorded before in another, it is started at the last second a
    // click plays in it; a file no click reaches is not started in.
    void marksGoForwardAcrossEachFileChange_data() { sweep::AddRows(sweep::AllSources()); }
    void marksGoForwardAcrossEachFileChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        VideoSurface surface;
        surface.resize(352, 288);
        CPlayBackInteraction engine;
        QCOMPARE(int(Search(engine, k, sweep::Source(source)).size()), k.files.size());
        const std::int64_t frame_ns = 1'000'000'000 / k.fps;
        for (int i = 0; i + 1 < k.files.size(); ++i) {
            const sweep::File& before = k.files[i];
            const sweep::File& after = k.files[i + 1];
            const std::int64_t from = LastOwnSecond(k, before, before.end - 1);
            if (from < 0)
                continue;
            QVERIFY(engine.StartPlayback(surface.surfaceId(), time_t(from)));
            QTRY_VERIFY_WITH_TIMEOUT(engine.GetCurrentTime() != -1, kSettle_ms);
            QList<qint64> shown;
            QStringList mistimed;
            auto look = [&] {
                const qint64 code = Shown(engine, surface, k);
                if (code != -1 && (shown.isEmpty() || code != shown.last())) {
                    shown << code;
                    // -1: the next file's port is open and has shown nothing yet.
                    const qint64 shown_ms = engine.GetCurrentTimeMs();
                    if (shown_ms != -1 && shown_ms != k.CodeTime_ms(code))
                        mistimed << QStringLiteral("%1 as %2 ms").arg(code).arg(shown_ms - k.CodeTime_ms(code));
                }
            };
            look();
            const qint64 into_next = IntoNext(k, after);
            const std::int64_t frames = (before.end - from + 4) * k.fps;
            for (int n = 0; n < frames && (shown.isEmpty() || shown.last() < into_next) && engine.IsPlaying(); ++n) {
                if (!QTest::qWaitFor([&] { return PictureWaiting(engine) || !engine.IsPlaying(); }, kSettle_ms))
                    break;
                m_clock->Advance(frame_ns);
                look();
            }
            engine.StopPlayback();
            const QString seen = QStringLiteral("change %1: shown %2").arg(i + 1).arg(sweep::Runs(shown));
            QVERIFY2(!shown.isEmpty() && shown.first() >= k.StartCode(before) && shown.first() < k.EndCode(before),
                     qPrintable(seen));
            QVERIFY2(std::is_sorted(shown.begin(), shown.end()), qPrintable(seen));
            QVERIFY2(shown.last() >= into_next, qPrintable(seen));
            QVERIFY2(mistimed.isEmpty(),
                     qPrintable(seen + QStringLiteral(", mistimed ") + mistimed.join(QLatin1Char(' '))));
        }
    }

    // Two windows in step on a kind's recording, put two seconds before each file change and played on
    // at 1x a frame at a time on the players' clock into the next file's third second (or to its last
    // picture): the step reads a time of each window once it shows a picture, neither stands at the
    // change (the group is held for the window that opens its next file last, at no cost of the
    // clock), and in the next file the two stay within a third of a second of each other. The
    // step keeps the players' clock; the clock moves while no window opens a file or waits for
    // its decoder, and after the step's thread has had a few passes to let a held window go, so
    // that how busy the machine is does not decide how far apart the windows come.
    // The sets for time itself, in their writers' zones; and the kinds of recording, from the folder.
    void windowsInStepCrossEachFileChange_data()
    {
        sweep::AddColumns();
        sweep::AddKindRows(
            {sweep::Source::Folder, sweep::Source::DiskNvr}, [](const sweep::Kind& k) { return !k.zones.isEmpty(); },
            sweep::Zones::Writer);
        sweep::AddKindRows({sweep::Source::Folder}, [](const sweep::Kind& k) { return k.zones.isEmpty(); });
    }
    void windowsInStepCrossEachFileChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        VideoSurface sa, sb;
        sa.resize(176, 144);
        sb.resize(176, 144);
        CPlayBackInteraction a, b;
        QCOMPARE(int(Search(a, k, sweep::Source(source)).size()), k.files.size());
        QCOMPARE(int(Search(b, k, sweep::Source(source)).size()), k.files.size());
        Varpen::SynPlaybackInteraction sync;
        // The step keeps the players' clock, and never gives up a window between two files
        // however slowly a busy machine lets the test move that clock.
        sync.SetWallClock([this] { return m_clock->NowNs() / 1'000'000; });
        sync.SetCrossingPasses(1 << 20);
        QVERIFY(sync.AddInteraction(&a, sa.surfaceId()));
        QVERIFY(sync.AddInteraction(&b, sb.surfaceId()));
        QVERIFY(sync.Start());
        const std::int64_t frame_ns = 1'000'000'000 / k.fps;
        for (int i = 0; i + 1 < k.files.size(); ++i) {
            const sweep::File& before = k.files[i];
            const sweep::File& after = k.files[i + 1];
            std::int64_t from = LastOwnSecond(k, before, before.end - 2);
            if (from < 0)
                from = LastOwnSecond(k, before, before.end - 1);
            if (from < 0)
                continue;  // no click reaches it
            const QString change = QStringLiteral("change %1").arg(i + 1);
            QVERIFY2(sync.PlayAt(time_t(from)), qPrintable(change));
            QVERIFY2(WaitFor([&] { return !sync.IsPositioning(); }), qPrintable(change));
            QVERIFY2(WaitFor([&] { return a.GetCurrentTime() != -1 && b.GetCurrentTime() != -1; }),
                     qPrintable(change + QStringLiteral(": the step reads no time of a window")));
            // The frames of the recording up to the next file's third second, and as many again: a
            // group that stood at the change for seconds would need more.
            const qint64 target = IntoNext(k, after);
            const std::int64_t due = target - k.Code(before, from, 0) + 1;
            qint64 ca = -1, cb = -1, worst = 0;
            std::int64_t n = 0;
            for (; n < 2 * due && (ca < target || cb < target); ++n) {
                const auto arrived = [&](int i) { return (i == 0 ? ca : cb) >= target; };
                const bool released = QTest::qWaitFor(
                    [&] {
                        return !ReleaseDue({&a, &b});
                    },
                    3 * Varpen::SynPlaybackInteraction::kPass_ms);
                Q_UNUSED(released);  // a window the step keeps held is no fault of the step
                QVERIFY2(WaitFor([&] {
                             return GroupCanMove({&a, &b}, arrived);
                         }),
                         qPrintable(change + QStringLiteral(": the group stands at frame %1 (%2 and %3)")
                                                 .arg(n)
                                                 .arg(Describe(a))
                                                 .arg(Describe(b))));
                m_clock->Advance(frame_ns);
                ca = Shown(a, sa, k);
                cb = Shown(b, sb, k);
                QVERIFY2(a.IsPlaying() && b.IsPlaying(), qPrintable(change));
                const auto inAfter = [&](qint64 c) { return c >= k.StartCode(after) && c < k.EndCode(after); };
                if (inAfter(ca) && inAfter(cb))
                    worst = std::max(worst, std::abs(ca - cb));
                QCoreApplication::processEvents();
            }
            QVERIFY2(ca >= target && cb >= target,
                     qPrintable(change + QStringLiteral(": after %1 frames the windows show %2.%3 and %4.%5 (seconds "
                                                        "into the next file)")
                                             .arg(n)
                                             .arg(ca == -1 ? -1 : (ca - k.StartCode(after)) / k.fps)
                                             .arg(ca == -1 ? -1 : ca % k.fps)
                                             .arg(cb == -1 ? -1 : (cb - k.StartCode(after)) / k.fps)
                                             .arg(cb == -1 ? -1 : cb % k.fps)));
            QVERIFY2(worst <= k.fps / 3, qPrintable(change + QStringLiteral(": %1 pictures apart").arg(worst)));
        }
        sync.StopAll();
    }

    // Two windows in step on two channels of one recorder through the autumn set-back (Berlin,
    // 2025-10-26, 03:00 -> 02:00), files of 4 s: channel 1 records without gaps (its first pass
    // ends 03:00:00, its second begins 02:00:00), channel 2 with 8 s between its files (its first
    // pass ends 02:59:52, its second begins 02:00:00). Measured by each channel's own gap the clock
    // went back 60 min and 59:52: channel 2's second pass would come 8 s early, beside channel 1's
    // last seconds of the first pass. The recorder has one clock: played on from 02:59:49 at 1x a
    // frame at a time on the players' clock (as the sweep above moves it), the two windows never
    // move on showing pictures of different passes, and in the second pass they show pictures at
    // most one apart on the wall clock. A window the step holds at its next file's first picture
    // (channel 2 waiting for the other to reach its second pass) is paused, and is not compared.
    void windowsInStepShareASetBackAcrossChannels()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("setback"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        constexpr int fps = 5;
        const ChildResult made = RunChild(
            QString::fromLocal8Bit(qgetenv("VARPEN_BUILD_DIR")) + QStringLiteral("/bin/varpen-sample"),
            QStringList{QStringLiteral("folder"), folder} +
                QStringLiteral("--channels 2 --days 1 --start-date 2025-10-26 --first-time 02:59:48+02:00 "
                               "--segments-per-day 5 --segment-length 4 --channel-gaps 0,8 --fps 5 --keyint 5 "
                               "--size 176x144")
                    .split(QLatin1Char(' ')),
            120000, env);
        QVERIFY2(made.Ok(), "varpen-sample did not write the two channels");
        const auto wall = [](int h, int m, int sec) {
            return QDateTime(QDate(2025, 10, 26), QTime(h, m, sec), Qt::UTC).toSecsSinceEpoch();
        };
        VideoSurface sa, sb;
        sa.resize(176, 144);
        sb.resize(176, 144);
        CPlayBackInteraction a, b;
        for (auto [engine, channel] : {std::pair{&a, 1}, std::pair{&b, 2}}) {
            engine->SetChannel(Varpen::CChannel(channel, QStringLiteral("NVR_1")));
            engine->SetUseIndex(true);
            Varpen::SingleFileList found;
            engine->SearchFiles(found, folder.toStdString(), time_t(wall(2, 0, 0)), time_t(wall(3, 0, 0)), 0);
            QCOMPARE(int(found.size()), 5);
        }
        Varpen::SynPlaybackInteraction sync;
        sync.SetWallClock([this] { return m_clock->NowNs() / 1'000'000; });
        sync.SetCrossingPasses(1 << 20);
        QVERIFY(sync.AddInteraction(&a, sa.surfaceId()));
        QVERIFY(sync.AddInteraction(&b, sb.surfaceId()));
        QVERIFY(sync.Start());
        QVERIFY(sync.PlayAt(time_t(wall(2, 59, 49))));
        QVERIFY(WaitFor([&] { return !sync.IsPositioning(); }));
        QVERIFY2(WaitFor([&] { return a.GetCurrentTime() != -1 && b.GetCurrentTime() != -1; }),
                 "the step reads no time of a window");

        // A mark as milliseconds of the wall clock, and whether it is of the second pass.
        const auto shown = [](CPlayBackInteraction& engine, const VideoSurface& surface) {
            vrend_test_WaitSettled(engine.GetPlayPort(), kSettle_ms);
            QCoreApplication::processEvents();
            return SampleCode::read(surface.currentImage());
        };
        const auto ms = [](const SampleCode::Mark& m) { return m.time * 1000 + m.frame * (1000 / fps); };
        const auto second = [&](const SampleCode::Mark& m) { return m.time < wall(2, 30, 0); };
        const std::int64_t target = wall(2, 0, 5) * 1000;  // channel 1's last file ends 02:00:08
        SampleCode::Mark ma = shown(a, sa), mb = shown(b, sb);
        std::int64_t worst = 0, together = 0;
        QStringList mixed;
        const auto arrived = [&](int i) { return i == 0 && ma.valid && second(ma) && ms(ma) >= target; };
        for (int n = 0; n < 200 && !arrived(0); ++n) {
            const bool released = QTest::qWaitFor([&] { return !ReleaseDue({&a, &b}); },
                                                  3 * Varpen::SynPlaybackInteraction::kPass_ms);
            Q_UNUSED(released);
            QVERIFY2(WaitFor([&] { return GroupCanMove({&a, &b}, arrived); }),
                     qPrintable(QStringLiteral("the group stands at frame %1 (%2 and %3)")
                                    .arg(n)
                                    .arg(Describe(a), Describe(b))));
            m_clock->Advance(1'000'000'000 / fps);
            const SampleCode::Mark na = shown(a, sa), nb = shown(b, sb);
            const auto same = [](const SampleCode::Mark& x, const SampleCode::Mark& y) {
                return x.time == y.time && x.frame == y.frame && x.recording == y.recording;
            };
            // Both moved on and play on (a window stepped into its next file's first picture is held
            // there: paused).
            const bool moved = na.valid && nb.valid && ma.valid && mb.valid && !same(na, ma) && !same(nb, mb) &&
                               !a.IsPaused() && !b.IsPaused();
            if (moved && second(na) != second(nb))
                mixed << QStringLiteral("%1%2/%3%4")
                             .arg(QDateTime::fromSecsSinceEpoch(ms(na) / 1000, Qt::UTC).toString("hh:mm:ss"))
                             .arg(second(na) ? "(2)" : "(1)")
                             .arg(QDateTime::fromSecsSinceEpoch(ms(nb) / 1000, Qt::UTC).toString("hh:mm:ss"))
                             .arg(second(nb) ? "(2)" : "(1)");
            if (moved && second(na) && second(nb)) {
                worst = std::max(worst, std::abs(ms(na) - ms(nb)));
                ++together;
            }
            ma = na;
            mb = nb;
            QCoreApplication::processEvents();
        }
        sync.StopAll();
        a.StopPlayback();
        b.StopPlayback();
        QVERIFY2(arrived(0), "the window on channel 1 did not reach its second pass");
        QVERIFY2(mixed.isEmpty(),
                 qPrintable(QStringLiteral("pictures of both passes side by side: ") + mixed.join(QLatin1Char(' '))));
        // Channel 2's file of the second pass (02:00:00-04) played beside channel 1's.
        QVERIFY2(together >= 3 * fps, qPrintable(QStringLiteral("%1 pictures in step").arg(together)));
        QVERIFY2(worst <= 1000 / fps,
                 qPrintable(QStringLiteral("%1 ms apart on the wall clock in the second pass").arg(worst)));
    }

    // Started at each second of the middle file, a window shows the second's first picture and
    // steps back from there a picture at a time, each at its time, to the keyframe its stream began
    // with, and no further: wherever that keyframe lies in the packets of a program stream (the
    // cut clears what comes before it in its packs, its timestamps too, so the keyframe may have
    // no time of its own and a large picture's worth of cleared bytes may come before it). From
    // the folder.
    void stepsBackToTheKeyframeOfTheStart_data()
    {
        sweep::AddRows(
            {sweep::Source::Folder}, [](const sweep::Kind&) { return true; }, sweep::Zones::Writer);
    }
    void stepsBackToTheKeyframeOfTheStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        const sweep::File& f = k.files[k.files.size() / 2];
        VideoSurface surface;
        surface.resize(352, 288);
        CPlayBackInteraction engine;
        QCOMPARE(int(Search(engine, k, sweep::Source(source)).size()), k.files.size());
        const qint64 fileFirst = k.StartCode(f);
        for (std::int64_t second = std::max(f.start, k.First()); second < f.end; ++second) {
            if (&k.FileAt(second) != &f)
                continue;  // a click there plays another recording
            const QString where = QStringLiteral("start at second %1 of the file").arg(second - f.start);
            QVERIFY2(engine.StartPlayback(surface.surfaceId(), time_t(second)), qPrintable(where));
            QTRY_VERIFY2_WITH_TIMEOUT(engine.GetCurrentTime() != -1, qPrintable(where), kSettle_ms);
            const qint64 first = k.Code(f, second, 0);
            QVERIFY2(Shown(engine, surface, k) == first, qPrintable(where));
            // The last keyframe at or before the second's first picture.
            const qint64 key = fileFirst + (first - fileFirst) / k.keyint * k.keyint;
            QVERIFY2(engine.StepForward(), qPrintable(where));
            QVERIFY2(Shown(engine, surface, k) == first + 1, qPrintable(where));
            for (qint64 want = first; want >= key; --want) {
                const QString step = where + QStringLiteral(", step back to frame %1 of its second %2")
                                                 .arg(want % k.fps)
                                                 .arg((want - fileFirst) / k.fps);
                QVERIFY2(engine.StepBackward(), qPrintable(step));
                QVERIFY2(Shown(engine, surface, k) == want, qPrintable(step));
                QVERIFY2(qint64(engine.GetCurrentTime()) == k.CodeTime_ms(want) / 1000, qPrintable(step));
            }
            // Nothing of the file before the keyframe was read.
            QVERIFY2(!engine.StepBackward(), qPrintable(where));
            engine.StopPlayback();
        }
    }
};

QTEST_MAIN(TestPlaySweep)
#include "tst_play_sweep.moc"
