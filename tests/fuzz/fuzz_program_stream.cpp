// Fuzz target for the cuts of MPEG program streams and the packet locator's pack search: the input
// is a segment file (our 40-byte header, another recorder's or none, then the stream). Each pack
// header and PES the input holds (the first 48) is taken as the start and as the end of a cut, as
// the stream readers take a keyframe's position, and the edits are put into the bytes block by
// block; then the locator is opened on the input and asked for the keyframes of its first seconds,
// each found behind the pack that holds it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/streamfmt/PacketLocator.h"
#include "platform/streamfmt/StreamLog.h"
#include "platform/streamfmt/streamfmt.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr int kMaxCuts = 48;
constexpr std::size_t kBlockBytes = 4096;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every edit lies inside [from, to).
bool Inside(const std::vector<SF_ByteEdit>& edits, std::int64_t from, std::int64_t to)
{
    return std::all_of(edits.begin(), edits.end(), [&](const SF_ByteEdit& e) {
        return e.pos >= from && e.pos + std::int64_t(e.bytes.size()) <= to;
    });
}

// The edits put into a copy of [from, to) of the input, a block at a time as a stream delivers it.
void Apply(const std::vector<SF_ByteEdit>& edits, const std::uint8_t* data, std::int64_t from, std::int64_t to)
{
    std::vector<std::uint8_t> block;
    for (std::int64_t at = from; at < to; at += std::int64_t(kBlockBytes)) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(kBlockBytes), to - at));
        block.assign(data + at, data + at + n);
        SF_ApplyEdits(edits, at, block.data(), block.size());
    }
}

bool IsCutPoint(const std::uint8_t* d, std::size_t size, std::size_t at)
{
    return at + 4 <= size && d[at] == 0 && d[at + 1] == 0 && d[at + 2] == 1 && (d[at + 3] == 0xba || d[at + 3] >= 0xbc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // FFmpeg's words about a damaged stream (several a picture) and the layer's own only slow the
    // fuzzer down.
    SF_SetLogHook([](int, const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SF_StreamHeader header;
    const bool ours = SF_ParseHeader(data, size, &header);
    const int codec = ours ? header.video_codec : 0;
    const std::size_t streamStart = size >= SF_HEADER_SIZE && SF_StreamOffset(data, size, nullptr) > 0 ? SF_HEADER_SIZE : 0;
    // The time of the stream's first picture, as a disk file's time origin reads it.
    std::int64_t firstPts = -1;
    if (SF_FirstVideoPts(data + streamStart, size - streamStart, &firstPts))
        Check(firstPts >= 0 && firstPts < (std::int64_t(1) << 33));
    // The time of its last picture, as a span read from a file's tail takes it, from any byte on.
    for (const std::size_t from : {streamStart, streamStart + (size - streamStart) / 2}) {
        std::int64_t lastPts = -1;
        if (SF_LastVideoPts(data + from, size - from, SF_CONTAINER_MPEGPS, &lastPts))
            Check(lastPts >= 0 && lastPts < (std::int64_t(1) << 33));
    }

    int cuts = 0;
    for (std::size_t q = streamStart; q < size && cuts < kMaxCuts; ++q) {
        if (!IsCutPoint(data, size, q))
            continue;
        ++cuts;
        const std::int64_t pos = std::int64_t(q);
        const std::size_t n = std::min(size - q, SF_PS_CUT_BYTES);
        std::vector<SF_ByteEdit> edits;
        SF_PsCutStart(data + q, n, pos, codec, &edits);
        Check(Inside(edits, pos, pos + std::int64_t(n)));
        Apply(edits, data, pos, pos + std::int64_t(n));

        // The cuts that see the bytes before the position as well.
        const std::size_t low = std::max(streamStart, q > SF_PS_BACK_BYTES ? q - SF_PS_BACK_BYTES : 0);
        const std::size_t span = std::min(size - low, q - low + SF_PS_CUT_BYTES);
        edits.clear();
        const std::int64_t end = SF_PsCutEnd(data + low, span, std::int64_t(low), pos, codec, &edits);
        Check(end == -1 || (end >= pos && end <= std::int64_t(low + span)));
        Check(Inside(edits, std::int64_t(low), std::max(pos, end)));
        Apply(edits, data, std::int64_t(low), std::max(pos, end));
        const std::int64_t keyAt = SF_PsKeyframeBegin(data + low, span, std::int64_t(low), pos, codec);
        Check(keyAt == -1 || (keyAt >= std::int64_t(low) && keyAt <= pos));

        edits.clear();
        const std::int64_t begin = SF_PsCutBegin(data + low, span, std::int64_t(low), pos, codec, &edits);
        Check(begin == -1 || (begin >= std::int64_t(low) && begin <= pos));
        Check(Inside(edits, std::max<std::int64_t>(begin, 0), std::int64_t(low + span)));
        if (begin >= 0)
            Apply(edits, data, begin, std::int64_t(low + span));

        // Whether this pack leads to the next start code behind its header.
        for (std::size_t k = q + 4; k + 4 <= size && k < q + n; ++k) {
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1) {
                SF_PsPackHolds(data + q, n, k - q);
                break;
            }
        }
    }

    const std::string path = fuzz::WriteScratch("segment.mp4", data, size);
    if (path.empty())
        return 0;
    const std::int64_t h = SF_LocatorOpen(path.c_str(), 1700000000);
    if (h < 0)
        return 0;
    SF_StreamInfo info;
    Check(SF_LocatorGetInfo(h, &info));
    for (std::int64_t t = info.start_time - 1; t <= info.start_time + 3; ++t) {
        const std::int64_t start = SF_LocatorFindPacket(h, t, SF_LOCATE_START);
        const std::int64_t after = SF_LocatorFindPacket(h, t, SF_LOCATE_END);
        Check(start >= -1 && start < std::int64_t(size) && after >= -1 && after < std::int64_t(size));
    }
    SF_LocatorClose(h);
    return 0;
}
