#include "platform/streamfmt/streamfmt.h"

#include "platform/rtk/WallClock.h"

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

// One PES packet of a program stream, by offsets into the bytes looked at.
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

// A PES packet (or the program stream map, padding, private data) starts at `at`.
bool isPesStart(const std::uint8_t* d, std::size_t size, std::size_t at)
{
    return isStartCode(d, size, at) && d[at + 3] >= 0xbc;
}

// The length of the pack header at the start of `d`; 0 when there is none.
std::size_t packHeaderLength(const std::uint8_t* d, std::size_t size)
{
    if (!isStartCode(d, size, 0) || d[3] != 0xba || size < 12)
        return 0;
    if ((d[4] & 0xc0) == 0x40)
        return size < 14 ? 0 : 14 + (d[13] & 7);  // MPEG-2, with its stuffing
    return (d[4] & 0xf0) == 0x20 ? 12 : 0;        // MPEG-1
}

// The packets from the start of `d` on, which is a pack header or a PES: up to the next pack
// (`across_packs` false) or over the packs and system headers that follow, until the end code,
// bytes that are no start code, or the end of what `d` holds whole. `first_unit` (may be null)
// receives how many of them the first unit holds: the packets of the pack that `d` starts with, or
// the one PES it starts with. False when `d` starts with neither.
bool packetsFrom(const std::uint8_t* d, std::size_t size, bool across_packs, std::vector<PesSpan>* out,
                 std::size_t* first_unit)
{
    std::size_t at = packHeaderLength(d, size);
    const bool pack = at != 0;
    if (!pack && !isPesStart(d, size, 0))
        return false;
    std::size_t unit = pack ? SIZE_MAX : 1;
    while (isStartCode(d, size, at) && at + 6 <= size) {
        const std::uint8_t id = d[at + 3];
        if (id == 0xba) {
            const std::size_t length = across_packs ? packHeaderLength(d + at, size - at) : 0;
            if (length == 0)
                break;
            unit = std::min(unit, out->size());
            at += length;
            continue;
        }
        if (id < 0xbb)  // the end code, or no packet at all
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
    if (first_unit)
        *first_unit = std::min(unit, out->size());
    return true;
}

bool isKeySlice(int type, bool hevc)
{
    return hevc ? type >= 16 && type <= 21 : type == 5;
}

// Parameter sets, delimiters and SEI: what goes before a picture's first slice in its access unit.
bool isPrefix(int type, bool hevc)
{
    return hevc ? (type >= 32 && type <= 35) || type == 39 : type >= 6 && type <= 9;
}

// Where a keyframe's access unit lies in the bytes looked at (offsets into them).
struct AccessUnit {
    std::size_t start = 0;   // its first byte: the zero byte of a four-byte start code, if any
    std::size_t holder = 0;  // the packet that holds `start` (an index)
    std::size_t code = 0;    // the 00 00 01 of its first start code
    std::size_t slice = 0;   // the 00 00 01 of its first picture slice
};

// Where the keyframe's access unit begins in the video data of `packets`: the start code of its
// first picture slice (IDR or IRAP), taken back over the parameter sets, delimiter and SEI right
// before it, with the zero byte of a four-byte start code. The video payloads are read as one
// elementary stream, so a start code or an access unit may span packets and packs. False when none
// is found, or when it does not begin in the first `first_unit` packets (the pack or PES the cut
// is at): a keyframe further on is not the one the cut was asked at.
bool keyframeStart(const std::uint8_t* d, const std::vector<PesSpan>& packets, std::size_t first_unit, int codec,
                   AccessUnit* au)
{
    const bool hevc = codec == SF_VIDEO_HEVC;
    if (codec != 0 && codec != SF_VIDEO_H264 && !hevc)
        return false;
    struct Span {
        std::size_t es;      // where its payload starts in the elementary stream
        std::size_t packet;  // index into `packets`
    };
    struct Nal {
        std::size_t at;
        int type;
    };
    std::vector<Span> spans;
    std::vector<std::uint8_t> es;
    std::vector<Nal> nals;
    std::size_t unit_bytes = first_unit == 0 ? 0 : SIZE_MAX;  // of the first unit, once it is read
    std::size_t i = 0;                  // where the search for start codes goes on
    for (std::size_t k = 0; k < packets.size(); ++k) {
        const PesSpan& p = packets[k];
        if (p.video && p.end > p.payload) {
            spans.push_back({es.size(), k});
            es.insert(es.end(), d + p.payload, d + p.end);
        }
        for (; i + 3 < es.size(); ++i) {
            if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
                continue;
            const int type = hevc ? (es[i + 3] >> 1) & 0x3f : es[i + 3] & 0x1f;
            if (!isKeySlice(type, hevc)) {
                // Past the first unit only the keyframe's own parameter sets may come before it.
                if (i >= unit_bytes && !isPrefix(type, hevc))
                    return false;
                nals.push_back({i, type});
                i += 2;
                continue;
            }
            std::size_t at = i;
            while (!nals.empty() && isPrefix(nals.back().type, hevc)) {
                at = nals.back().at;
                nals.pop_back();
            }
            const std::size_t code = at;
            if (at > 0 && es[at - 1] == 0)
                --at;
            if (at >= unit_bytes)
                return false;
            // The offset in `d` of an offset in the elementary stream, and the packet that holds it.
            auto place = [&](std::size_t es_at, std::size_t* packet) {
                std::size_t s = spans.size() - 1;
                while (spans[s].es > es_at)
                    --s;
                *packet = spans[s].packet;
                return packets[*packet].payload + (es_at - spans[s].es);
            };
            std::size_t other = 0;
            au->start = place(at, &au->holder);
            au->code = place(code, &other);
            au->slice = place(i, &other);
            return true;
        }
        if (k + 1 == first_unit)
            unit_bytes = es.size();
    }
    return false;
}

// Whether a NAL unit starts in [from, to) of `d`: a picture begins there, or a part of one.
bool holdsStartCode(const std::uint8_t* d, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i + 3 <= to; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
            return true;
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

// The edits of a cut that starts at `d` (a pack header or a PES at file offset `pos`); false when
// `d` starts with neither.
bool cutStartEdits(const std::uint8_t* d, std::size_t size, std::int64_t pos, int codec,
                   std::vector<SF_ByteEdit>* edits)
{
    std::vector<PesSpan> packets;
    std::size_t first_unit = 0;
    if (!packetsFrom(d, size, true, &packets, &first_unit))
        return false;
    AccessUnit au;
    if (!keyframeStart(d, packets, first_unit, codec, &au))
        return true;
    for (std::size_t k = 0; k <= au.holder; ++k) {
        const PesSpan& p = packets[k];
        const std::size_t clear_end = k == au.holder ? au.start : p.end;
        if (!p.video || clear_end <= p.payload)
            continue;
        // A PES's timestamps are those of the first picture that begins in it: the keyframe's
        // when only the end of an earlier picture comes before it there.
        if (k < au.holder || holdsStartCode(d, p.payload, clear_end))
            dropStamps(d, p, pos, edits);
        edits->push_back({pos + std::int64_t(p.payload), std::vector<std::uint8_t>(clear_end - p.payload, 0)});
    }
    return true;
}

// The 33-bit timestamp whose five bytes start at `at`.
std::int64_t stampAt(const std::uint8_t* d, std::size_t at)
{
    return (std::int64_t((d[at] >> 1) & 7) << 30) | (std::int64_t(d[at + 1]) << 22) |
           (std::int64_t(d[at + 2] >> 1) << 15) | (std::int64_t(d[at + 3]) << 7) | (d[at + 4] >> 1);
}

// The timestamp of the PES whose start code is at `at` and whose header lies before `end` (MPEG-2,
// or MPEG-1 as program streams may carry it): its DTS when `decoding` and it carries one, else its
// PTS; -1 when it carries none.
std::int64_t pesStamp(const std::uint8_t* d, std::size_t at, std::size_t end, bool decoding)
{
    std::size_t h = at + 6;
    if (h + 3 <= end && (d[h] & 0xc0) == 0x80) {
        const int flags = d[h + 1] >> 6;
        const std::size_t stamp = h + 3 + (decoding && flags == 3 ? 5 : 0);
        return flags >= 2 && stamp + 5 <= std::min(end, h + 3 + d[h + 2]) ? stampAt(d, stamp) : -1;
    }
    while (h < end && d[h] == 0xff)
        ++h;
    if (h + 2 <= end && (d[h] & 0xc0) == 0x40)
        h += 2;
    if (h + 5 > end || ((d[h] & 0xf0) != 0x20 && (d[h] & 0xf0) != 0x30))
        return -1;
    const std::size_t stamp = h + (decoding && (d[h] & 0xf0) == 0x30 ? 5 : 0);
    return stamp + 5 <= end ? stampAt(d, stamp) : -1;
}

// Where a video PES begins in the MPEG-TS packet at `p` (188 bytes there): at the payload start of
// a packet that says so (PSI sections begin with a pointer field, never with a start code). npos
// when no video PES begins in it.
constexpr std::size_t kNoPes = std::size_t(-1);
std::size_t tsVideoPesStart(const std::uint8_t* d, std::size_t p)
{
    constexpr std::size_t kTs = 188;
    const int control = (d[p + 3] >> 4) & 3;
    if (!(d[p + 1] & 0x40) || !(control & 1))
        return kNoPes;
    const std::size_t at = p + 4 + ((control & 2) ? 1 + std::size_t(d[p + 4]) : 0);
    if (!isStartCode(d, p + kTs, at) || (d[at + 3] & 0xf0) != 0xe0)
        return kNoPes;
    return at;
}

// The first PTS of a video PES in MPEG-TS.
std::int64_t firstTsVideoPts(const std::uint8_t* d, std::size_t size)
{
    constexpr std::size_t kTs = 188;
    for (std::size_t p = 0; p + kTs <= size && d[p] == 0x47; p += kTs) {
        const std::size_t at = tsVideoPesStart(d, p);
        if (at == kNoPes)
            continue;
        const std::int64_t pts = pesStamp(d, at, p + kTs, false);
        if (pts >= 0)
            return pts;
    }
    return -1;
}

// The first timestamp (DTS, else PTS) of the video PES in `packets`, -1 when none carries one.
std::int64_t firstStamp(const std::uint8_t* d, const std::vector<PesSpan>& packets)
{
    for (const PesSpan& p : packets) {
        const std::int64_t stamp = p.video ? pesStamp(d, p.at, p.payload, true) : -1;
        if (stamp >= 0)
            return stamp;
    }
    return -1;
}

// A pack header of `length` bytes (12 for MPEG-1, 14 for MPEG-2) with clock `scr` and the
// highest mux rate, which no reader waits for.
std::vector<std::uint8_t> makePackHeader(std::size_t length, std::int64_t scr)
{
    std::vector<std::uint8_t> out{0, 0, 1, 0xba};
    std::uint64_t bits = 0;
    int count = 0;
    auto put = [&](int n, std::uint64_t v) {
        for (int i = n - 1; i >= 0; --i) {
            bits = (bits << 1) | ((v >> i) & 1);
            if (++count == 8) {
                out.push_back(std::uint8_t(bits));
                bits = 0;
                count = 0;
            }
        }
    };
    const std::uint64_t clock = std::uint64_t(scr) & ((std::uint64_t(1) << 33) - 1);
    const std::uint64_t mux_rate = (1u << 22) - 1;
    put(length == 14 ? 2 : 4, length == 14 ? 1 : 2);
    put(3, clock >> 30);
    put(1, 1);
    put(15, (clock >> 15) & 0x7fff);
    put(1, 1);
    put(15, clock & 0x7fff);
    put(1, 1);
    if (length == 14)
        put(9, 0);  // the clock's extension
    put(1, 1);
    put(22, mux_rate);
    put(1, 1);
    if (length == 14) {
        put(1, 1);
        put(5, 0x1f);
        put(3, 0);  // no stuffing
    }
    return out;
}

// The longest packet: a start code, a stream id, a 16-bit length and that many bytes.
constexpr std::size_t kMaxPacketBytes = 6 + 65535;

// The packet or pack header that ends right at `off` in `d`, looked for behind it from `low` on:
// its offset, SIZE_MAX when none does.
std::size_t unitEndingAt(const std::uint8_t* d, std::size_t low, std::size_t off)
{
    const std::size_t from = off - low > kMaxPacketBytes ? off - kMaxPacketBytes : low;
    for (std::size_t q = off; q-- > from;) {
        if (q + 6 > off || !isStartCode(d, off, q))
            continue;
        const std::uint8_t id = d[q + 3];
        if (id == 0xba ? q + packHeaderLength(d + q, off - q) == off
                       : id >= 0xbb && q + 6 + ((std::size_t(d[q + 4]) << 8) | d[q + 5]) == off)
            return q;
    }
    return SIZE_MAX;
}

// The video PES whose data comes last before `off` in `d`, behind the pack headers and other
// packets after it (a few: a pack header, a system header, sound): its offset, SIZE_MAX when `d`
// does not hold it and what follows it whole.
std::size_t videoPesBefore(const std::uint8_t* d, std::size_t off)
{
    for (int step = 0; step < 4; ++step) {
        const std::size_t q = unitEndingAt(d, 0, off);
        if (q == SIZE_MAX || (d[q + 3] & 0xf0) == 0xe0)
            return q;
        off = q;
    }
    return SIZE_MAX;
}

// The bytes at the start of a picture that a demuxer's parser reads before it knows that the
// picture begins there: the start code, the unit's type and, for a slice, the byte after it.
constexpr std::size_t kPictureTellBytes = 5;

// A demuxer's parser gives a picture whose first slice begins in the last few bytes of a PES (or
// after it, behind parameter sets that begin there) to the PES after it: its position and its
// timestamps. A keyframe found at the pack or PES at `off` may so begin in the video PES before.
// That PES's offset when the keyframe's access unit begins in it (its first start code, not only
// the zero byte before one) and its first slice is not there whole enough to be told, with `start`
// the offset of the access unit's first byte; SIZE_MAX when it begins at or after `off`. `*whole`
// (may be null) is false when `d` does not hold the packets from a video PES to `off` whole.
std::size_t keyframeBeginsBefore(const std::uint8_t* d, std::size_t size, std::size_t off, int codec,
                                 std::size_t* start, bool* whole = nullptr)
{
    const std::size_t a = videoPesBefore(d, off);
    if (whole)
        *whole = a != SIZE_MAX;
    std::vector<PesSpan> packets;
    if (a == SIZE_MAX || !packetsFrom(d + a, size - a, true, &packets, nullptr) || packets.empty() || !packets[0].video)
        return SIZE_MAX;
    const std::size_t end = packets[0].end;
    AccessUnit au;
    if (!keyframeStart(d + a, packets, 1, codec, &au) || au.holder != 0 || au.code >= end ||
        au.slice + kPictureTellBytes <= end)
        return SIZE_MAX;
    *start = a + au.start;
    return a;
}

// The cut that starts with the pack header or PES at `off` of `data` (see SF_PsCutBegin).
std::int64_t cutBeginAt(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos, std::size_t off,
                        int video_codec, std::vector<SF_ByteEdit>* edits)
{
    const std::int64_t pos = data_pos + std::int64_t(off);
    const std::uint8_t* at = data + off;
    const std::size_t size = size_bytes - off;
    if (packHeaderLength(at, size) != 0)
        return cutStartEdits(at, size, pos, video_codec, edits) ? pos : -1;
    if (!isPesStart(at, size, 0))
        return -1;
    // A PES without a pack header before it: the packet right before it becomes a pack header and
    // padding, so that the cut starts with a pack.
    const std::size_t before = unitEndingAt(data, 0, off);
    if (before != SIZE_MAX && data[before + 3] == 0xba) {
        // A pack after all: the cut starts with it.
        const std::int64_t from = data_pos + std::int64_t(before);
        return cutStartEdits(data + before, size_bytes - before, from, video_codec, edits) ? from : -1;
    }
    std::vector<PesSpan> packets;
    packetsFrom(at, size, true, &packets, nullptr);
    const bool mpeg2 = size > 6 && (at[6] & 0xc0) == 0x80;
    const std::size_t pack = mpeg2 ? 14 : 12;
    const std::size_t room = before == SIZE_MAX ? 0 : off - before;
    if (room < pack + 6) {
        cutStartEdits(at, size, pos, video_codec, edits);
        return pos;
    }
    const std::int64_t stamp = firstStamp(at, packets);
    std::vector<std::uint8_t> bytes = makePackHeader(pack, stamp < 0 ? 0 : std::max<std::int64_t>(0, stamp - 45000));
    const std::size_t padding = room - pack - 6;
    bytes.insert(bytes.end(), {0, 0, 1, 0xbe, std::uint8_t(padding >> 8), std::uint8_t(padding)});
    bytes.resize(room, 0xff);
    edits->push_back({data_pos + std::int64_t(before), std::move(bytes)});
    cutStartEdits(at, size, pos, video_codec, edits);
    return data_pos + std::int64_t(before);
}

}  // namespace

bool SF_PsCutStart(const std::uint8_t* data, std::size_t size_bytes, std::int64_t pos, int video_codec,
                   std::vector<SF_ByteEdit>* edits)
{
    return data && edits && cutStartEdits(data, size_bytes, pos, video_codec, edits);
}

std::int64_t SF_PsCutBegin(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos, std::int64_t pos,
                           int video_codec, std::vector<SF_ByteEdit>* edits)
{
    if (!data || !edits || pos < data_pos || pos - data_pos > std::int64_t(size_bytes))
        return -1;
    const std::size_t off = std::size_t(pos - data_pos);
    if (packHeaderLength(data + off, size_bytes - off) == 0 && !isPesStart(data + off, size_bytes - off, 0))
        return -1;
    // A keyframe that begins at the end of the PES before starts the cut with that PES.
    std::size_t start = 0;
    const std::size_t earlier = keyframeBeginsBefore(data, size_bytes, off, video_codec, &start);
    return cutBeginAt(data, size_bytes, data_pos, earlier == SIZE_MAX ? off : earlier, video_codec, edits);
}

std::int64_t SF_PsCutEnd(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos, std::int64_t pos,
                         int video_codec, std::vector<SF_ByteEdit>* edits)
{
    if (!data || !edits || pos < data_pos || pos - data_pos > std::int64_t(size_bytes))
        return -1;
    const std::size_t off = std::size_t(pos - data_pos);
    const std::uint8_t* at = data + off;
    std::vector<PesSpan> packets;
    std::size_t first_unit = 0;
    if (!packetsFrom(at, size_bytes - off, true, &packets, &first_unit))
        return -1;
    // A keyframe that begins at the end of the PES before: the cut ends here, its first bytes cleared.
    std::size_t start = 0;
    const std::size_t earlier = keyframeBeginsBefore(data, size_bytes, off, video_codec, &start);
    if (earlier != SIZE_MAX) {
        const std::size_t end = earlier + 6 + ((std::size_t(data[earlier + 4]) << 8) | data[earlier + 5]);
        edits->push_back({data_pos + std::int64_t(start), std::vector<std::uint8_t>(end - start, 0)});
        return pos;
    }
    AccessUnit au;
    if (!keyframeStart(at, packets, first_unit, video_codec, &au))
        return pos;
    bool before = false;  // video data before the keyframe's
    for (std::size_t k = 0; k <= au.holder; ++k)
        before = before || (packets[k].video && (k < au.holder ? packets[k].end : au.start) > packets[k].payload);
    if (!before)
        return pos;
    const PesSpan& p = packets[au.holder];
    edits->push_back({pos + std::int64_t(au.start), std::vector<std::uint8_t>(p.end - au.start, 0)});
    return pos + std::int64_t(p.end);
}

std::int64_t SF_PsKeyframeBegin(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos,
                                std::int64_t pos, int video_codec)
{
    if (!data || pos < data_pos || pos - data_pos > std::int64_t(size_bytes))
        return -1;
    const std::size_t off = std::size_t(pos - data_pos);
    if (packHeaderLength(data + off, size_bytes - off) == 0 && !isPesStart(data + off, size_bytes - off, 0))
        return -1;
    std::size_t start = 0;
    bool whole = false;
    const std::size_t earlier = keyframeBeginsBefore(data, size_bytes, off, video_codec, &start, &whole);
    if (earlier != SIZE_MAX)
        return data_pos + std::int64_t(earlier);
    return whole || off == 0 ? pos : -1;
}

bool SF_PsPackHolds(const std::uint8_t* data, std::size_t size_bytes, std::size_t offset)
{
    // The packets before `offset` must be whole in `data`; the one at it needs its start code only.
    std::vector<PesSpan> packets;
    if (!data || offset + 4 > size_bytes || packHeaderLength(data, offset) == 0 ||
        !packetsFrom(data, offset, false, &packets, nullptr))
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
    if (!(h.flags & SF_FLAG_WALL_CLOCK)) {
        // Written with the moment: read on this machine's clock (a moment it cannot break stays as
        // it is, and is refused where times are checked).
        const std::int64_t wall = rtk::MomentToWall(h.start_time);
        if (wall != -1)
            h.start_time = wall;
        h.flags |= SF_FLAG_WALL_CLOCK;
    }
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
    rtk::LocalFields f;
    if (!rtk::TimeToWall(t, &f))
        return SF_NO_TIME;
    return SF_PackFields(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::int64_t SF_UnpackTime(std::uint32_t packed)
{
    if (packed == SF_NO_TIME)
        return -1;
    const rtk::LocalFields f{int(packed >> 26) + 2000,   int((packed >> 22) & 0xF), int((packed >> 17) & 0x1F),
                             int((packed >> 12) & 0x1F), int((packed >> 6) & 0x3F), int(packed & 0x3F)};
    if (!fieldsValid(f.year, f.month, f.day, f.hour, f.minute, f.second))
        return -1;
    const std::int64_t t = rtk::WallToTime(f);
    // A day the month does not have (Feb 30) is rejected rather than rolled into the next month.
    rtk::LocalFields back;
    if (t == -1 || !rtk::TimeToWall(t, &back) || back.day != f.day || back.month != f.month)
        return -1;
    return t;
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

bool SF_FirstVideoPts(const std::uint8_t* data, std::size_t size_bytes, std::int64_t* pts)
{
    std::int64_t found = -1;
    switch (SF_SniffContainer(data, size_bytes)) {
    case SF_CONTAINER_MPEGTS:
        found = firstTsVideoPts(data, size_bytes);
        break;
    case SF_CONTAINER_MPEGPS: {
        std::vector<PesSpan> packets;
        if (!packetsFrom(data, size_bytes, true, &packets, nullptr))
            break;
        for (const PesSpan& p : packets) {
            if (p.video && (found = pesStamp(data, p.at, p.payload, false)) >= 0)
                break;
        }
        break;
    }
    default:
        break;
    }
    if (found < 0)
        return false;
    if (pts)
        *pts = found;
    return true;
}

namespace {

// The latest of the stamps, in a stream's order: a B-frame decoded after a picture may be shown
// before it, so the last picture shown is the one furthest on from the last decoded (modulo 2^33).
struct LatestPts {
    std::vector<std::int64_t> stamps;
    bool Get(std::int64_t* pts) const
    {
        if (stamps.empty())
            return false;
        const std::int64_t last = stamps.back();
        std::int64_t ahead = 0;
        for (const std::int64_t s : stamps)
            ahead = std::max(ahead, SF_PtsDistance(last, s));
        *pts = (last + ahead) & (SF_PTS_WRAP - 1);
        return true;
    }
};

// MPEG-TS from any byte: the first offset from which packets follow each other to the end.
bool lastTsVideoPts(const std::uint8_t* d, std::size_t size, std::int64_t* pts)
{
    constexpr std::size_t kTs = 188;
    for (std::size_t first = 0; first < kTs && first + kTs <= size; ++first) {
        std::size_t p = first;
        while (p + kTs <= size && d[p] == 0x47)
            p += kTs;
        if (p + kTs <= size || p == first)
            continue;  // the packets do not run to the end from here
        LatestPts latest;
        for (p = first; p + kTs <= size; p += kTs) {
            const std::size_t at = tsVideoPesStart(d, p);
            if (at == kNoPes)
                continue;
            const std::int64_t stamp = pesStamp(d, at, p + kTs, false);
            if (stamp >= 0)
                latest.stamps.push_back(stamp);
        }
        return latest.Get(pts);
    }
    return false;
}

// A program stream from any byte: the first pack header or PES from which packs and packets
// follow each other up to the end (or to a packet the bytes cut, or the end code). Bytes of a
// picture hold no such start code (its codes name units below 0xBC), sound may: a start that does
// not lead to the end is passed over, a bounded number of times.
bool lastPsVideoPts(const std::uint8_t* d, std::size_t size, std::int64_t* pts)
{
    constexpr int kMaxTries = 64;
    int tries = 0;
    for (std::size_t at = 0; at + 4 <= size && tries < kMaxTries; ++at) {
        if (!isStartCode(d, size, at) || (d[at + 3] != 0xba && d[at + 3] < 0xbc))
            continue;
        ++tries;
        std::vector<PesSpan> packets;
        if (!packetsFrom(d + at, size - at, true, &packets, nullptr) || packets.empty())
            continue;
        // Where the walk stopped: after the last packet and the pack headers that follow it.
        std::size_t stop = at + packets.back().end;
        while (const std::size_t pack = packHeaderLength(d + stop, size - stop))
            stop += pack;
        if (size - stop >= 4 && !isStartCode(d, size, stop))
            continue;  // stopped on bytes that are no start code: not a start of packets
        LatestPts latest;
        for (const PesSpan& p : packets) {
            const std::int64_t stamp = p.video ? pesStamp(d + at, p.at, p.payload, false) : -1;
            if (stamp >= 0)
                latest.stamps.push_back(stamp);
        }
        return latest.Get(pts);
    }
    return false;
}

}  // namespace

bool SF_LastVideoPts(const std::uint8_t* data, std::size_t size_bytes, int container, std::int64_t* pts)
{
    std::int64_t found = -1;
    if (!data)
        return false;
    if (container == SF_CONTAINER_MPEGTS && !lastTsVideoPts(data, size_bytes, &found))
        return false;
    if (container == SF_CONTAINER_MPEGPS && !lastPsVideoPts(data, size_bytes, &found))
        return false;
    if (found < 0)
        return false;
    if (pts)
        *pts = found;
    return true;
}

std::int64_t SF_NamedMomentStart(std::int64_t moment, std::int64_t named_start)
{
    constexpr std::int64_t kQuarter_s = 15 * 60;
    constexpr std::int64_t kFurthestZone_s = 15 * 3600;
    // In unsigned arithmetic: both come from files.
    const std::int64_t offset = std::int64_t(std::uint64_t(named_start) - std::uint64_t(moment));
    if (named_start < 0 || moment < 0 || offset > kFurthestZone_s || offset < -kFurthestZone_s)
        return rtk::MomentToWall(moment);
    const std::int64_t quarters = (offset + (offset < 0 ? -kQuarter_s : kQuarter_s) / 2) / kQuarter_s;
    return moment + quarters * kQuarter_s;
}

bool SF_ParseNamedHeader(const std::uint8_t* data, std::size_t size_bytes, std::int64_t named_start,
                         SF_StreamHeader* out)
{
    SF_StreamHeader header;
    if (!SF_ParseHeader(data, size_bytes, &header))
        return false;
    if (!(data[11] & SF_FLAG_WALL_CLOCK) && named_start >= 0) {
        const std::int64_t start = SF_NamedMomentStart(std::int64_t(get64(data + 24)), named_start);
        if (start >= 0)
            header.start_time = start;
    }
    if (out)
        *out = header;
    return true;
}

std::int64_t SF_RecordedEnd(SF_ReadFn read, void* user, std::int64_t file_bytes, std::int64_t named_start)
{
    if (!read || file_bytes <= 0)
        return -1;
    // Reads `n` bytes at `offset` whole, into `out` (resized); false otherwise.
    auto readAt = [&](std::int64_t offset, std::size_t n, std::vector<std::uint8_t>* out) {
        out->resize(n);
        return read(user, offset, out->data(), n) == std::int64_t(n);
    };
    // The head: our header, or the first picture's PTS (the search goes on over more of the file
    // only when the first bytes hold none).
    std::vector<std::uint8_t> head;
    SF_StreamHeader header;
    bool ours = false;
    int container = 0;
    int stream_offset = -1;
    std::int64_t first_pts = -1;
    for (const std::size_t limit : {SF_SPAN_PROBE_BYTES, SF_SPAN_SEARCH_BYTES}) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(limit), file_bytes));
        if (n <= head.size() && !head.empty())
            break;
        if (!readAt(0, n, &head))
            return -1;
        stream_offset = SF_StreamOffset(head.data(), n, &container);
        if (stream_offset < 0)
            return -1;
        if (SF_ParseNamedHeader(head.data(), n, named_start, &header)) {
            ours = true;
            break;
        }
        if (SF_FirstVideoPts(head.data() + stream_offset, n - std::size_t(stream_offset), &first_pts))
            break;
    }
    if (!ours && (first_pts < 0 || named_start < 0))
        return -1;
    // The tail: the last picture (a large last picture may need more than the first bytes).
    std::vector<std::uint8_t> tail;
    const std::int64_t stream_start = stream_offset;
    std::int64_t last_pts = -1;
    for (const std::size_t limit : {SF_SPAN_PROBE_BYTES, SF_SPAN_SEARCH_BYTES}) {
        const std::int64_t from = std::max(stream_start, file_bytes - std::int64_t(limit));
        if (from >= file_bytes || (!tail.empty() && std::size_t(file_bytes - from) <= tail.size()))
            break;
        if (!readAt(from, std::size_t(file_bytes - from), &tail))
            return -1;
        if (SF_LastVideoPts(tail.data(), tail.size(), container, &last_pts))
            break;
    }
    if (last_pts < 0)
        return -1;
    // From the first picture (or our header's origin) on, modulo 2^33 as the player counts a
    // stream's clock: at most some 13 hours, and never an overflow on hostile values.
    const std::int64_t start = ours ? header.start_time : named_start;
    const std::int64_t ticks = ours ? SF_PtsDistance(header.pts_origin, last_pts) : SF_PtsDistance(first_pts, last_pts);
    constexpr std::int64_t kLastStart = std::int64_t(1) << 40;  // far past any year a clock shows
    if (start < 0 || start > kLastStart || ticks < 0)
        return -1;
    return start + ticks / SF_PTS_CLOCK + 1;
}

std::int64_t SF_PtsDistance(std::int64_t a, std::int64_t b)
{
    // In unsigned arithmetic: any values may come from a stream; 2^64 is a multiple of 2^33.
    const std::uint64_t d = (std::uint64_t(b) - std::uint64_t(a)) & std::uint64_t(SF_PTS_WRAP - 1);
    return d >= std::uint64_t(SF_PTS_WRAP / 2) ? std::int64_t(d) - SF_PTS_WRAP : std::int64_t(d);
}
