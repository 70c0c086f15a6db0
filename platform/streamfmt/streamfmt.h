// Stream format layer: the 40-byte "VPSH" header that starts every recording file, the packed
// recorder date-time carried in streams. The packet locator is in PacketLocator.h.
//
// All calls are plain functions with 64-bit types; they keep no state and are safe on untrusted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

// ---- Stream header ---------------------------------------------------------------------------

constexpr std::size_t SF_HEADER_SIZE = 40;
constexpr std::uint16_t SF_HEADER_VERSION = 1;
constexpr std::int64_t SF_PTS_CLOCK = 90000;  // PTS ticks per second

enum SF_Container : std::uint8_t { SF_CONTAINER_MPEGTS = 1, SF_CONTAINER_MPEGPS = 2 };
enum SF_VideoCodec : std::uint8_t { SF_VIDEO_H264 = 1, SF_VIDEO_HEVC = 2, SF_VIDEO_MPEG4 = 3 };
enum SF_AudioCodec : std::uint8_t { SF_AUDIO_NONE = 0, SF_AUDIO_AAC = 1 };
// Header flags. SF_FLAG_WALL_CLOCK: the start time counts the recorder's wall clock
// (platform/rtk/WallClock.h), as every file is written now; without it the start time is a moment
// (seconds since 1970 UTC) in the writer's zone, as files were written before.
enum SF_HeaderFlag : std::uint8_t { SF_FLAG_WALL_CLOCK = 0x01 };

// Layout on disk, little-endian:
//   0 magic "VPSH" | 4 u16 version | 6 u16 header size (40) | 8 u8 container | 9 u8 video codec
//  10 u8 audio codec | 11 u8 flags | 12 u16 width | 14 u16 height | 16 u32 frame rate x 1000
//  20 u32 reserved | 24 i64 start time (wall clock at the PTS origin) | 32 i64 PTS origin (90 kHz)
struct SF_StreamHeader {
    std::uint16_t version = SF_HEADER_VERSION;
    std::uint16_t header_size = SF_HEADER_SIZE;
    std::uint8_t container = SF_CONTAINER_MPEGTS;
    std::uint8_t video_codec = SF_VIDEO_H264;
    std::uint8_t audio_codec = SF_AUDIO_NONE;
    std::uint8_t flags = SF_FLAG_WALL_CLOCK;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t frame_rate_milli = 0;  // frames per second x 1000
    std::uint32_t reserved = 0;
    std::int64_t start_time = 0;  // the recorder's wall clock at the PTS origin, in seconds
    std::int64_t pts_origin = SF_PTS_CLOCK;
};

// Writes the header's 40 bytes into `out`.
void SF_SerialiseHeader(const SF_StreamHeader* header, std::uint8_t out[SF_HEADER_SIZE]);

// Parses the first 40 bytes of `data`. False (and `out` untouched) when fewer than 40 bytes are
// given, the magic is not "VPSH", the version or header size is not ours, or the container is
// unknown. `out` may be null to only validate. A header written before start times were kept on
// the wall clock (no SF_FLAG_WALL_CLOCK) is given as this machine's clock shows its start, with the
// flag set: `out` always holds a wall-clock start.
bool SF_ParseHeader(const std::uint8_t* data, std::size_t size_bytes, SF_StreamHeader* out);

// Wall-clock time in whole seconds of a frame: start + floor((pts - origin) / 90000).
std::int64_t SF_FrameTime(const SF_StreamHeader* header, std::int64_t pts);

// ---- Streams of other recorders -----------------------------------------------------------------
// Files of other recorders start with 40 bytes of their own, or with the stream right away. Their
// frames are timed from the start that the file's index entry or name gives, plus the stream's own
// time since its first picture.

constexpr std::int64_t SF_PTS_WRAP = std::int64_t(1) << 33;

// SF_CONTAINER_MPEGTS when `data` starts with MPEG-TS packets (sync byte at every 188 bytes that
// `size_bytes` covers, at least one), SF_CONTAINER_MPEGPS when it starts with an MPEG pack header,
// else 0.
int SF_SniffContainer(const std::uint8_t* data, std::size_t size_bytes);

// Where the stream of a file starts, from its first bytes (give at least 40 + 3 x 188): 40 after
// our header or a foreign 40-byte header, 0 for a stream without a header; -1 when neither start
// holds a stream of a known container. `container` (may be null) receives the container.
int SF_StreamOffset(const std::uint8_t* data, std::size_t size_bytes, int* container);

// Signed distance b - a of two PTS values in 90 kHz ticks, taken modulo 2^33 into
// [-2^32, 2^32): a stream's clock wraps at 2^33 (about 26.5 hours).
std::int64_t SF_PtsDistance(std::int64_t a, std::int64_t b);

// The PTS (90 kHz, as the stream carries it) of the first video PES that carries one, in the first
// bytes of a stream: `data` starts where SF_StreamOffset says the stream does (MPEG-TS, or a program
// stream of MPEG-1 or MPEG-2 packs). This is the picture that the stream's time counts from. False
// when the bytes given hold no such PES whole (too few bytes, none timed, or no stream).
bool SF_FirstVideoPts(const std::uint8_t* data, std::size_t size_bytes, std::int64_t* pts);

// The PTS (90 kHz, as the stream carries it) of the last picture shown, in the last bytes of a
// stream of `container` (SF_CONTAINER_MPEGTS or SF_CONTAINER_MPEGPS): `data` may begin at any byte
// of the stream (the first whole packet, pack or PES from which the packets follow each other to
// the end is taken), and the latest time that a video PES found there carries. A PES is timed by
// the first picture that begins in it: in a program stream that puts several pictures in one PES,
// the last pictures may lie up to a PES after that time. False when the bytes given hold no timed
// video PES whole.
bool SF_LastVideoPts(const std::uint8_t* data, std::size_t size_bytes, int container, std::int64_t* pts);

// ---- A recording's span from its pictures ---------------------------------------------------------
// A recorder names a file by what its clock shows when the file opens and when it closes; a file
// kept open while the clock was set back ends, by its name, before it starts. Its span is then
// taken from the file itself: the start its header gives (or the name's start for a file whose
// header is not ours), and the time of its last picture.

// The wall-clock start of a header written with a moment (no SF_FLAG_WALL_CLOCK) in a file that the
// same recorder named as starting at `named_start`: the moment on the clock of the name's zone, whose
// offset from UTC is the named start's distance from the moment to the nearest quarter hour (every
// zone's offset is a multiple of one), so that the header keeps its own seconds. A named start
// further than 15 hours from the moment, or -1, names no zone: the moment as this machine's clock
// shows it (rtk::MomentToWall).
std::int64_t SF_NamedMomentStart(std::int64_t moment, std::int64_t named_start);

// SF_ParseHeader, except that a header written with a moment is timed from the name of its file
// (SF_NamedMomentStart with `named_start`).
bool SF_ParseNamedHeader(const std::uint8_t* data, std::size_t size_bytes, std::int64_t named_start,
                         SF_StreamHeader* out);

// Reads up to `size_bytes` of a recording file from `offset`: how many bytes it read, -1 on an error.
using SF_ReadFn = std::int64_t (*)(void* user, std::int64_t offset, std::uint8_t* out, std::size_t size_bytes);

// Bytes of a file's head and of its tail that SF_RecordedEnd reads, first and at most.
constexpr std::size_t SF_SPAN_PROBE_BYTES = 64 * 1024;
constexpr std::size_t SF_SPAN_SEARCH_BYTES = 1024 * 1024;

// The end of a recording file of `file_bytes` bytes (our 40-byte header, another recorder's or
// none, then the stream) named as starting at `named_start`, from its pictures: the second after
// its last picture's, timed as the station times them (from our header's start, SF_ParseNamedHeader;
// or from `named_start` at the first picture of a file whose header is not ours). Only the file's
// first and last bytes are read, at most SF_SPAN_SEARCH_BYTES of each. -1 when they cannot be read,
// hold no timed picture, or the last picture lies before the start.
std::int64_t SF_RecordedEnd(SF_ReadFn read, void* user, std::int64_t file_bytes, std::int64_t named_start);

// ---- Cuts of MPEG program streams ---------------------------------------------------------------
// A program stream can be entered only at a pack header, and a keyframe found at a pack (the
// locator's and the index's positions) may begin inside that pack's video PES, behind the ends of
// pictures before it: a muxer fills each PES before it starts the next, and a picture's first
// bytes (its parameter sets, its slice) may lie in the packs after. A cut then clears those bytes
// at its start, and at its end keeps the pictures before the next keyframe that end inside that
// keyframe's PES, clearing the keyframe's own bytes. Cleared bytes are zeros, which an H.264 or
// HEVC byte stream allows before a start code. A stream that writes a pack header only every so
// many packets (camera-like streams: every ~0.5 MB) is entered at the keyframe's PES, the packet
// before it made a pack header. Streams that begin each picture with a pack, as recorders write
// them, are cut from pack to pack and not changed. A demuxer's parser gives a picture whose first
// start code lies in the last bytes of a PES to the PES after it, so a keyframe found at a pack (in
// an index made so) may begin in the PES before: a cut from it then starts with that PES, and a cut
// up to it clears the keyframe's bytes there.

// Bytes of the file from a cut's position on that the calls below look at: the locator finds a
// keyframe's pack at most SF_PS_PACK_SEARCH_BYTES before the keyframe's PES, and the keyframe's
// first slice begins at most one PES after that.
constexpr std::size_t SF_PS_PACK_SEARCH_BYTES = 2 * 65536 + 1024;
constexpr std::size_t SF_PS_CUT_BYTES = SF_PS_PACK_SEARCH_BYTES + 65536 + 1024;
// Bytes before a cut's position that SF_PsCutBegin and SF_PsCutEnd look at: the PES that the
// keyframe may begin at the end of, and the packet right before that PES (a PES holds at most 6 +
// 65535 bytes), with the pack headers between.
constexpr std::size_t SF_PS_BACK_BYTES = 2 * (6 + 65535) + 1024;

// Bytes delivered in place of the file's own at a file offset.
struct SF_ByteEdit {
    std::int64_t pos = 0;
    std::vector<std::uint8_t> bytes;
};

// A cut that starts at the pack header or PES at file offset `pos`; `data` holds `size_bytes` of
// the file from there on (SF_PS_CUT_BYTES where the file has them). When the keyframe whose
// access unit begins in that pack (or PES) starts behind other bytes of the video data, appends
// edits that clear them and make the timestamps of each PES cleared of a picture's start stuffing.
// `video_codec` is an SF_VideoCodec, 0 when unknown (taken as H.264). False when `data` starts
// with neither a pack header nor a PES (no edits then).
bool SF_PsCutStart(const std::uint8_t* data, std::size_t size_bytes, std::int64_t pos, int video_codec,
                   std::vector<SF_ByteEdit>* edits);
// A cut at the keyframe found at file offset `pos`: its pack header, or its PES in a stream
// without a pack header before it. `data` holds the file from `data_pos` (at most `pos`, at most
// SF_PS_BACK_BYTES before it, never before the stream's start) to `pos` + SF_PS_CUT_BYTES where
// the file has them. Where the cut starts: `pos`, or for a PES the packet before it, with edits
// that make that packet a pack header and padding; plus the edits of SF_PsCutStart. A keyframe
// that begins at the end of the PES before `pos` (SF_PsKeyframeBegin) is cut so from that PES on.
// A PES without a packet of at least 20 bytes right before it in `data` is cut where it is. -1
// when `pos` holds neither a pack header nor a PES (no edits then).
std::int64_t SF_PsCutBegin(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos, std::int64_t pos,
                           int video_codec, std::vector<SF_ByteEdit>* edits);
// A cut that ends before the keyframe of the pack (or PES) at `pos`: where it ends, `pos` itself
// when the keyframe starts the video data (or none begins in that pack or PES), else the end of
// the PES that the keyframe begins in, with edits appended that clear the keyframe's bytes in it.
// A keyframe that begins at the end of the PES before `pos` ends the cut at `pos`, its bytes there
// cleared. `data` holds the file from `data_pos` as for SF_PsCutBegin. -1 when `pos` holds neither
// a pack header nor a PES.
std::int64_t SF_PsCutEnd(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos, std::int64_t pos,
                         int video_codec, std::vector<SF_ByteEdit>* edits);
// Where the keyframe found at the pack header or PES at file offset `pos` begins: the offset of
// the video PES before it when the keyframe's first start code lies in that PES's last bytes
// (a demuxer's parser gives such a picture to the PES after), else `pos`. `data` holds the file
// from `data_pos` (at most `pos`, never before the stream's start) to the keyframe's first slice.
// -1 when `pos` holds neither a pack header nor a PES, or when `data` does not hold the packets
// before `pos` back to a video PES whole (and `pos` is not where it starts).
std::int64_t SF_PsKeyframeBegin(const std::uint8_t* data, std::size_t size_bytes, std::int64_t data_pos,
                                std::int64_t pos, int video_codec);
// Whether the pack at the start of `data` holds a packet that starts `offset` bytes in (the
// packets of a pack follow its header and each other without a gap).
bool SF_PsPackHolds(const std::uint8_t* data, std::size_t size_bytes, std::size_t offset);
// Puts the edits that fall inside a block read at file offset `pos` into the block.
void SF_ApplyEdits(const std::vector<SF_ByteEdit>& edits, std::int64_t pos, std::uint8_t* data, std::size_t size_bytes);

// ---- Packed recorder date-time ---------------------------------------------------------------
// year = bits 31..26 + 2000, month 25..22, day 21..17, hour 16..12, minute 11..6, second 5..0.

constexpr std::uint32_t SF_NO_TIME = 0xFFFFFFFFu;

// The wall-clock count `t` packed; SF_NO_TIME when t < 0 or its year is outside 2000..2063.
std::uint32_t SF_PackTime(std::int64_t t);
// Fields packed as given (no conversion); SF_NO_TIME when a field is out of range.
std::uint32_t SF_PackFields(int year, int month, int day, int hour, int minute, int second);
// The wall-clock count of a packed value; -1 for SF_NO_TIME or a field out of range.
std::int64_t SF_UnpackTime(std::uint32_t packed);
