// A window started at every second of every kind of recording the sample maker writes
// (tests/tools/sweep), from the recording folder, shows the second's first picture and steps back
// from there to the keyframe its stream began with: one picture at a time, each the one before by
// its mark and at its time, wherever that keyframe lies in the packets of a program stream (the
// cut clears what comes before it in its packs, timestamps included, so that the keyframe may have
// no time of its own and a large picture's worth of bytes may come before it).
#include <QtTest>

#include <memory>

#include "engine/PlayBackInteraction.h"
#include "engine/WorkerReaper.h"
#include "platform/vrend/VideoSurface.h"
#include "platform/vrend/vrend_test.h"
#include "tests/engine/playback/PlaySamples.h"
#include "tests/support/SweepKinds.h"

namespace {

constexpr int kSettle_ms = 20000;

}  // namespace

class TestPlaybackStepSweep : public QObject {
    Q_OBJECT

    std::shared_ptr<vrend::VirtualClock> m_clock = std::make_shared<vrend::VirtualClock>();

    static qint64 Shown(CPlayBackInteraction& engine, VideoSurface& surface, int fps)
    {
        vrend_test_WaitSettled(engine.GetPlayPort(), kSettle_ms);
        return playtest::FrameCode(surface.currentImage(), fps);
    }

private slots:
    void initTestCase() { vrend_test_SetClock(m_clock); }
    void cleanupTestCase() { vrend_test_SetClock(nullptr); }

    void stepsBackToTheKeyframeOfTheStart_data() { sweep::AddRows({sweep::Source::Folder}); }
    void stepsBackToTheKeyframeOfTheStart()
    {
        QFETCH(QString, kind);
        const sweep::Kind k = sweep::KindNamed(kind);
        QVERIFY(!k.files.isEmpty());
        // The middle file: a start inside it is a cut at both edges of a file among others.
        const sweep::File& f = k.files[k.files.size() / 2];
        VideoSurface surface;
        surface.resize(352, 288);
        CPlayBackInteraction engine;
        engine.SetChannel(Varpen::CChannel(k.channel, k.group));
        engine.SetUseIndex(true);
        Varpen::SingleFileList found;
        QVERIFY(engine.SearchFiles(found, k.folder.toLocal8Bit().toStdString(), k.files.front().start,
                                   k.files.back().end, 0));
        for (std::int64_t second = f.start; second < f.end; ++second) {
            const QString where = QStringLiteral("start at second %1 of the file").arg(second - f.start);
            QVERIFY2(engine.StartPlayback(surface.surfaceId(), time_t(second)), qPrintable(where));
            QTRY_VERIFY2_WITH_TIMEOUT(engine.GetCurrentTime() != -1, qPrintable(where), kSettle_ms);
            const qint64 first = k.Code(second, 0);
            QCOMPARE(Shown(engine, surface, k.fps), first);
            // The stream starts at the last keyframe at or before the second's first picture.
            const qint64 fileFirst = k.Code(f.start, 0);
            const qint64 key = fileFirst + (first - fileFirst) / k.keyint * k.keyint;
            QVERIFY2(engine.StepForward(), qPrintable(where));
            QCOMPARE(Shown(engine, surface, k.fps), first + 1);
            for (qint64 want = first; want >= key; --want) {
                const QString step = where + QStringLiteral(", step back to frame %1 of its second %2")
                                                 .arg(want % k.fps)
                                                 .arg(want / k.fps - f.start);
                QVERIFY2(engine.StepBackward(), qPrintable(step));
                QVERIFY2(Shown(engine, surface, k.fps) == want, qPrintable(step));
                QVERIFY2(qint64(engine.GetCurrentTime()) == want / k.fps, qPrintable(step));
            }
            // Nothing of the file before the keyframe was read.
            QVERIFY2(!engine.StepBackward(), qPrintable(where));
            engine.StopPlayback();
            // A player stopped while its thread runs is ended by the reaper, which clears the
            // window as it closes the stream: done before the next start shows its picture there.
            Varpen::CWorkerReaper::Instance().JoinAll();
        }
    }
};

QTEST_MAIN(TestPlaybackStepSweep)
#include "tst_playback_step_sweep.moc"
