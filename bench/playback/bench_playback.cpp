// Playback figures on generated recordings (1080p, keyframe every 2 s):
//   click to first frame: StartPlayback at a time inside a file until the frame of that second is
//     shown (median and worst of several clicks), beside plain libavformat/libavcodec opening the
//     same file, seeking to the keyframe before the same second and decoding up to its frame;
//   four windows in synchronous playback at 1x and 8x: the spread of the times of the frames they
//     show (millisecond times of the shown frames, sampled every 100 ms), median and worst, per
//     run and over all runs.
// bench_playback [--seconds S] [--runs N] (S: length of each synchronous run, 60 by default; N
// runs of each speed, 3 by default). BENCH_TRACE=1 prints where the worst spread of a run was.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "app/WallClock.h"
#include "bench/BenchCommon.h"
#include "engine/PlayBackInteraction.h"
#include "engine/SynPlaybackInteraction.h"
#include "platform/vrend/VideoSurface.h"
#include "platform/vrend/vrend_test.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Wall time of plain libav opening a segment (after its 40-byte header), seeking to the keyframe
// at or before `offset_s` into it and decoding up to the first frame of that second; -1 on failure.
double RawSeekAndDecodeMs(const std::string& path, double offset_s)
{
    // The timer starts before the open, so the figure covers opening, probing the stream, seeking
    // and decoding, the whole path a click also pays for.
    QElapsedTimer timer;
    timer.start();
    AVFormatContext* fmt = nullptr;
    AVDictionary* options = nullptr;
    // The demuxer starts reading after the segment's 40-byte header, and the input format is
    // forced to mpegts instead of being probed.
    av_dict_set(&options, "skip_initial_bytes", "40", 0);
    const int opened = avformat_open_input(&fmt, path.c_str(), av_find_input_format("mpegts"), &options);
    av_dict_free(&options);
    if (opened < 0)
        return -1;
    // Stays -1 unless the target frame is decoded; every allocation below is freed on each path,
    // including when no video stream is found.
    double result = -1;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // vi is -1 when probing the stream info fails or there is no video stream, and then nothing is
    // decoded.
    const int vi = avformat_find_stream_info(fmt, nullptr) >= 0
                       ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                       : -1;
    if (vi >= 0) {
        AVStream* st = fmt->streams[vi];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, st->codecpar);
        dec->thread_count = 2;
        dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        // The target is relative to the stream's start time. Example: start_time 126000 in a
        // 1/90000 time base and offset 3 s give 126000 + 270000 = 396000.
        const std::int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        const std::int64_t target =
            origin + av_rescale_q(std::int64_t(offset_s * 1e6), AVRational{1, 1000000}, st->time_base);
        // AVSEEK_FLAG_BACKWARD lands on the keyframe at or before the target, so the frames
        // between that keyframe and the target are decoded and dropped inside the timed span.
        if (avcodec_open2(dec, codec, nullptr) >= 0 && av_seek_frame(fmt, vi, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            bool done = false;
            // Reading stops at the first decoded frame whose best-effort timestamp reaches the
            // target, or at the end of the file. Packets of other streams are unreferenced without
            // being decoded.
            while (!done && av_read_frame(fmt, pkt) >= 0) {
                if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) >= 0) {
                    while (!done && avcodec_receive_frame(dec, frame) >= 0)
                        done = frame->best_effort_timestamp >= target;
                }
                av_packet_unref(pkt);
            }
            // If the file ends before the target frame, result stays -1 and the caller drops the
            // sample.
            if (done)
                result = timer.nsecsElapsed() / 1e6;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return result;
}

// The vector is taken by value, so sorting leaves the caller's vector unchanged. For an even count
// it returns the upper middle value: {3,1,4,2} sorts to {1,2,3,4} and gives 3. An empty vector
// gives -1.
double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Bench::Spin;

// True only if the search succeeds and finds at least one file. The engine keeps the channel and
// the index setting for later calls.
bool Search(CPlayBackInteraction& e, const QString& dir, int channel, time_t from, time_t to)
{
    e.SetChannel(Varpen::CChannel(channel, QStringLiteral("NVR_1")));
    e.SetUseIndex(true);
    Varpen::SingleFileList files;
    return e.SearchFiles(files, dir.toStdString(), from, to, 0) && !files.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Bench::UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    Bench::SilenceMessages();
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int syncSeconds = Bench::IntList(args, QStringLiteral("--seconds"), {60}).front();
    // At least one run, even if --runs is 0 or negative.
    const int runs = std::max(1, Bench::IntList(args, QStringLiteral("--runs"), {3}).front());
    // Only the presence of BENCH_TRACE is checked, so any value, even 0, turns tracing on.
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");

    QTemporaryDir dir;
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/varpen-sample");
    // Segments last half the run plus 10 s, at least 20 s: --seconds 60 gives 40 s, and --seconds
    // 10 gives 20 s.
    const int segment_s = std::max(20, syncSeconds / 2 + 10);
    QProcess gen;
    gen.start(sample, {QStringLiteral("folder"), dir.path(), QStringLiteral("--channels"), QStringLiteral("4"),
                       QStringLiteral("--days"), QStringLiteral("1"), QStringLiteral("--segments-per-day"),
                       QStringLiteral("2"), QStringLiteral("--segment-length"), QString::number(segment_s),
                       QStringLiteral("--gap"), QStringLiteral("2"), QStringLiteral("--size"),
                       QStringLiteral("1920x1080"), QStringLiteral("--keyint"), QStringLiteral("50")});
    // Waits with no time limit. A generator that cannot be started, or that exits with a nonzero
    // code, ends the benchmark.
    if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
        out << "cannot write the sample recordings\n";
        return 1;
    }
    const QDateTime first(QDate(2024, 1, 30), QTime(10, 0, 0));
    const time_t t0 = WallSeconds(first);
    const time_t dayEnd = WallSeconds(QDate(2024, 1, 30), QTime(23, 59, 59));

    // Click to first frame.
    {
        VideoSurface surface;
        surface.resize(640, 360);
        CPlayBackInteraction engine;
        // All clicks use channel 1.
        if (!Search(engine, dir.path(), 1, t0, dayEnd)) {
            out << "no recordings found\n";
            return 1;
        }
        std::vector<double> ms, firstMs, rawMs;
        int firstOnTarget = 0;
        const Varpen::SingleFileList files = engine.GetFileList();
        for (int i = 0; i < 15; ++i) {
            // Offsets from t0 step by 7 s, wrapped within segment_s - 2. With segment_s 40 they
            // are 1, 8, 15, 22, 29, 36, then 42 % 38 = 4 gives 5. The odd step puts targets at
            // varying distances from the 2 s keyframes.
            const time_t target = t0 + 1 + (i * 7) % (segment_s - 2);
            // The same target by plain libav, on the file that holds it.
            for (const Varpen::SingleFilePtr& f : files) {
                if (f->GetChannel() == 1 && target >= f->GetStartTime() && target < f->GetEndTime()) {
                    // The offset is whole seconds from the file's start time.
                    const double raw = RawSeekAndDecodeMs(f->GetName(), double(target - f->GetStartTime()));
                    if (raw >= 0)
                        rawMs.push_back(raw);
                    break;
                }
            }
            QElapsedTimer timer;
            timer.start();
            // A click that fails to start adds nothing to any list.
            if (!engine.StartPlayback(surface.surfaceId(), target))
                continue;
            double first = -1;
            vrend::PortStats st;
            // Polls for up to 5 s until the engine's current time reaches the target. `first`
            // records when any frame is shown, which can be a frame before the target second.
            while (engine.GetCurrentTime() != target && timer.elapsed() < 5000) {
                if (first < 0 && vrend_test_GetStats(engine.GetPlayPort(), &st) && st.frames_shown > 0)
                    first = timer.nsecsElapsed() / 1e6;
                Spin(1);
            }
            // If no frame was seen while polling, the time to any first frame equals the whole
            // wait.
            if (first < 0)
                first = timer.nsecsElapsed() / 1e6;
            // Integer division turns the millisecond time into its second, so this counts clicks
            // whose first shown frame already belongs to the target second.
            if (vrend_test_GetStats(engine.GetPlayPort(), &st) && st.first_shown_time_ms / 1000 == target)
                ++firstOnTarget;
            if (qEnvironmentVariableIsSet("BENCH_TRACE"))
                out << "target " << target << ": first shown at " << st.first_shown_time_ms << " ms, "
                    << st.frames_before_start << " frames decoded before it\n";
            firstMs.push_back(first);
            // A click that never reaches the target still records about 5000 ms, so timeouts
            // appear in the worst value.
            ms.push_back(timer.nsecsElapsed() / 1e6);
            engine.StopPlayback();
        }
        // Sorted, so the middle element is the median and the back is the worst.
        std::sort(ms.begin(), ms.end());
        std::sort(firstMs.begin(), firstMs.end());
        if (!firstMs.empty())
            out << "click to any first frame: median " << firstMs[firstMs.size() / 2] << " ms\n";
        if (!ms.empty())
            out << "click to first frame (1080p, keyframe every 2 s): median " << ms[ms.size() / 2] << " ms, worst "
                << ms.back() << " ms over " << ms.size() << " clicks; the first frame shown was "
                << "of the target second in " << firstOnTarget << " of them\n";
        // The ratio divides the click median by the plain libav median; below 1 means the engine
        // beats the plain open, seek and decode.
        if (!rawMs.empty() && !ms.empty())
            out << "plain libav open, seek and decode to the same targets: median " << Median(rawMs) << " ms, worst "
                << *std::max_element(rawMs.begin(), rawMs.end())
                << " ms; click / plain = " << ms[ms.size() / 2] / Median(rawMs) << " (target: below 1)\n";
    }

    // Four windows in step.
    for (int level : {0, 3}) {
        // Collects every sample of every run at this speed, for the pooled figures.
        std::vector<std::int64_t> all;
        for (int run = 1; run <= runs; ++run) {
            // Each run builds fresh windows and engines. sync is declared last, so it is destroyed
            // before the engines it holds.
            std::vector<std::unique_ptr<VideoSurface>> surfaces;
            std::vector<std::unique_ptr<CPlayBackInteraction>> engines;
            Varpen::SynPlaybackInteraction sync;
            for (int c = 1; c <= 4; ++c) {
                surfaces.push_back(std::make_unique<VideoSurface>());
                surfaces.back()->resize(480, 270);
                engines.push_back(std::make_unique<CPlayBackInteraction>());
                Search(*engines.back(), dir.path(), c, t0, dayEnd);
                // Each engine starts at t0 on its own before it joins the group. The search result
                // is not checked here.
                engines.back()->StartPlayback(surfaces.back()->surfaceId(), t0);
                sync.AddInteraction(engines.back().get());
            }
            // The group is started, then set to t0, then given the speed.
            sync.Start();
            sync.SetPlayTime(t0);
            sync.SetSpeed(level);
            std::vector<std::int64_t> spreads;
            std::int64_t worst = -1;
            QString worstAt;
            QElapsedTimer timer;
            timer.start();
            // The first seconds after the start are included: members must start together too.
            while (timer.elapsed() < syncSeconds * 1000) {
                Spin(100);
                // lo and hi start at opposite extremes, so the first counted member sets both.
                // With none counted, hi stays below lo and no sample is taken.
                std::int64_t lo = std::numeric_limits<std::int64_t>::max(),
                             hi = std::numeric_limits<std::int64_t>::min();
                QString members;
                for (auto& e : engines) {
                    vrend::PortStats st;
                    // Members that are not playing, have no stats, or have shown nothing yet (time
                    // -1) are left out of the spread and appear as "-" in the trace.
                    if (!e->IsPlaying() || !vrend_test_GetStats(e->GetPlayPort(), &st) || st.last_shown_time_ms < 0) {
                        members += QStringLiteral(" -");
                        continue;
                    }
                    lo = std::min(lo, st.last_shown_time_ms);
                    hi = std::max(hi, st.last_shown_time_ms);
                    // Only the last five digits of each shown time go into the trace line, to keep
                    // it short.
                    members += QStringLiteral(" %1%2(stalls %3, late %4)")
                                   .arg(st.last_shown_time_ms % 100000)
                                   .arg(e->IsPaused() ? QStringLiteral(" paused") : QString())
                                   .arg(st.stalls)
                                   .arg(st.frames_late);
                }
                // With a single counted member the spread is 0, and the sample is still recorded.
                if (hi >= lo) {
                    spreads.push_back(hi - lo);
                    // The strict comparison keeps the earliest of equal worst samples.
                    if (hi - lo > worst) {
                        worst = hi - lo;
                        worstAt = QStringLiteral("at %1 ms:%2").arg(timer.elapsed()).arg(members);
                    }
                }
            }
            // The group is stopped before this run's samples are sorted and added to the pooled
            // list.
            sync.StopAll();
            std::sort(spreads.begin(), spreads.end());
            all.insert(all.end(), spreads.begin(), spreads.end());
            out << "four windows in step at " << (1 << level) << "x, run " << run << " of " << syncSeconds
                << " s: spread of shown frames ";
            if (spreads.empty())
                out << "not measured (nothing shown)\n";
            else
                out << "median " << spreads[spreads.size() / 2] << " ms, worst " << spreads.back() << " ms over "
                    << spreads.size() << " samples\n";
            if (trace && !spreads.empty())
                out << "  worst " << worstAt << "\n";
            out.flush();
        }
        // Pooled over all runs of this speed: the median and worst values are taken from every
        // sample together.
        std::sort(all.begin(), all.end());
        if (!all.empty())
            out << "four windows in step at " << (1 << level) << "x, " << runs << " runs: median "
                << all[all.size() / 2] << " ms, worst " << all.back() << " ms (target: worst < "
                << (level == 0 ? "200 ms" : "1000 ms") << ")\n";
    }
    return 0;
}
