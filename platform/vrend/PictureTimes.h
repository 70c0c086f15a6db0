// The time each decoded picture is shown at (internal to platform/vrend). Some streams time only
// some of their pictures: a program stream times only the first picture that starts in each of
// its packets, other muxers leave some out. The decoder gives the pictures in the order shown,
// each with its own time or none; a picture without one takes its place among its neighbours in
// that order: pictures before the first timed one are counted back from it a frame at a time;
// a picture after a known one is a frame after it, or, while the frame's duration is not known
// or the decoder skips pictures (at speed), the pictures between two timed ones share the span
// between them evenly, so that the skipped ones leave their places free; at the end of the
// stream the last ones go on a frame at a time. So no picture of a stream that times any is
// given 0, nor a time a tick after its neighbour's.
//
// The frame's duration is the stream's own: the spacing of its timed pictures in the order
// shown, over the pictures between them, while the decoder gives every picture. A duration the
// caller knows (our header's frame rate) holds from the start; one it only suggests (the
// decoder's or the demuxer's frame rate, which a stream may give wrong or not at all) holds
// until the stream's times say otherwise. A duration is known once the spacing of two timed
// pictures agrees with it; one that disagrees (the rate changed, pictures were lost) is
// replaced by the spacing's and known again once the next spacing agrees. Until then untimed
// pictures wait for the next timed one and share the span, which is right whatever the rate.
//
// Pictures whose time depends on a later one wait (with their frames) until it comes, as far as
// a bound of pictures and bytes; past it they go on from the last time known with the best
// duration there is (with none known, from 0: a stream that times nothing keeps a clock of its
// own).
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
    // The durations a frame may have (90 kHz): 240 to 1 frames a second.
    static constexpr std::int64_t kMinFrameTicks = 375;
    static constexpr std::int64_t kMaxFrameTicks = 90000;
    static constexpr std::int64_t kDefaultFrameTicks = 3600;
    // The period of the stream's 33-bit clock.
    static constexpr std::int64_t kClockWrap = std::int64_t(1) << 33;

    struct Timed {
        Item item;
        std::int64_t pts;
    };

    // `known`: the duration is the stream's (our header's rate); otherwise it is a guess until the
    // stream's times confirm it.
    explicit PictureTimes(std::int64_t frame_ticks = kDefaultFrameTicks, bool known = true)
        : frame_(Plausible(frame_ticks) ? frame_ticks : kDefaultFrameTicks), known_(known && Plausible(frame_ticks))
    {
    }

    // A duration from outside the stream's times (the decoder's or the demuxer's frame rate): taken
    // only while the stream's times have told none.
    void Suggest(std::int64_t frame_ticks)
    {
        if (!known_ && !learnt_ && Plausible(frame_ticks))
            frame_ = frame_ticks;
    }

    std::int64_t FrameTicks() const { return frame_; }
    bool Known() const { return known_; }

    // The next picture in the order shown, with its own time or kNone, and whether the decoder
    // leaves pictures out; the pictures whose time is now known are appended to `out` in order.
    void Put(Item item, std::int64_t own, std::size_t bytes, bool skipping, std::vector<Timed>& out)
    {
        gap_skipped_ = gap_skipped_ || skipping;
        if (own == kNone) {
            ++gap_;
            if (waiting_.empty() && last_ != kNone && known_ && !skipping) {
                last_ = Step(last_, 1);
                out.push_back({std::move(item), last_});
                return;
            }
            Wait(std::move(item), kNone, bytes, out);
            return;
        }
        if (anchor_ != kNone && !gap_skipped_)
            Learn(Distance(anchor_, own), gap_ + 1);
        anchor_ = own;
        gap_ = 0;
        gap_skipped_ = skipping;
        // The first timed picture after untimed ones that need a duration to be counted back, while
        // none is known: they wait for the next timed one too.
        const bool hold = !known_ && last_ == kNone && !waiting_.empty() && !HoldsTimed();
        if (hold) {
            Wait(std::move(item), own, bytes, out);
            return;
        }
        Release(out, &own);
        last_ = own;
        out.push_back({std::move(item), own});
    }

    // The end of the stream (or more waiting than the bound): the waiting pictures take their
    // places with the best duration there is.
    void Flush(std::vector<Timed>& out) { Release(out, nullptr); }

    // A new stream, or the decoder flushed: no time is known; the duration stays.
    void Clear()
    {
        waiting_.clear();
        waiting_bytes_ = 0;
        last_ = anchor_ = kNone;
        gap_ = 0;
        gap_skipped_ = false;
    }

    std::size_t Waiting() const { return waiting_.size(); }

private:
    static bool Plausible(std::int64_t frame_ticks)
    {
        return frame_ticks >= kMinFrameTicks && frame_ticks <= kMaxFrameTicks;
    }

    // From a to b on the stream's 33-bit clock: a wrap between them is not a jump.
    static std::int64_t Distance(std::int64_t a, std::int64_t b)
    {
        const std::uint64_t d = (static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)) &
                                static_cast<std::uint64_t>(kClockWrap - 1);
        return d >= static_cast<std::uint64_t>(kClockWrap / 2) ? static_cast<std::int64_t>(d) - kClockWrap
                                                               : static_cast<std::int64_t>(d);
    }

    // Two timed pictures `span` apart with `frames` frames between them and every picture given.
    void Learn(std::int64_t span, std::int64_t frames)
    {
        if (span < frames * kMinFrameTicks || span > frames * kMaxFrameTicks)
            return;  // a jump in the stream's times, or times that go back
        // A rate that is not a whole number of ticks a frame spaces its pictures a tick apart.
        std::int64_t off = span - frames * frame_;
        off = off < 0 ? -off : off;
        if (off <= frames / 2 + 1) {
            known_ = true;
            return;
        }
        frame_ = (span + frames / 2) / frames;
        learnt_ = true;
        known_ = false;
    }

    bool HoldsTimed() const
    {
        for (const Timed& w : waiting_)
            if (w.pts != kNone)
                return true;
        return false;
    }

    void Wait(Item item, std::int64_t own, std::size_t bytes, std::vector<Timed>& out)
    {
        waiting_.push_back({std::move(item), own});
        waiting_bytes_ += bytes;
        if (waiting_.size() > kMaxWaiting || waiting_bytes_ > kMaxWaitingBytes)
            Flush(out);
    }

    // The waiting pictures in order, each untimed run placed between the timed neighbours it has:
    // the one before (last_ or a waiting timed one) and the one after (a waiting timed one, or
    // `*next`, the picture that ends the wait; none at a flush).
    void Release(std::vector<Timed>& out, const std::int64_t* next)
    {
        std::size_t i = 0;
        while (i < waiting_.size()) {
            if (waiting_[i].pts != kNone) {
                last_ = waiting_[i].pts;
                out.push_back(std::move(waiting_[i]));
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < waiting_.size() && waiting_[end].pts == kNone)
                ++end;
            const std::int64_t after = end < waiting_.size() ? waiting_[end].pts : next ? *next : kNone;
            Place(i, end, after, out);
            i = end;
        }
        waiting_.clear();
        waiting_bytes_ = 0;
    }

    // Places the untimed pictures [from, to) of waiting_ after last_ and before `after`.
    void Place(std::size_t from, std::size_t to, std::int64_t after, std::vector<Timed>& out)
    {
        const std::int64_t n = static_cast<std::int64_t>(to - from);
        const bool spread = last_ != kNone && after != kNone && after > last_ && after - last_ >= n + 1 &&
                            (after - last_) / (n + 1) <= kMaxSpreadFrames * frame_;
        const std::int64_t before = last_;
        for (std::int64_t i = 0; i < n; ++i) {
            Timed& w = waiting_[from + static_cast<std::size_t>(i)];
            if (spread)
                w.pts = before + (after - before) / (n + 1) * (i + 1) + (after - before) % (n + 1) * (i + 1) / (n + 1);
            else if (before == kNone && after != kNone)
                w.pts = Step(after, -(n - i));  // counted back from the timed one
            else if (before == kNone)
                w.pts = Step(0, i);  // nothing timed yet: a clock of its own
            else
                w.pts = Step(before, i + 1);  // a jump, times that go back, or the end: on from the last
            last_ = w.pts;
            out.push_back(std::move(w));
        }
    }

    std::int64_t Step(std::int64_t from, std::int64_t frames) const
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(frames, frame_, &r) || __builtin_add_overflow(from, r, &r))
            return from;
        return r;
    }

    std::int64_t frame_ = kDefaultFrameTicks;
    bool known_ = true;
    bool learnt_ = false;          // the stream's times have told a duration
    std::int64_t last_ = kNone;    // the time of the last picture given out
    std::int64_t anchor_ = kNone;  // the last timed picture
    std::int64_t gap_ = 0;         // untimed pictures after it
    bool gap_skipped_ = false;     // the decoder left pictures out since it
    std::deque<Timed> waiting_;
    std::size_t waiting_bytes_ = 0;
};

}  // namespace vrend
