// A port's step-back history: the packets of the last groups of pictures, decoded again to
// step back.
#include "platform/vrend/Port.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/vrend/PictureTimes.h"
#include "platform/vrend/PortDetail.h"
#include "platform/vrend/VideoSurface.h"

namespace vrend {

using namespace port_detail;

// ---- History for stepping back --------------------------------------------------------------------

void Port::AddHistory(const AVPacket* pkt, std::int64_t pts, std::int64_t seq)
{
    // The copy is made, and what the history forgets is freed, outside the port's lock: a
    // keyframe's copy takes fresh pages and a group of pictures' packets give theirs back, some
    // milliseconds on a busy machine, and every caller of the port (the GUI thread among them)
    // waits for that lock.
    AVPacket* copy = av_packet_clone(pkt);
    std::vector<Gop> forgotten;
    std::vector<Queued> uncached;
    {
        std::lock_guard lock(m_);
        if ((pkt->flags & AV_PKT_FLAG_KEY) || history_.empty()) {
            history_.push_back(Gop{});
            history_.back().key_pts = pts;
            history_.back().keyframe = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            if (history_.back().keyframe && pts == AV_NOPTS_VALUE)
                history_.back().key_seq = seq;
        }
        // Forget old groups, but keep at least the two last ones; the frames a step back kept of
        // them cannot be stepped to any more.
        while (history_.size() > 2 && (history_bytes_ > kHistoryMaxBytes || history_.size() > 8)) {
            history_bytes_ -= history_.front().bytes;
            forgotten.push_back(std::move(history_.front()));
            history_.pop_front();
            const std::int64_t first = history_.front().key_pts;
            if (first != AV_NOPTS_VALUE) {
                frame_pts_.erase(frame_pts_.begin(), frame_pts_.lower_bound(first));
                for (auto it = back_cache_.begin(); it != back_cache_.end();) {
                    if (it->pts < first) {
                        uncached.push_back(std::move(*it));
                        it = back_cache_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
        if (copy) {
            history_.back().packets.push_back({copy, pts});
            history_.back().bytes += static_cast<std::size_t>(pkt->size);
            history_bytes_ += static_cast<std::size_t>(pkt->size);
        }
    }
    for (Gop& g : forgotten)
        for (Packet& p : g.packets)
            av_packet_free(&p.pkt);
}

void Port::HistoryDecoded(std::int64_t seq, std::int64_t pts)
{
    if (seq < 0)
        return;
    std::lock_guard lock(m_);
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        if (it->key_seq == seq) {
            it->key_pts = pts;
            it->key_seq = -1;
            return;
        }
    }
}

void Port::ClearHistory()
{
    for (Gop& g : history_)
        for (Packet& p : g.packets)
            av_packet_free(&p.pkt);
    history_.clear();
    history_bytes_ = 0;
    frame_pts_.clear();
}

// The frames to step to are the ones the decoder gave, not the packets' times: pictures of other
// muxers may come without a PTS, and a program stream packs several pictures into one packet.
std::int64_t Port::PrevPts(std::int64_t pts)
{
    if (history_.empty() || history_.front().key_pts == AV_NOPTS_VALUE)
        return -1;
    auto it = frame_pts_.lower_bound(pts);
    if (it == frame_pts_.begin())
        return -1;
    --it;
    return *it >= history_.front().key_pts ? *it : -1;
}

std::int64_t Port::NextPts(std::int64_t pts)
{
    auto it = frame_pts_.upper_bound(pts);
    return it == frame_pts_.end() ? -1 : *it;
}

namespace {

// A frame for the step-back cache: at the size it is shown at when that is smaller than the
// picture (the cache then holds a whole group of pictures in little memory), else the frame itself.
FramePtr ForCache(FramePtr frame, QSize shown, SwsContext** ctx)
{
    const int w = std::min(frame->width, (shown.width() + 1) & ~1);
    const int h = std::min(frame->height, (shown.height() + 1) & ~1);
    if (shown.isEmpty() || (w == frame->width && h == frame->height) || w < 2 || h < 2)
        return frame;
    const auto fmt = static_cast<AVPixelFormat>(frame->format);
    *ctx = sws_getCachedContext(*ctx, frame->width, frame->height, fmt, w, h, fmt, SWS_FAST_BILINEAR, nullptr, nullptr,
                                nullptr);
    FramePtr small = MakeFrame();
    small->format = frame->format;
    small->width = w;
    small->height = h;
    if (!*ctx || av_frame_get_buffer(small.get(), 0) < 0)
        return frame;
    sws_scale(*ctx, frame->data, frame->linesize, 0, frame->height, small->data, small->linesize);
    av_frame_copy_props(small.get(), frame.get());
    return small;
}

}  // namespace

bool Port::HistoryHoldsLocked(std::int64_t pts) const
{
    return std::any_of(history_.begin(), history_.end(),
                       [pts](const Gop& g) { return g.keyframe && g.key_pts != AV_NOPTS_VALUE && g.key_pts <= pts; });
}

// Decodes the recent packets again from the keyframe before `target_pts` until that frame
// comes out. Runs on the presenter thread with m_ released.
FramePtr Port::DecodeFromHistory(std::int64_t target_pts, bool for_steps)
{
    {
        std::lock_guard lock(m_);
        for (const Queued& q : back_cache_)
            if (q.pts == target_pts && (for_steps || (q.frame->width == pic_w_ && q.frame->height == pic_h_)))
                return q.frame;
    }
    std::vector<AVPacket*> packets;
    AVCodecParameters* par = avcodec_parameters_alloc();
    AVRational tb;
    QSize shown_size;
    {
        std::lock_guard lock(m_);
        std::size_t start = history_.size();
        for (std::size_t i = 0; i < history_.size(); ++i)
            if (history_[i].key_pts != AV_NOPTS_VALUE && history_[i].key_pts <= target_pts)
                start = i;
        if (start == history_.size() || !video_par_) {
            avcodec_parameters_free(&par);
            return nullptr;
        }
        for (std::size_t i = start; i < history_.size(); ++i)
            for (const Packet& p : history_[i].packets)
                packets.push_back(av_packet_clone(p.pkt));
        avcodec_parameters_copy(par, video_par_);
        tb = video_tb_;
        // Cached at the size shown; a zoomed picture keeps its full size.
        if (window_ && !region_)
            shown_size = surfaces::PixelSize(window_);
    }
    FramePtr result;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (c) {
        avcodec_parameters_to_context(c, par);
        c->pkt_timebase = tb;
        c->thread_count = 4;  // a burst: the operator waits for it
        c->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(c, codec, nullptr) < 0)
            avcodec_free_context(&c);
    }
    // The frames from the keyframe to the target are kept too, at the size shown: the next steps
    // back over the whole group are then immediate.
    std::deque<Queued> recent;
    std::size_t recent_bytes = 0;
    SwsContext* shrink = nullptr;
    if (c) {
        FramePtr f = MakeFrame();
        // Pictures without a time of their own are timed as the decoding thread times them, with
        // the frame's duration it has found. A rate that is not a whole number of ticks a frame
        // may place them a tick or two from where it did: the target is the picture within a
        // quarter of a frame of it.
        const std::int64_t frame = frame_ticks_;
        PictureTimes<FramePtr> times(frame, frame_known_);
        std::vector<PictureTimes<FramePtr>::Timed> timed;
        auto take = [&] {
            for (PictureTimes<FramePtr>::Timed& t : timed) {
                if (result)
                    break;
                if (t.pts >= SatSub(target_pts, frame / 4) && t.pts <= SatAdd(target_pts, frame / 4)) {
                    result = std::move(t.item);
                } else if (for_steps && t.pts < target_pts) {
                    recent.push_back({ForCache(std::move(t.item), shown_size, &shrink), t.pts});
                    recent_bytes += FrameBytes(recent.back().frame.get());
                    while (recent_bytes > kBackCacheMaxBytes && recent.size() > 1) {
                        recent_bytes -= FrameBytes(recent.front().frame.get());
                        recent.pop_front();
                    }
                }
            }
            timed.clear();
        };
        auto drain = [&] {
            while (!result && avcodec_receive_frame(c, f.get()) >= 0) {
                PutDecoded(times, f.get(), tb, false, timed);
                take();
            }
        };
        for (AVPacket* p : packets) {
            if (result)
                break;
            {
                std::lock_guard lock(m_);
                if (pipeline_stop_)
                    break;
            }
            avcodec_send_packet(c, p);
            drain();
        }
        if (!result) {
            avcodec_send_packet(c, nullptr);
            drain();
            times.Flush(timed);
            take();
        }
        avcodec_free_context(&c);
    }
    for (AVPacket*& p : packets)
        av_packet_free(&p);
    avcodec_parameters_free(&par);
    if (shrink)
        sws_freeContext(shrink);
    if (result && for_steps) {
        recent.push_back({result, target_pts});
        std::lock_guard lock(m_);
        back_cache_ = std::move(recent);
    }
    return result;
}

}  // namespace vrend
