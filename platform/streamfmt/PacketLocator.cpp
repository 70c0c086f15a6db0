#include "platform/streamfmt/PacketLocator.h"

#include "platform/rtk/rtk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kAvioBufferBytes = 16 * 1024;
constexpr int kProbeBytes = 64 * 1024;
constexpr int kTsPacket = 188;
// Packets read at open while looking for the first video frame.
constexpr int kMaxPacketsToFirstVideo = 4096;
// Packets read at open to measure the frame of a program stream.
constexpr int kMaxPacketsToLearnFrame = 64;
// Bytes of a keyframe's PES on that are read to find where the keyframe begins: past its
// parameter sets to its first slice.
constexpr std::int64_t kKeyframeLookBytes = 8192;

// True when `data` holds a keyframe of the codec: an IDR slice for H.264, an IRAP picture for
// HEVC, an I-VOP for MPEG-4 Visual. Scans the Annex B start codes of the packet.
bool isKeyPayload(AVCodecID codec, const std::uint8_t* data, int size)
{
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const std::uint8_t b = data[i + 3];
        switch (codec) {
        case AV_CODEC_ID_H264:
            if ((b & 0x1f) == 5)
                return true;
            break;
        case AV_CODEC_ID_HEVC: {
            const int type = (b >> 1) & 0x3f;
            if (type >= 16 && type <= 21)
                return true;
            break;
        }
        case AV_CODEC_ID_MPEG4:
            if (b == 0xb6 && i + 4 < size)
                return (data[i + 4] >> 6) == 0;
            break;
        default:
            return false;
        }
        i += 2;
    }
    return false;
}

struct Locator {
    std::mutex mutex;
    int fd = -1;
    SF_StreamInfo info;
    std::int64_t bytes_read = 0;
    std::int64_t io_pos = 0;  // position inside the stream (file offset - data offset)
    AVFormatContext* ctx = nullptr;
    AVIOContext* avio = nullptr;
    int video_index = -1;
    AVCodecID video_codec = AV_CODEC_ID_NONE;
    AVPacket* pkt = nullptr;
    // The video packet after `pkt` in a program stream, read ahead (see readVideo).
    AVPacket* ahead = nullptr;
    bool have_ahead = false;

    ~Locator()
    {
        if (ctx)
            avformat_close_input(&ctx);
        if (avio) {
            av_freep(&avio->buffer);
            avio_context_free(&avio);
        }
        av_packet_free(&pkt);
        av_packet_free(&ahead);
        if (fd >= 0)
            ::close(fd);
    }

    std::int64_t streamSize() const { return info.file_size_bytes - info.data_offset; }

    static int readCb(void* opaque, std::uint8_t* buf, int size)
    {
        auto* self = static_cast<Locator*>(opaque);
        const std::int64_t left = self->streamSize() - self->io_pos;
        if (left <= 0)
            return AVERROR_EOF;
        const std::size_t want = std::size_t(std::min<std::int64_t>(size, left));
        const std::int64_t n = RTK_ReadFileAt(self->fd, buf, want, self->info.data_offset + self->io_pos);
        if (n < 0)
            return AVERROR(EIO);
        if (n == 0)
            return AVERROR_EOF;
        self->io_pos += n;
        self->bytes_read += n;
        return int(n);
    }

    static std::int64_t seekCb(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<Locator*>(opaque);
        whence &= ~AVSEEK_FORCE;
        std::int64_t target;
        switch (whence) {
        case AVSEEK_SIZE:
            return self->streamSize();
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = self->io_pos + offset;
            break;
        case SEEK_END:
            target = self->streamSize() + offset;
            break;
        default:
            return -1;
        }
        if (target < 0)
            return -1;
        self->io_pos = target;
        return target;
    }

    bool readExact(std::int64_t offset, std::uint8_t* buf, std::size_t size)
    {
        const std::int64_t n = RTK_ReadFileAt(fd, buf, size, offset);
        if (n > 0)
            bytes_read += n;
        return n == std::int64_t(size);
    }

    // Which container starts at `offset`: MPEG-TS sync bytes or an MPEG pack header.
    int probeContainer(std::int64_t offset)
    {
        std::uint8_t buf[3 * kTsPacket + 1] = {};
        const std::int64_t avail = info.file_size_bytes - offset;
        if (avail < 4)
            return 0;
        const std::size_t n = std::size_t(std::min<std::int64_t>(avail, sizeof buf));
        if (!readExact(offset, buf, n))
            return 0;
        if (buf[0] == 0x47) {
            bool sync = true;
            for (std::size_t p = kTsPacket; p < n; p += kTsPacket)
                sync = sync && buf[p] == 0x47;
            if (sync)
                return SF_CONTAINER_MPEGTS;
        }
        if (buf[0] == 0 && buf[1] == 0 && buf[2] == 1 && buf[3] == 0xba)
            return SF_CONTAINER_MPEGPS;
        return 0;
    }

    bool open(const char* path, std::int64_t fallback_start)
    {
        // Only a regular file: the demuxer would wait for ever on a FIFO without a writer.
        fd = RTK_OpenReadOnly(path);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return false;
        info.file_size_bytes = st.st_size;
        std::uint8_t head[SF_HEADER_SIZE];
        if (info.file_size_bytes >= std::int64_t(SF_HEADER_SIZE) && readExact(0, head, sizeof head) &&
            SF_ParseHeader(head, sizeof head, &info.header)) {
            info.has_header = 1;
            info.data_offset = SF_HEADER_SIZE;
            info.start_time = info.header.start_time;
            info.container = probeContainer(SF_HEADER_SIZE);
        } else {
            // Not our header: a stream that starts right away, or a foreign 40-byte header before it.
            info.start_time = fallback_start;
            info.header.start_time = fallback_start;
            info.container = probeContainer(0);
            if (info.container == 0) {
                info.data_offset = SF_HEADER_SIZE;
                info.container = probeContainer(SF_HEADER_SIZE);
            }
        }
        if (info.container == 0)
            return false;

        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kAvioBufferBytes));
        if (!buffer)
            return false;
        avio = avio_alloc_context(buffer, kAvioBufferBytes, 0, this, &Locator::readCb, nullptr, &Locator::seekCb);
        if (!avio) {
            av_free(buffer);
            return false;
        }
        ctx = avformat_alloc_context();
        pkt = av_packet_alloc();
        ahead = av_packet_alloc();
        if (!ctx || !pkt || !ahead)
            return false;
        ctx->pb = avio;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        // In MPEG-TS a PES holds one picture, with its time: packets are taken as they come. A program
        // stream packs several pictures into one PES, so there the parser splits them; pictures
        // without a time of their own are timed from the one before (see nextVideo).
        if (info.container == SF_CONTAINER_MPEGTS)
            ctx->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
        ctx->probesize = kProbeBytes;
        const AVInputFormat* fmt = av_find_input_format(info.container == SF_CONTAINER_MPEGTS ? "mpegts" : "mpeg");
        if (!fmt)
            return false;
        if (avformat_open_input(&ctx, nullptr, fmt, nullptr) < 0) {
            ctx = nullptr;  // freed by avformat_open_input on failure
            return false;
        }
        // The first video packet gives the stream and the first PTS.
        for (int i = 0; i < kMaxPacketsToFirstVideo; ++i) {
            if (av_read_frame(ctx, pkt) < 0)
                return false;
            const AVStream* s = ctx->streams[pkt->stream_index];
            const bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            const std::int64_t pts = pkt->pts;
            if (video && pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE &&
                isKeyPayload(s->codecpar->codec_id, pkt->data, pkt->size)) {
                const std::int64_t delay = SF_PtsDistance(pkt->dts, pts);
                if (delay >= 0 && delay <= 10 * SF_PTS_CLOCK)
                    key_delay = delay;
            }
            av_packet_unref(pkt);
            if (video && pts != AV_NOPTS_VALUE) {
                video_index = s->index;
                video_codec = s->codecpar->codec_id;
                info.first_pts = pts;
                // Without our header the first picture is taken to be at the caller's start time.
                if (!info.has_header)
                    info.header.pts_origin = pts;
                if (info.container == SF_CONTAINER_MPEGPS)
                    learnFrame();
                return true;
            }
        }
        return false;
    }

    // A program stream leaves pictures without a time, and its rate may be no more than a guess of
    // the demuxer's: the frame is measured from the first timed pictures (the reads after this one
    // seek anew).
    void learnFrame()
    {
        for (int i = 0; i < kMaxPacketsToLearnFrame && measured_frame == 0; ++i) {
            if (!readVideo(pkt))
                break;
            noteTimes(pkt);
            av_packet_unref(pkt);
        }
    }

    // The next packet of the video stream into `out`. In a program stream the demuxer's parser gives
    // a picture whose first start code lies in the last bytes of a PES the timestamps of the PES
    // after, and gives them again to the picture that begins in that PES, whose they are: a picture
    // that carries the very timestamps of the one after it has none of its own (taken as its own,
    // they timed it as the later picture, and the frame measured across it came out twice the
    // stream's).
    bool readVideo(AVPacket* out)
    {
        auto read = [this](AVPacket* p) {
            while (av_read_frame(ctx, p) >= 0) {
                if (p->stream_index == video_index)
                    return true;
                av_packet_unref(p);
            }
            return false;
        };
        if (info.container != SF_CONTAINER_MPEGPS)
            return read(out);
        if (!have_ahead && !read(ahead))
            return false;
        av_packet_move_ref(out, ahead);
        have_ahead = read(ahead);
        if (have_ahead && out->pts != AV_NOPTS_VALUE && out->pts == ahead->pts && out->dts == ahead->dts) {
            out->pts = AV_NOPTS_VALUE;
            out->dts = AV_NOPTS_VALUE;
        }
        return true;
    }

    // Measures the frame from the decoding times the stream gives (a PTS alone is the decoding
    // time too) and the pictures between them.
    void noteTimes(const AVPacket* p)
    {
        const std::int64_t own = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
        if (own != AV_NOPTS_VALUE) {
            const std::int64_t d = last_own_dts == AV_NOPTS_VALUE ? 0 : SF_PtsDistance(last_own_dts, own);
            if (pictures_since_own > 0 && d > 0 && d % pictures_since_own == 0) {
                const std::int64_t frame = d / pictures_since_own;
                if (frame >= SF_PTS_CLOCK / 240 && frame <= SF_PTS_CLOCK)
                    measured_frame = frame;
            }
            last_own_dts = own;
            pictures_since_own = 0;
        }
        ++pictures_since_own;
    }

    // In MPEG-TS the muxer puts the program tables (PAT, PMT, SDT) right before a keyframe; a
    // demuxer that starts there knows the streams at once. Moves `pos` back over such packets, and
    // over nothing else: a picture small enough for one packet comes right before them too, and
    // its PES start (00 00 01) reads like a pointer field and a table id 0 when taken for a
    // section. Passing it would start the keyframe's part with the picture before it and end the
    // part before the keyframe one picture short.
    std::int64_t withTableHeaders(std::int64_t pos)
    {
        for (int i = 0; i < 8 && pos - kTsPacket >= info.data_offset; ++i) {
            std::uint8_t p[kTsPacket];
            if (!readExact(pos - kTsPacket, p, sizeof p))
                break;
            if (!isTablePacket(p))
                break;
            pos -= kTsPacket;
        }
        return pos;
    }

    // Whether a transport packet begins a section of a PAT (on PID 0), a PMT or an SDT (on PID
    // 0x11); never a packet of one of the streams, nor one that begins a PES.
    bool isTablePacket(const std::uint8_t* p) const
    {
        const bool pusi = p[1] & 0x40;
        const int afc = (p[3] >> 4) & 3;
        if (p[0] != 0x47 || !pusi || !(afc & 1))
            return false;
        const int pid = ((p[1] & 0x1f) << 8) | p[2];
        for (unsigned s = 0; s < ctx->nb_streams; ++s)
            if (ctx->streams[s]->id == pid)
                return false;
        int off = 4 + ((afc & 2) ? 1 + p[4] : 0);
        if (off + 3 > kTsPacket || (p[off] == 0 && p[off + 1] == 0 && p[off + 2] == 1))
            return false;
        off += 1 + p[off];  // pointer field
        if (off + 1 >= kTsPacket)
            return false;
        const std::uint8_t table = p[off];
        const bool longSection = p[off + 1] & 0x80;  // section_syntax_indicator: set in all three
        if (!longSection)
            return false;
        return (table == 0x00 && pid == 0) || (table == 0x42 && pid == 0x11) || (table == 0x02 && pid != 0 && pid != 0x11 && pid != 0x1fff);
    }

    // In a program stream a demuxer can start only at a pack header: the pack that holds the
    // PES at `pos`, found behind it (a pack holds at most a few PES of 64 KiB); `pos` itself when
    // none holds it.
    std::int64_t packOf(std::int64_t pos)
    {
        for (const std::int64_t window : {std::int64_t(2048), std::int64_t(SF_PS_PACK_SEARCH_BYTES)}) {
            const std::int64_t from = std::max(info.data_offset, pos - window);
            const std::size_t size = std::size_t(pos - from) + 4;
            std::vector<std::uint8_t> buf(size);
            if (pos - from < 12 || !readExact(from, buf.data(), size))
                return pos;
            // The nearest pack header behind it that leads to it (sound data may hold its pattern).
            for (std::size_t q = size - 4; q-- > 0;) {
                if (buf[q] == 0 && buf[q + 1] == 0 && buf[q + 2] == 1 && buf[q + 3] == 0xba &&
                    SF_PsPackHolds(buf.data() + q, size - q, std::size_t(pos - from) - q))
                    return from + std::int64_t(q);
            }
            if (from == info.data_offset)
                return pos;
        }
        return pos;
    }

    // The PES that the keyframe the parser gave the PES at `pos` begins in: a picture whose first
    // start code lies in the last bytes of a PES is given to the PES after it, whose pack holds
    // none of its first bytes (a demuxer that starts there cannot decode it). `pos` for codecs whose
    // pictures are not looked into.
    std::int64_t keyframeBegin(std::int64_t pos)
    {
        const int codec = video_codec == AV_CODEC_ID_H264   ? SF_VIDEO_H264
                          : video_codec == AV_CODEC_ID_HEVC ? SF_VIDEO_HEVC
                                                            : 0;
        if (codec == 0)
            return pos;
        // Most PES are small: a short look behind first, then as far as the longest PES.
        for (const std::int64_t window : {std::int64_t(4096), std::int64_t(SF_PS_BACK_BYTES)}) {
            const std::int64_t from = std::max(info.data_offset, pos - window);
            const std::int64_t to = std::min(info.file_size_bytes, pos + kKeyframeLookBytes);
            if (to <= pos)
                return pos;
            std::vector<std::uint8_t> buf(std::size_t(to - from));
            if (!readExact(from, buf.data(), buf.size()))
                return pos;
            const std::int64_t begin = SF_PsKeyframeBegin(buf.data(), buf.size(), from, pos, codec);
            if (begin >= 0)
                return begin;
            if (from == info.data_offset)
                break;
        }
        return pos;
    }

    // First PTS of the absolute second `second`, saturated: callers and headers may hold any value.
    std::int64_t ptsOfSecond(std::int64_t second) const
    {
        const __int128 v = __int128(info.header.pts_origin) + (__int128(second) - info.start_time) * SF_PTS_CLOCK;
        const __int128 lim = std::numeric_limits<std::int64_t>::max() / 2;
        return std::int64_t(v > lim ? lim : v < -lim ? -lim : v);
    }

    std::int64_t timeOf(std::int64_t pts) const
    {
        SF_StreamHeader h = info.header;
        h.start_time = info.start_time;
        return SF_FrameTime(&h, pts);
    }

    // Positions the demuxer at or before `pts` (from the start when `pts` is at or before the first).
    void seekTo(std::int64_t pts)
    {
        av_packet_unref(ahead);
        have_ahead = false;
        last_pts = AV_NOPTS_VALUE;
        last_dts = AV_NOPTS_VALUE;
        last_pos = -1;
        last_own_dts = AV_NOPTS_VALUE;
        pictures_since_own = 0;
        if (pts > info.first_pts && av_seek_frame(ctx, video_index, pts, AVSEEK_FLAG_BACKWARD) >= 0)
            return;
        av_seek_frame(ctx, video_index, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    }

    std::int64_t frameDuration() const
    {
        if (info.has_header && info.header.frame_rate_milli >= 1000 && info.header.frame_rate_milli <= 240000)
            return SF_PTS_CLOCK * 1000 / info.header.frame_rate_milli;
        if (measured_frame > 0)
            return measured_frame;
        const AVRational r = ctx->streams[video_index]->avg_frame_rate;
        if (r.num > 0 && r.den > 0 && av_q2d(r) >= 1 && av_q2d(r) <= 240)
            return av_rescale(SF_PTS_CLOCK, r.den, r.num);
        return SF_PTS_CLOCK / 25;
    }

    // Last time and position seen, for pictures of a program stream that carry neither.
    std::int64_t last_pts = AV_NOPTS_VALUE;
    std::int64_t last_dts = AV_NOPTS_VALUE;
    std::int64_t last_pos = -1;
    // How far a keyframe's time lies behind its decoding time (B-frames), from the first keyframe,
    // which carries both; AV_NOPTS_VALUE when unknown.
    std::int64_t key_delay = AV_NOPTS_VALUE;
    // The frame measured in the stream (0 until known), and what it is measured from.
    std::int64_t measured_frame = 0;
    std::int64_t last_own_dts = AV_NOPTS_VALUE;
    std::int64_t pictures_since_own = 0;

    // Next video packet with a PTS; false at the end or on a read error.
    bool nextVideo(SF_PacketInfo* out)
    {
        while (readVideo(pkt)) {
            if (info.container == SF_CONTAINER_MPEGPS) {
                if (measured_frame == 0)
                    noteTimes(pkt);
                // The picture starts at or after the last PES that had a position.
                if (pkt->pos >= 0)
                    last_pos = pkt->pos;
                else
                    pkt->pos = last_pos;
                // Decoding times go up a frame a picture; a keyframe without a time of its own is
                // shown its delay after its decoding time (with B-frames the picture before it in
                // decoding order is shown earlier than the keyframe, not a frame before it).
                if (pkt->pts != AV_NOPTS_VALUE)
                    last_dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
                else if (last_dts != AV_NOPTS_VALUE)
                    last_dts += frameDuration();
                if (pkt->dts == AV_NOPTS_VALUE)
                    pkt->dts = last_dts;
                if (pkt->pts != AV_NOPTS_VALUE)
                    last_pts = pkt->pts;
                else if (key_delay != AV_NOPTS_VALUE && last_dts != AV_NOPTS_VALUE &&
                         isKeyPayload(video_codec, pkt->data, pkt->size))
                    pkt->pts = last_pts = last_dts + key_delay;
                else if (last_pts != AV_NOPTS_VALUE)
                    pkt->pts = last_pts += frameDuration();
            }
            const bool mine = pkt->pts != AV_NOPTS_VALUE && pkt->pos >= 0;
            if (mine) {
                out->pos = pkt->pos + info.data_offset;
                out->pts = pkt->pts;
                out->dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
                out->time = timeOf(pkt->pts);
                out->key = isKeyPayload(video_codec, pkt->data, pkt->size) ||
                           (video_codec != AV_CODEC_ID_H264 && video_codec != AV_CODEC_ID_HEVC &&
                            video_codec != AV_CODEC_ID_MPEG4 && (pkt->flags & AV_PKT_FLAG_KEY));
                if (out->key && info.container == SF_CONTAINER_MPEGTS)
                    out->pos = withTableHeaders(out->pos);
                if (out->key && info.container == SF_CONTAINER_MPEGPS)
                    out->pos = packOf(keyframeBegin(out->pos));
            }
            av_packet_unref(pkt);
            if (mine)
                return true;
        }
        return false;
    }

    // The keyframe to start at for the second `wanted`: the last one shown before the second's
    // first picture or as it. A program stream gives a time only to the first picture that begins
    // in each PES; with B-frames the time guessed for the others (a frame after the one before, in
    // decoding order) may pass the second's start before its keyframe: the keyframes are taken
    // by their own times (they carry one, or their decoding time and the stream's delay), and the
    // reading ends at the first picture decoded after the second's start.
    std::int64_t findStart(std::int64_t wanted, bool orLast)
    {
        const std::int64_t target_pts = ptsOfSecond(wanted);
        // A keyframe less than a frame after the second's start is its first picture.
        const std::int64_t last_key_pts = target_pts + frameDuration() - 1;
        // Seek to the target; when that lands after the keyframe of the target's group of pictures,
        // go back a second, then twice as far each time, until the stream's start.
        for (std::int64_t margin = 0;; margin = margin ? margin * 2 : SF_PTS_CLOCK) {
            const std::int64_t from = target_pts - margin;
            const bool from_start = from <= info.first_pts || margin > (std::int64_t(1) << 45);
            seekTo(from_start ? info.first_pts : from);
            SF_PacketInfo p, last_key, latest_key;
            bool have_key = false;
            bool have_latest = false;
            bool reached = false;
            while (nextVideo(&p)) {
                if (p.key) {
                    latest_key = p;
                    have_latest = true;
                }
                if (p.key && SF_PtsDistance(p.pts, last_key_pts) >= 0) {
                    last_key = p;
                    have_key = true;
                }
                reached = reached || p.time >= wanted;
                // Every picture decoded later is shown later: no keyframe after this one is early enough.
                if (reached && SF_PtsDistance(last_key_pts, p.dts) > 0)
                    break;
            }
            if (!reached) {
                if (!orLast)
                    return -1;  // nothing at or after the wanted second
                // Every picture lies before it: the last keyframe, read from here to the end.
                if (have_latest)
                    return latest_key.pos;
                if (from_start)
                    return -1;  // not one keyframe in the stream
                continue;       // the seek landed after the last keyframe: go back further
            }
            if (have_key)
                return last_key.pos;
            if (from_start) {
                // The stream does not begin with a keyframe: the first one after is where playing can start.
                seekTo(info.first_pts);
                while (nextVideo(&p))
                    if (p.key)
                        return p.pos;
                return -1;
            }
        }
    }

    std::int64_t findEnd(std::int64_t wanted)
    {
        if (wanted == std::numeric_limits<std::int64_t>::max())
            return -1;
        const std::int64_t target_pts = ptsOfSecond(wanted + 1);
        // A seek that lands after the second's first keyframe may have passed it: go back further.
        for (std::int64_t margin = SF_PTS_CLOCK;; margin *= 2) {
            const std::int64_t from = target_pts - margin;
            const bool from_start = from <= info.first_pts || margin > (std::int64_t(1) << 45);
            seekTo(from_start ? info.first_pts : from);
            SF_PacketInfo p;
            bool first = true;
            bool passed = false;
            while (nextVideo(&p)) {
                if (first && !from_start && p.time > wanted) {
                    passed = true;
                    break;
                }
                first = false;
                if (p.key && p.time > wanted)
                    return p.pos;
            }
            if (!passed)
                return -1;
        }
    }
};

std::mutex g_tableMutex;
std::map<std::int64_t, std::shared_ptr<Locator>> g_table;
std::int64_t g_nextHandle = 0;

std::shared_ptr<Locator> find(std::int64_t handle)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_table.find(handle);
    return it == g_table.end() ? nullptr : it->second;
}

}  // namespace

std::int64_t SF_LocatorOpen(const char* path, std::int64_t fallback_start_time)
{
    if (!path)
        return -1;
    auto loc = std::make_shared<Locator>();
    if (!loc->open(path, fallback_start_time))
        return -1;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const std::int64_t handle = g_nextHandle++;
    g_table.emplace(handle, std::move(loc));
    return handle;
}

bool SF_LocatorGetInfo(std::int64_t handle, SF_StreamInfo* info)
{
    auto loc = find(handle);
    if (!loc || !info)
        return false;
    std::lock_guard<std::mutex> lock(loc->mutex);
    *info = loc->info;
    return true;
}

std::int64_t SF_LocatorFindPacket(std::int64_t handle, std::int64_t wanted, int mode)
{
    auto loc = find(handle);
    if (!loc)
        return -1;
    std::lock_guard<std::mutex> lock(loc->mutex);
    if (mode == SF_LOCATE_START || mode == SF_LOCATE_START_OR_LAST)
        return loc->findStart(wanted, mode == SF_LOCATE_START_OR_LAST);
    if (mode == SF_LOCATE_END)
        return loc->findEnd(wanted);
    return -1;
}

std::int64_t SF_LocatorScan(std::int64_t handle, SF_PacketFn fn, void* user)
{
    auto loc = find(handle);
    if (!loc)
        return -1;
    std::lock_guard<std::mutex> lock(loc->mutex);
    loc->seekTo(loc->info.first_pts);
    std::int64_t count = 0;
    SF_PacketInfo p;
    while (loc->nextVideo(&p)) {
        ++count;
        if (fn)
            fn(&p, user);
    }
    return count;
}

std::int64_t SF_LocatorBytesRead(std::int64_t handle)
{
    auto loc = find(handle);
    if (!loc)
        return -1;
    std::lock_guard<std::mutex> lock(loc->mutex);
    return loc->bytes_read;
}

bool SF_LocatorClose(std::int64_t handle)
{
    std::shared_ptr<Locator> loc;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_table.find(handle);
        if (it == g_table.end())
            return false;
        loc = std::move(it->second);
        g_table.erase(it);
    }
    std::lock_guard<std::mutex> lock(loc->mutex);  // waits for a call in flight on another thread
    return true;
}
