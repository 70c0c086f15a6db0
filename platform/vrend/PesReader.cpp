// Program streams cut into units by the codecs' parsers, each unit timed by its packet.
#include "platform/vrend/PesReader.h"

#include <cstring>
#include <utility>

namespace vrend {

PesReader::~PesReader()
{
    for (auto& [index, s] : streams_)
        Free(s);
}

void PesReader::Free(Stream& s)
{
    if (s.parser)
        av_parser_close(s.parser);
    s.parser = nullptr;
    avcodec_free_context(&s.ctx);
}

PesReader::Stream* PesReader::Parsed(const AVStream* st)
{
    Stream& s = streams_[st->index];
    if (s.codec != st->codecpar->codec_id || (!s.parser && s.codec == AV_CODEC_ID_NONE)) {
        // A new stream, or one whose codec the demuxer has only now made out.
        Free(s);
        s.times.Clear();
        s.codec = st->codecpar->codec_id;
        s.type = st->codecpar->codec_type;
        s.parser = av_parser_init(s.codec);
        if (s.parser) {
            s.ctx = avcodec_alloc_context3(nullptr);
            if (!s.ctx || avcodec_parameters_to_context(s.ctx, st->codecpar) < 0)
                Free(s);
        }
    }
    return s.parser ? &s : nullptr;
}

void PesReader::Parse(Stream& s, int index, const std::uint8_t* data, int size)
{
    const bool flush = size == 0;
    while (size > 0 || flush) {
        std::uint8_t* unit = nullptr;
        int unit_size = 0;
        const int used =
            av_parser_parse2(s.parser, s.ctx, &unit, &unit_size, data, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
        if (used > 0) {
            data += used;
            size -= used;
        }
        if (unit_size <= 0) {
            if (flush || used <= 0)
                return;  // the end given out, or a parser that takes nothing more
            continue;
        }
        PacketPtr out(av_packet_alloc());
        if (!out || av_new_packet(out.get(), unit_size) < 0) {
            s.times.TakeUnit(unit_size);
            continue;
        }
        std::memcpy(out->data, unit, static_cast<std::size_t>(unit_size));
        const PesTimes::Time t = s.times.TakeUnit(unit_size);
        out->pts = t.pts == PesTimes::kNone ? AV_NOPTS_VALUE : t.pts;
        out->dts = t.dts == PesTimes::kNone ? AV_NOPTS_VALUE : t.dts;
        out->pos = t.pos;
        out->stream_index = index;
        // As libavformat marks the units its parsers cut: a picture the parser finds a keyframe, an
        // intra picture when it cannot tell; sound frames stand each by itself.
        if (s.type != AVMEDIA_TYPE_VIDEO || s.parser->key_frame == 1 ||
            (s.parser->key_frame == -1 && s.parser->pict_type == AV_PICTURE_TYPE_I))
            out->flags |= AV_PKT_FLAG_KEY;
        ready_.push_back(std::move(out));
    }
}

int PesReader::Read(AVFormatContext* fmt, AVPacket* pkt)
{
    while (ready_.empty()) {
        if (end_ != 0)
            return end_;
        const int rc = av_read_frame(fmt, pkt);
        if (rc == AVERROR_EXIT)
            return rc;
        if (rc < 0) {
            // The end: each parser gives the unit it still holds.
            end_ = rc;
            for (auto& [index, s] : streams_)
                if (s.parser)
                    Parse(s, index, nullptr, 0);
            continue;
        }
        Stream* s = Parsed(fmt->streams[pkt->stream_index]);
        if (!s)
            return 0;  // no parser for it: the packet as the demuxer gave it
        s->times.AddPacket(pkt->size, pkt->pts == AV_NOPTS_VALUE ? PesTimes::kNone : pkt->pts,
                           pkt->dts == AV_NOPTS_VALUE ? PesTimes::kNone : pkt->dts, pkt->pos);
        Parse(*s, pkt->stream_index, pkt->data, pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_move_ref(pkt, ready_.front().get());
    ready_.pop_front();
    return 0;
}

}  // namespace vrend
