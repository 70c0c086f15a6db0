#include "platform/streamfmt/streamfmt.h"

#include <algorithm>
#include <cstring>

namespace {

const std::uint8_t kMagic[4] = {'V', 'P', 'S', 'H'};

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool fieldsValid(int year, int month, int day, int hour, int minute, int second)
{
    return year >= 2000 && year <= 2063 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// One PES packet of a pack, by offsets into the bytes looked at.
struct PesSpan {
    std::size_t at = 0;       // its start code
    std::size_t stamps = 0;   // MPEG-2: the optional fields; MPEG-1: stuffing, buffer size, stamps
    std::size_t payload = 0;  // the data after its header
    std::size_t end = 0;
    bool video = false;
    bool mpeg2 = false;
};

bool isStartCode(const std::uint8_t* d, std::size_t size, std::size_t at)
{
    return at + 4 <= size && d[at] == 0 && d[at + 1] == 0 && d[at + 2] == 1;
}

// The packets of the pack at the start of `d`, up to the next pack, the end code or the end of
// what `d` holds whole. False when `d` does not start with a pack header.
// The length of the pack header at the start of `d`; 0 when there is none.
std::size_t packHeaderLength(const std::uint8_t* d, std::size_t size)
{
    if (!isStartCode(d, size, 0) || d[3] != 0xba || size < 12)
        return 0;
    if ((d[4] & 0xc0) == 0x40)
        return size < 14 ? 0 : 14 + (d[13] & 7);  // MPEG-2, with its stuffing
    return (d[4] & 0xf0) == 0x20 ? 12 : 0;        // MPEG-1
}

bool packetsOfPack(const std::uint8_t* d, std::size_t size, std::vector<PesSpan>* out)
{
    std::size_t at = packHeaderLength(d, size);
    if (at == 0)
        return false;
    while (isStartCode(d, size, at) && at + 6 <= size) {
        const std::uint8_t id = d[at + 3];
        if (id == 0xba || id == 0xb9 || id < 0xbb)
            break;
        PesSpan p;
        p.at = at;
        p.end = at + 6 + ((std::size_t(d[at + 4]) << 8) | d[at + 5]);
        if (p.end > size)
            break;
        p.video = (id & 0xf0) == 0xe0;
        if (p.video) {
            std::size_t h = at + 6;
            if (h + 3 <= p.end && (d[h] & 0xc0) == 0x80) {
                p.mpeg2 = true;
                p.stamps = h + 3;
                p.payload = h + 3 + d[h + 2];
            } else {
                p.stamps = h;
                while (h < p.end && d[h] == 0xff)
                    ++h;
                if (h < p.end && (d[h] & 0xc0) == 0x40)
                    h += 2;
                if (h < p.end && (d[h] & 0xf0) == 0x20)
                    h += 5;
                else if (h < p.end && (d[h] & 0xf0) == 0x30)
                    h += 10;
                else
                    h += 1;
                p.payload = h;
            }
            if (p.payload > p.end)
                break;
        }
        out->push_back(p);
        at = p.end;
    }
    return true;
}

// Where the keyframe's access unit begins in the video payloads of the pack: the start code of
// its first picture slice (IDR or IRAP), taken back over the parameter sets, delimiter and SEI
// right before it. Sets `pes` to the packet that holds it; false when the pack holds none.
bool keyframeStart(const std::uint8_t* d, const std::vector<PesSpan>& packets, int codec, std::size_t* start,
                   std::size_t* pes)
{
    const bool hevc = codec == SF_VIDEO_HEVC;
    if (codec != 0 && codec != SF_VIDEO_H264 && !hevc)
        return false;
    struct Nal {
        std::size_t at;
        std::size_t pes;
        int type;
    };
    std::vector<Nal> nals;
    for (std::size_t k = 0; k < packets.size(); ++k) {
        const PesSpan& p = packets[k];
        if (!p.video)
            continue;
        for (std::size_t i = p.payload; i + 3 < p.end; ++i) {
            if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
                continue;
            const int type = hevc ? (d[i + 3] >> 1) & 0x3f : d[i + 3] & 0x1f;
            nals.push_back({i, k, type});
            const bool key = hevc ? type >= 16 && type <= 21 : type == 5;
            if (key) {
                auto prefix = [hevc](int t) { return hevc ? (t >= 32 && t <= 35) || t == 39 : t >= 6 && t <= 9; };
                std::size_t first = nals.size() - 1;
                while (first > 0 && prefix(nals[first - 1].type))
                    --first;
                // With the zero byte of a four-byte start code.
                const PesSpan& holder = packets[nals[first].pes];
                std::size_t at = nals[first].at;
                if (at > holder.payload && d[at - 1] == 0)
                    --at;
                *start = at;
                *pes = nals[first].pes;
                return true;
            }
            i += 2;
        }
    }
    return false;
}

// The timestamps of a video PES made stuffing, its header keeping its length.
void dropStamps(const std::uint8_t* d, const PesSpan& p, std::int64_t base, std::vector<SF_ByteEdit>* edits)
{
    if (p.mpeg2) {
        const std::uint8_t flags = d[p.at + 7];
        const std::size_t stamps = (flags >> 6) == 3 ? 10 : (flags >> 6) == 2 ? 5 : 0;
        // Only the timestamps alone: other optional fields would move.
        if (stamps == 0 || (flags & 0x3f) != 0 || p.stamps + stamps > p.payload)
            return;
        edits->push_back({base + std::int64_t(p.at + 7), {std::uint8_t(flags & 0x3f)}});
        edits->push_back({base + std::int64_t(p.stamps), std::vector<std::uint8_t>(stamps, 0xff)});
        return;
    }
    // MPEG-1: stuffing, an optional buffer size (2 bytes), then the stamps (5 or 10) or 0x0f.
    std::size_t h = p.stamps;
    while (h < p.payload && d[h] == 0xff)
        ++h;
    const std::size_t stuffing = h - p.stamps;
    const bool buffer = h + 2 <= p.payload && (d[h] & 0xc0) == 0x40;
    const std::size_t at = h + (buffer ? 2 : 0);
    const std::size_t stamps = p.payload - at;
    if (stamps != 5 && stamps != 10)
        return;
    std::vector<std::uint8_t> bytes(stuffing + stamps - 1, 0xff);
    if (buffer)
        bytes.insert(bytes.end(), d + h, d + h + 2);
    bytes.push_back(0x0f);
    edits->push_back({base + std::int64_t(p.stamps), std::move(bytes)});
}

}  // namespace

bool SF_PsCutStart(const std::uint8_t* data, std::size_t size_bytes, std::int64_t pos, int video_codec,
                   std::vector<SF_ByteEdit>* edits)
{
    std::vector<PesSpan> packets;
    if (!data || !edits || !packetsOfPack(data, size_bytes, &packets))
        return false;
    std::size_t start = 0, holder = 0;
    if (!keyframeStart(data, packets, video_codec, &start, &holder))
        return true;
    for (std::size_t k = 0; k <= holder; ++k) {
        const PesSpan& p = packets[k];
        const std::size_t clear_end = k == holder ? start : p.end;
        if (!p.video || clear_end <= p.payload)
            continue;
        dropStamps(data, p, pos, edits);
        edits->push_back({pos + std::int64_t(p.payload), std::vector<std::uint8_t>(clear_end - p.payload, 0)});
    }
    return true;
}

std::int64_t SF_PsCutEnd(const std::uint8_t* data, std::size_t size_bytes, std::int64_t pos, int video_codec,
                         std::vector<SF_ByteEdit>* edits)
{
    std::vector<PesSpan> packets;
    if (!data || !edits || !packetsOfPack(data, size_bytes, &packets))
        return -1;
    std::size_t start = 0, holder = 0;
    if (!keyframeStart(data, packets, video_codec, &start, &holder))
        return pos;
    bool before = false;  // video data of the pack before the keyframe's
    for (std::size_t k = 0; k <= holder; ++k)
        before = before || (packets[k].video && (k < holder ? packets[k].end : start) > packets[k].payload);
    if (!before)
        return pos;
    const PesSpan& p = packets[holder];
    edits->push_back({pos + std::int64_t(start), std::vector<std::uint8_t>(p.end - start, 0)});
    return pos + std::int64_t(p.end);
}

bool SF_PsPackHolds(const std::uint8_t* data, std::size_t size_bytes, std::size_t offset)
{
    // The packets before `offset` must be whole in `data`; the one at it needs its start code only.
    std::vector<PesSpan> packets;
    if (!data || offset + 4 > size_bytes || !packetsOfPack(data, offset, &packets))
        return false;
    const std::size_t next = packets.empty() ? packHeaderLength(data, offset) : packets.back().end;
    return next == offset && isStartCode(data, size_bytes, offset) && data[offset + 3] > 0xbb;
}

void SF_ApplyEdits(const std::vector<SF_ByteEdit>& edits, std::int64_t pos, std::uint8_t* data, std::size_t size_bytes)
{
    if (!data)
        return;
    const std::int64_t end = pos + std::int64_t(size_bytes);
    for (const SF_ByteEdit& e : edits) {
        const std::int64_t from = std::max(pos, e.pos);
        const std::int64_t to = std::min(end, e.pos + std::int64_t(e.bytes.size()));
        if (from < to)
            std::memcpy(data + (from - pos), e.bytes.data() + (from - e.pos), std::size_t(to - from));
    }
}

void SF_SerialiseHeader(const SF_StreamHeader* h, std::uint8_t out[SF_HEADER_SIZE])
{
    std::memset(out, 0, SF_HEADER_SIZE);
    std::memcpy(out, kMagic, 4);
    put16(out + 4, h->version);
    put16(out + 6, h->header_size);
    out[8] = h->container;
    out[9] = h->video_codec;
    out[10] = h->audio_codec;
    out[11] = h->flags;
    put16(out + 12, h->width);
    put16(out + 14, h->height);
    put32(out + 16, h->frame_rate_milli);
    put32(out + 20, h->reserved);
    put64(out + 24, std::uint64_t(h->start_time));
    put64(out + 32, std::uint64_t(h->pts_origin));
}

bool SF_ParseHeader(const std::uint8_t* data, std::size_t size_bytes, SF_StreamHeader* out)
{
    if (!data || size_bytes < SF_HEADER_SIZE || std::memcmp(data, kMagic, 4) != 0)
        return false;
    SF_StreamHeader h;
    h.version = get16(data + 4);
    h.header_size = get16(data + 6);
    h.container = data[8];
    h.video_codec = data[9];
    h.audio_codec = data[10];
    h.flags = data[11];
    h.width = get16(data + 12);
    h.height = get16(data + 14);
    h.frame_rate_milli = get32(data + 16);
    h.reserved = get32(data + 20);
    h.start_time = std::int64_t(get64(data + 24));
    h.pts_origin = std::int64_t(get64(data + 32));
    if (h.version != SF_HEADER_VERSION || h.header_size != SF_HEADER_SIZE)
        return false;
    if (h.container != SF_CONTAINER_MPEGTS && h.container != SF_CONTAINER_MPEGPS)
        return false;
    if (out)
        *out = h;
    return true;
}

std::int64_t SF_FrameTime(const SF_StreamHeader* header, std::int64_t pts)
{
    // Unsigned difference: no overflow on hostile values; floor division for PTS before origin.
    const std::int64_t diff = std::int64_t(std::uint64_t(pts) - std::uint64_t(header->pts_origin));
    std::int64_t secs = diff / SF_PTS_CLOCK;
    if (diff % SF_PTS_CLOCK < 0)
        --secs;
    return std::int64_t(std::uint64_t(header->start_time) + std::uint64_t(secs));  // wraps, never traps
}

std::uint32_t SF_PackFields(int year, int month, int day, int hour, int minute, int second)
{
    if (!fieldsValid(year, month, day, hour, minute, second))
        return SF_NO_TIME;
    return (std::uint32_t(year - 2000) << 26) | (std::uint32_t(month) << 22) | (std::uint32_t(day) << 17) |
           (std::uint32_t(hour) << 12) | (std::uint32_t(minute) << 6) | std::uint32_t(second);
}

std::uint32_t SF_PackTime(std::int64_t t)
{
    if (t < 0)
        return SF_NO_TIME;
    const time_t tt = time_t(t);
    struct tm tmv {};
    if (!localtime_r(&tt, &tmv))
        return SF_NO_TIME;
    return SF_PackFields(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
}

std::int64_t SF_UnpackTime(std::uint32_t packed)
{
    if (packed == SF_NO_TIME)
        return -1;
    const int year = int(packed >> 26) + 2000;
    const int month = int((packed >> 22) & 0xF);
    const int day = int((packed >> 17) & 0x1F);
    const int hour = int((packed >> 12) & 0x1F);
    const int minute = int((packed >> 6) & 0x3F);
    const int second = int(packed & 0x3F);
    if (!fieldsValid(year, month, day, hour, minute, second))
        return -1;
    struct tm tmv {};
    tmv.tm_year = year - 1900;
    tmv.tm_mon = month - 1;
    tmv.tm_mday = day;
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    tmv.tm_sec = second;
    tmv.tm_isdst = -1;
    const time_t t = mktime(&tmv);
    // A day the month does not have (Feb 30) is rejected rather than rolled into the next month.
    if (t == time_t(-1) || tmv.tm_mday != day || tmv.tm_mon != month - 1)
        return -1;
    return std::int64_t(t);
}

int SF_SniffContainer(const std::uint8_t* data, std::size_t size_bytes)
{
    constexpr std::size_t kTs = 188;
    if (!data || size_bytes < 4)
        return 0;
    if (data[0] == 0x47) {
        bool sync = true;
        for (std::size_t p = kTs; p < size_bytes && p <= 3 * kTs; p += kTs)
            sync = sync && data[p] == 0x47;
        if (sync)
            return SF_CONTAINER_MPEGTS;
    }
    if (data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xba)
        return SF_CONTAINER_MPEGPS;
    return 0;
}

int SF_StreamOffset(const std::uint8_t* data, std::size_t size_bytes, int* container)
{
    int found = 0;
    int offset = -1;
    if (data && size_bytes >= SF_HEADER_SIZE && SF_ParseHeader(data, size_bytes, nullptr)) {
        offset = int(SF_HEADER_SIZE);
        found = SF_SniffContainer(data + SF_HEADER_SIZE, size_bytes - SF_HEADER_SIZE);
    } else if ((found = SF_SniffContainer(data, size_bytes)) != 0) {
        offset = 0;
    } else if (data && size_bytes > SF_HEADER_SIZE &&
               (found = SF_SniffContainer(data + SF_HEADER_SIZE, size_bytes - SF_HEADER_SIZE)) != 0) {
        offset = int(SF_HEADER_SIZE);
    }
    if (container)
        *container = found;
    return found ? offset : -1;
}

std::int64_t SF_PtsDistance(std::int64_t a, std::int64_t b)
{
    // In unsigned arithmetic: any values may come from a stream; 2^64 is a multiple of 2^33.
    const std::uint64_t d = (std::uint64_t(b) - std::uint64_t(a)) & std::uint64_t(SF_PTS_WRAP - 1);
    return d >= std::uint64_t(SF_PTS_WRAP / 2) ? std::int64_t(d) - SF_PTS_WRAP : std::int64_t(d);
}
