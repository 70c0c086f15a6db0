// Where the pictures of a program stream begin against the ends of its PES, as a demuxer's parser
// hands them over. The parser gives a picture whose first start code lies in the last bytes of a
// video PES (or straddles its end) to the PES after it: that PES's position and its timestamps,
// which it gives again to the picture that does begin there. Two edges of a cut only show in such a
// stream, and only when the encoder's bytes happen to fall so:
//  - a keyframe that begins in the PES before its pack (a demuxer started at that pack cannot
//    decode it; a cut there loses its first bytes);
//  - among the first timed pictures, a picture carrying the timestamps of the picture after it
//    (a frame measured across it, taking them as its own, comes out too long).
// Tests that must exercise them check with this that their stream still shows them.
//
// The stream is read twice: its packs and PES as the file holds them, and the video packets as
// libavformat's demuxer and parser give them. The packets' bytes laid end to end must be the
// video PES payloads laid end to end; a scan that finds otherwise says so in `error`.
//
// Link varpen_samplegen (or PkgConfig::FFMPEG) and Qt Core.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace PesEdges {

struct Picture {
    std::int64_t start = -1;            // file offset of its first start code (00 00 01)
    std::int64_t startPes = -1;         // file offset of the video PES in which that start code begins
    std::int64_t givenPes = -1;         // file offset of the PES the demuxer gave it to (the packet's position)
    bool packApart = false;             // a pack header lies between those two PES
    bool key = false;                   // holds an IDR slice
    std::int64_t pts = AV_NOPTS_VALUE;  // as the demuxer gave them
    std::int64_t dts = AV_NOPTS_VALUE;

    bool Timed() const { return pts != AV_NOPTS_VALUE; }
    // Given to a PES after the one it begins in.
    bool GivenLater() const { return startPes >= 0 && givenPes > startPes; }
};

struct Scan {
    QString error;                  // empty when the stream was read whole and both reads agree
    std::vector<Picture> pictures;  // in decoding order

    bool Ok() const { return error.isEmpty() && !pictures.empty(); }

    // The keyframes that begin in a PES of an earlier pack than the one the demuxer gives them to.
    std::vector<int> KeyframesBeforeTheirPack() const
    {
        std::vector<int> found;
        for (int i = 0; i < int(pictures.size()); ++i) {
            const Picture& p = pictures[std::size_t(i)];
            if (p.key && p.GivenLater() && p.packApart)
                found.push_back(i);
        }
        return found;
    }

    // The frame a reader measures from the first timed pictures, as a program stream's rate is
    // learnt: the first picture with timestamps is the start, and from the next one on the
    // distance between two decoding times over the pictures between them, the first that divides
    // evenly into 1/240 s to 1 s (90 kHz). With `borrowedAsOwn` a picture that carries the very
    // timestamps of the one after it (given to the PES after the one it begins in) is taken to
    // have them; without, it is taken to have none. 0 when nothing is measured.
    std::int64_t FrameFromFirstTimes(bool borrowedAsOwn) const
    {
        std::int64_t last = AV_NOPTS_VALUE;
        std::int64_t since = 0;
        bool started = false;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const Picture& p = pictures[i];
            if (!started) {
                started = p.Timed();
                continue;
            }
            const bool borrowed =
                i + 1 < pictures.size() && p.Timed() && p.pts == pictures[i + 1].pts && p.dts == pictures[i + 1].dts;
            const std::int64_t dts = p.dts != AV_NOPTS_VALUE ? p.dts : p.pts;
            if (dts != AV_NOPTS_VALUE && (borrowedAsOwn || !borrowed)) {
                const std::int64_t d = last == AV_NOPTS_VALUE ? 0 : dts - last;
                if (since > 0 && d > 0 && d % since == 0 && d / since >= 90000 / 240 && d / since <= 90000)
                    return d / since;
                last = dts;
                since = 0;
            }
            ++since;
        }
        return 0;
    }

    // Whether a picture that carries the next one's timestamps lies among the first timed pictures
    // so that the frame measured across it comes out wrong when they are taken as its own.
    bool BorrowedTimesMismeasureTheFrame() const
    {
        const std::int64_t own = FrameFromFirstTimes(false);
        return own > 0 && FrameFromFirstTimes(true) != own;
    }

    // For failure messages.
    QString Describe() const
    {
        QStringList keys;
        for (int i : KeyframesBeforeTheirPack())
            keys << QStringLiteral("picture %1 at %2").arg(i).arg(pictures[std::size_t(i)].start);
        return QStringLiteral(
                   "%1 pictures; keyframes before their pack: %2; frame from the first times %3 (%4 "
                   "with borrowed times)%5")
            .arg(pictures.size())
            .arg(keys.isEmpty() ? QStringLiteral("none") : keys.join(QStringLiteral(", ")))
            .arg(FrameFromFirstTimes(false))
            .arg(FrameFromFirstTimes(true))
            .arg(error.isEmpty() ? QString() : QStringLiteral("; ") + error);
    }
};

namespace detail {

// The video payload of one PES: where it lies in the file and in the elementary stream.
struct Chunk {
    std::int64_t es = 0;    // offset in the video bytes laid end to end
    std::int64_t file = 0;  // file offset of its first byte
    std::int64_t size = 0;
    std::int64_t pes = 0;  // file offset of its PES
};

inline bool StartCodeAt(const QByteArray& b, qsizetype at)
{
    return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1;
}

// Where the payload of the PES at `at` (whose packet ends at `end`) begins: after an MPEG-2 PES
// header, or an MPEG-1 one (stuffing, buffer size, timestamps); -1 when neither fits.
inline qsizetype PayloadOf(const QByteArray& b, qsizetype at, qsizetype end)
{
    const auto byte = [&](qsizetype i) { return std::uint8_t(b[i]); };
    qsizetype h = at + 6;
    if (h + 3 <= end && (byte(h) & 0xc0) == 0x80)
        return h + 3 + byte(h + 2) <= end ? h + 3 + byte(h + 2) : -1;
    while (h < end && byte(h) == 0xff)
        ++h;
    if (h + 2 <= end && (byte(h) & 0xc0) == 0x40)
        h += 2;
    if (h >= end)
        return -1;
    if ((byte(h) & 0xf0) == 0x20)
        h += 5;
    else if ((byte(h) & 0xf0) == 0x30)
        h += 10;
    else if (byte(h) == 0x0f)
        h += 1;
    else
        return -1;
    return h <= end ? h : -1;
}

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace detail

// Scans the program stream that starts at the first pack header within the first 64 bytes of the
// file at `path` (after a 40-byte header of any kind).
inline Scan ScanFile(const QString& path)
{
    using detail::Chunk;
    Scan scan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        scan.error = QStringLiteral("cannot read %1").arg(path);
        return scan;
    }
    const QByteArray b = file.readAll();
    const qsizetype first = b.left(64 + 4).indexOf(QByteArray("\x00\x00\x01\xba", 4));
    if (first < 0) {
        scan.error = QStringLiteral("no pack header at the start");
        return scan;
    }

    // The file as it holds the stream: packs, and the payload of each video PES.
    std::vector<Chunk> chunks;
    std::map<std::int64_t, int> packOfPes;  // PES offset -> how many pack headers come before it
    QByteArray es;
    int packs = 0;
    for (qsizetype at = first; at < b.size();) {
        if (!detail::StartCodeAt(b, at)) {
            scan.error = QStringLiteral("no start code at %1").arg(at);
            return scan;
        }
        const std::uint8_t id = std::uint8_t(b[at + 3]);
        qsizetype end = 0;
        if (id == 0xba) {
            if (at + 14 > b.size()) {
                scan.error = QStringLiteral("pack header cut short at %1").arg(at);
                return scan;
            }
            end = (std::uint8_t(b[at + 4]) & 0xc0) == 0x40 ? at + 14 + (std::uint8_t(b[at + 13]) & 7) : at + 12;
            ++packs;
        } else if (id == 0xb9) {
            end = at + 4;
        } else if (id >= 0xbb) {
            end = at + 6 + ((qsizetype(std::uint8_t(b[at + 4])) << 8) | std::uint8_t(b[at + 5]));
            if (end > b.size()) {
                scan.error = QStringLiteral("packet cut short at %1").arg(at);
                return scan;
            }
            if ((id & 0xf0) == 0xe0) {
                const qsizetype payload = detail::PayloadOf(b, at, end);
                if (payload < 0) {
                    scan.error = QStringLiteral("video PES header at %1 not understood").arg(at);
                    return scan;
                }
                chunks.push_back({es.size(), payload, end - payload, at});
                packOfPes[at] = packs;
                es.append(b.constData() + payload, end - payload);
            }
        } else {
            scan.error = QStringLiteral("unknown start code %1 at %2").arg(id, 2, 16).arg(at);
            return scan;
        }
        at = end;
    }
    const auto chunkOf = [&](std::int64_t e) {
        auto it =
            std::upper_bound(chunks.begin(), chunks.end(), e, [](std::int64_t v, const Chunk& c) { return v < c.es; });
        return it == chunks.begin() ? chunks.end() : std::prev(it);
    };

    // The pictures as the demuxer gives them.
    AVFormatContext* raw = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "skip_initial_bytes", first, 0);
    const int opened =
        avformat_open_input(&raw, QFile::encodeName(path).constData(), av_find_input_format("mpeg"), &opts);
    av_dict_free(&opts);
    if (opened < 0) {
        scan.error = QStringLiteral("the demuxer cannot open it");
        return scan;
    }
    const std::unique_ptr<AVFormatContext, detail::FormatCloser> ctx(raw);
    const std::unique_ptr<AVPacket, detail::PacketFree> pkt(av_packet_alloc());
    std::int64_t cursor = 0;  // where the next packet's bytes lie in `es`
    while (av_read_frame(ctx.get(), pkt.get()) >= 0) {
        const bool video = ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const QByteArray data(reinterpret_cast<const char*>(pkt->data), pkt->size);
        Picture p;
        p.givenPes = pkt->pos;
        p.pts = pkt->pts;
        p.dts = pkt->dts;
        av_packet_unref(pkt.get());
        if (!video)
            continue;
        if (cursor + data.size() > es.size() ||
            std::memcmp(es.constData() + cursor, data.constData(), std::size_t(data.size())) != 0) {
            scan.error =
                QStringLiteral("picture %1 is not the stream's bytes at %2").arg(scan.pictures.size()).arg(cursor);
            return scan;
        }
        const qsizetype code = data.indexOf(QByteArray("\x00\x00\x01", 3));
        if (code < 0 || code + 3 >= data.size()) {
            scan.error = QStringLiteral("picture %1 has no start code").arg(scan.pictures.size());
            return scan;
        }
        for (qsizetype i = code; i + 3 < data.size(); ++i) {
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (std::uint8_t(data[i + 3]) & 0x1f) == 5)
                p.key = true;
        }
        const auto chunk = chunkOf(cursor + code);
        p.start = chunk->file + (cursor + code - chunk->es);
        p.startPes = chunk->pes;
        const auto given = packOfPes.find(p.givenPes);
        const auto begun = packOfPes.find(p.startPes);
        p.packApart = given != packOfPes.end() && begun != packOfPes.end() && given->second != begun->second;
        cursor += data.size();
        scan.pictures.push_back(p);
    }
    if (cursor != es.size())
        scan.error = QStringLiteral("the pictures hold %1 of the stream's %2 video bytes").arg(cursor).arg(es.size());
    return scan;
}

}  // namespace PesEdges
