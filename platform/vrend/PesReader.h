// Program streams read a picture at a time, each with the time its packet gives it (internal to
// platform/vrend).
//
// A program stream times its packets (PES), not its pictures: a packet's time belongs to the
// first picture (or sound frame) that begins in its payload, and a unit that begins after that
// one in the same payload, or in a payload without a time, has none of its own. Large pictures
// span many packets, and a packet may hold the end of one picture and the start of the next, even
// the first bytes of the next one's start code alone. libavformat's parsers time a unit by the
// packet they find its start in, which is the next packet when the start code straddles two: the
// picture then takes the next picture's time, and the next one none. So the port demuxes program
// streams without those parsers and cuts the payloads into units itself, with the codec's parser
// for the cutting and PesTimes for the times.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "platform/vrend/PortClip.h"

namespace vrend {

// The times of one stream's units, from the sizes of its packets' payloads and of the units cut
// from them, both in stream order.
class PesTimes {
public:
    static constexpr std::int64_t kNone = INT64_MIN;
    // Packets not yet reached by a unit, at most: a parser that finds no unit (damaged data) does
    // not hold them all.
    static constexpr std::size_t kMaxPackets = 16384;

    struct Time {
        std::int64_t pts = kNone;
        std::int64_t dts = kNone;
        std::int64_t pos = -1;  // the position of the packet the unit begins in (-1 unknown)
    };

    // The next packet's payload, with its times (kNone when it has none) and position.
    void AddPacket(std::int64_t size_bytes, std::int64_t pts, std::int64_t dts, std::int64_t pos)
    {
        if (size_bytes <= 0)
            return;  // nothing can begin in it
        packets_.push_back({fed_, fed_ + size_bytes, {pts, dts, pos}, pts == kNone});
        fed_ += size_bytes;
        if (packets_.size() > kMaxPackets)
            packets_.pop_front();
    }

    // The next unit, of `size_bytes`, which begins where the one before ended: the time of the
    // packet it begins in when no unit began there before it.
    Time TakeUnit(std::int64_t size_bytes)
    {
        const std::int64_t begin = taken_;
        taken_ += size_bytes > 0 ? size_bytes : 0;
        while (!packets_.empty() && packets_.front().end <= begin)
            packets_.pop_front();
        if (packets_.empty() || packets_.front().begin > begin)
            return {};
        Packet& p = packets_.front();
        if (p.claimed)
            return {kNone, kNone, p.time.pos};
        p.claimed = true;
        return p.time;
    }

    void Clear()
    {
        packets_.clear();
        fed_ = taken_ = 0;
    }

private:
    struct Packet {
        std::int64_t begin;  // in the stream's payload bytes
        std::int64_t end;
        Time time;
        bool claimed;  // a unit began in it (or it has no time to give)
    };
    std::deque<Packet> packets_;
    std::int64_t fed_ = 0;    // payload bytes of the packets added
    std::int64_t taken_ = 0;  // bytes of the units taken
};

// Reads a demuxer opened with AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN (whole packets' payloads)
// as av_read_frame reads one with parsers: a unit at a time, each stream cut by its codec's
// parser, each unit timed by PesTimes. A stream whose codec has no parser passes as it is.
class PesReader {
public:
    PesReader() = default;
    ~PesReader();
    PesReader(const PesReader&) = delete;
    PesReader& operator=(const PesReader&) = delete;

    // As av_read_frame: 0 with the next unit in `pkt`; at the demuxer's end, once every parser has
    // given its last unit, the demuxer's result (AVERROR_EOF); AVERROR_EXIT at once.
    int Read(AVFormatContext* fmt, AVPacket* pkt);

private:
    struct Stream {
        AVCodecID codec = AV_CODEC_ID_NONE;
        AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
        AVCodecParserContext* parser = nullptr;
        AVCodecContext* ctx = nullptr;
        PesTimes times;
    };

    // The stream's parser, made or made again for its codec; null when the codec has none.
    Stream* Parsed(const AVStream* st);
    // Cuts `size` bytes (0: the end of the stream) into units and queues them.
    void Parse(Stream& s, int index, const std::uint8_t* data, int size);
    static void Free(Stream& s);

    std::map<int, Stream> streams_;
    std::deque<PacketPtr> ready_;
    int end_ = 0;  // the demuxer's result once it ended
};

}  // namespace vrend
