// The time each decoded picture is shown at (internal to platform/vrend). Some streams time only
// some of their pictures: a program stream times only the first picture that starts in each of
// its packets, other muxers leave some out. The decoder gives the pictures in the order shown,
// each with its own time or none; a picture without one takes its place among its neighbours in
// that order: pictures before the first timed one are counted back from it a frame at a time;
// a picture after a known one is a frame after it, or, while the decoder skips pictures (at
// speed), the pictures between two timed ones share the span between them evenly, so that the
// skipped ones leave their places free; at the end of the stream the last ones go on a frame at
// a time. So no picture of a stream that times any is given 0, nor a time a tick after its
// neighbour's.
//
// Pictures whose time depends on a later one wait (with their frames) until it comes, as far as
// a bound of pictures and bytes; past it they go on from the last time known (with none known,
// from 0: a stream that times nothing keeps a clock of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace vrend {

template <class Item>
class PictureTimes {
public:
    static constexpr std::int64_t kNone = INT64_MIN;
    // Untimed pictures kept waiting for a time, at most.
    static constexpr std::size_t kMaxWaiting = 64;
    static constexpr std::size_t kMaxWaitingBytes = std::size_t(16) << 20;
    // Two timed pictures further apart than this many frames for each picture between them are a
    // jump in the stream's times, not pictures left out: the ones between go on from the first.
    static constexpr std::int64_t kMaxSpreadFrames = 8;

    struct Timed {
        Item item;
        std::int64_t pts;
    };

    explicit PictureTimes(std::int64_t frame_ticks = 3600) { SetFrameTicks(frame_ticks); }
    void SetFrameTicks(std::int64_t frame_ticks) { frame_ = frame_ticks > 0 ? frame_ticks : 1; }

    // The next picture in the order shown, with its own time or kNone, and whether the decoder
    // leaves pictures out; the pictures whose time is now known are appended to `out` in order.
    void Put(Item item, std::int64_t own, std::size_t bytes, bool skipping, std::vector<Timed>& out)
    {
        if (own == kNone) {
            if (waiting_.empty() && last_ != kNone && !skipping) {
                last_ = Step(last_, 1);
                out.push_back({std::move(item), last_});
                return;
            }
            waiting_.push_back({std::move(item), kNone});
            waiting_bytes_ += bytes;
            if (waiting_.size() > kMaxWaiting || waiting_bytes_ > kMaxWaitingBytes)
                Flush(out);
            return;
        }
        const std::int64_t n = static_cast<std::int64_t>(waiting_.size());
        if (n > 0) {
            const bool spread = last_ != kNone && own > last_ && own - last_ >= n + 1 &&
                                (own - last_) / (n + 1) <= kMaxSpreadFrames * frame_;
            for (std::int64_t i = 0; i < n; ++i) {
                Timed& w = waiting_[static_cast<std::size_t>(i)];
                if (spread)
                    w.pts = last_ + (own - last_) / (n + 1) * (i + 1) + (own - last_) % (n + 1) * (i + 1) / (n + 1);
                else if (last_ == kNone)
                    w.pts = Step(own, -(n - i));  // counted back from the timed one
                else
                    w.pts = Step(last_, i + 1);  // a jump, or times that go back: on from the last
                out.push_back(std::move(w));
            }
            waiting_.clear();
            waiting_bytes_ = 0;
        }
        last_ = own;
        out.push_back({std::move(item), own});
    }

    // The end of the stream (or more waiting than the bound): the waiting pictures go on from the
    // last time known.
    void Flush(std::vector<Timed>& out)
    {
        for (Timed& w : waiting_) {
            last_ = last_ == kNone ? 0 : Step(last_, 1);
            w.pts = last_;
            out.push_back(std::move(w));
        }
        waiting_.clear();
        waiting_bytes_ = 0;
    }

    // A new stream, or the decoder flushed: nothing is known.
    void Clear()
    {
        waiting_.clear();
        waiting_bytes_ = 0;
        last_ = kNone;
    }

    std::size_t Waiting() const { return waiting_.size(); }

private:
    std::int64_t Step(std::int64_t from, std::int64_t frames) const
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(frames, frame_, &r) || __builtin_add_overflow(from, r, &r))
            return from;
        return r;
    }

    std::int64_t frame_ = 3600;
    std::int64_t last_ = kNone;
    std::deque<Timed> waiting_;
    std::size_t waiting_bytes_ = 0;
};

}  // namespace vrend
