#include <QtTest>

#include <limits>

#include <cstring>

#include "platform/streamfmt/streamfmt.h"

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A pack header, MPEG-1 (12 bytes) or MPEG-2 (14).
QByteArray PackHeader(bool mpeg2)
{
    return mpeg2 ? Bytes({0, 0, 1, 0xba, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xc3, 0xf8})
                 : Bytes({0, 0, 1, 0xba, 0x21, 0, 1, 0, 1, 0x80, 0, 1});
}

// The header of a video PES with a PTS before `payloadBytes` bytes.
QByteArray PesHeader(bool mpeg2, int payloadBytes)
{
    const QByteArray stamps = mpeg2 ? Bytes({0x80, 0x80, 5, 0x21, 0, 1, 0, 1}) : Bytes({0x21, 0, 1, 0, 1});
    const int length = int(stamps.size()) + payloadBytes;
    return Bytes({0, 0, 1, 0xe0, length >> 8, length & 0xff}) + stamps;
}

// The same header with its timestamp made stuffing.
QByteArray PesHeaderWithoutStamps(bool mpeg2, int payloadBytes)
{
    const QByteArray stamps =
        mpeg2 ? Bytes({0x80, 0, 5, 0xff, 0xff, 0xff, 0xff, 0xff}) : Bytes({0xff, 0xff, 0xff, 0xff, 0x0f});
    const int length = int(stamps.size()) + payloadBytes;
    return Bytes({0, 0, 1, 0xe0, length >> 8, length & 0xff}) + stamps;
}

QByteArray Pes(bool mpeg2, const QByteArray& payload)
{
    return PesHeader(mpeg2, int(payload.size())) + payload;
}

// H.264: the end of a picture cut off (no start code), a P picture and a keyframe (SPS, PPS, IDR).
const QByteArray kTail = Bytes({0x9a, 0x51, 0x07, 0x33});
const QByteArray kPicture = Bytes({0, 0, 1, 0x41, 0x9a, 0x22, 0x10, 0x04});
const QByteArray kKeyframe =
    Bytes({0, 0, 0, 1, 0x67, 0x42, 0xc0, 0x0d, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88, 0x84});

// A timestamp's five bytes with its 4-bit prefix (0x2: PTS alone, 0x3: PTS before a DTS, 0x1: DTS).
QByteArray Stamp(int prefix, qint64 v)
{
    return Bytes({(prefix << 4) | int((v >> 29) & 0xe) | 1, int((v >> 22) & 0xff), int((v >> 14) & 0xfe) | 1,
                  int((v >> 7) & 0xff), int((v << 1) & 0xfe) | 1});
}

// A video PES with a PTS, and a DTS when `dts` >= 0, before `payload`.
QByteArray TimedPes(bool mpeg2, qint64 pts, qint64 dts, const QByteArray& payload)
{
    QByteArray stamps = dts < 0 ? Stamp(2, pts) : Stamp(3, pts) + Stamp(1, dts);
    if (mpeg2)
        stamps = Bytes({0x80, dts < 0 ? 0x80 : 0xc0, int(stamps.size())}) + stamps;
    const int length = int(stamps.size() + payload.size());
    return Bytes({0, 0, 1, 0xe0, length >> 8, length & 0xff}) + stamps + payload;
}

// The system clock of the pack header at the start of `d` (MPEG-1 or MPEG-2).
qint64 PackClock(const std::uint8_t* d)
{
    if ((d[4] & 0xc0) == 0x40)
        return (qint64((d[4] >> 3) & 7) << 30) | (qint64(d[4] & 3) << 28) | (qint64(d[5]) << 20) |
               (qint64(d[6] >> 3) << 15) | (qint64(d[6] & 3) << 13) | (qint64(d[7]) << 5) | (d[8] >> 3);
    return (qint64((d[4] >> 1) & 7) << 30) | (qint64(d[5]) << 22) | (qint64(d[6] >> 1) << 15) | (qint64(d[7]) << 7) |
           (d[8] >> 1);
}

// The video data of a program stream: the payloads of its video PES one after another (MPEG-1 or
// MPEG-2 packets, pack headers and other packets passed over).
QByteArray VideoData(const QByteArray& stream)
{
    const auto* d = reinterpret_cast<const std::uint8_t*>(stream.constData());
    const int size = int(stream.size());
    QByteArray out;
    for (int at = 0; at + 6 <= size && d[at] == 0 && d[at + 1] == 0 && d[at + 2] == 1;) {
        if (d[at + 3] == 0xba) {
            at += (d[at + 4] & 0xc0) == 0x40 ? 14 + (d[at + 13] & 7) : 12;
            continue;
        }
        const int end = at + 6 + ((d[at + 4] << 8) | d[at + 5]);
        if ((d[at + 3] & 0xf0) == 0xe0) {
            int h = at + 6;
            if ((d[h] & 0xc0) == 0x80) {
                h += 3 + d[h + 2];
            } else {
                while (d[h] == 0xff)
                    ++h;
                h += (d[h] & 0xf0) == 0x20 ? 5 : (d[h] & 0xf0) == 0x30 ? 10 : 1;
            }
            out += stream.mid(h, end - h);
        }
        at = end;
    }
    return out;
}

// `bytes` without the zero bytes at its start (`front`) or at its end.
QByteArray WithoutZeros(QByteArray bytes, bool front)
{
    while (!bytes.isEmpty() && (front ? bytes.front() : bytes.back()) == 0) {
        if (front)
            bytes.remove(0, 1);
        else
            bytes.chop(1);
    }
    return bytes;
}

}  // namespace

class TestStreamHeader : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void headerWrittenWithTheMoment();
    void momentTimedFromTheName_data();
    void momentTimedFromTheName();
    void layoutIsLittleEndian();
    void rejectsBadHeaders_data();
    void rejectsBadHeaders();
    void frameTime_data();
    void frameTime();
    void packedTime_data();
    void packedTime();
    void packedTimeRejects_data();
    void packedTimeRejects();
    void packTimeOfTimeT();
    void streamOffset_data();
    void streamOffset();
    void ptsDistance_data();
    void ptsDistance();
    void programStreamCuts_data();
    void programStreamCuts();
    void packHoldsItsPackets();
    void programStreamCutBegin_data();
    void programStreamCutBegin();
    void programStreamCutBeginClock_data();
    void programStreamCutBeginClock();
    void programStreamKeyframeAtPesEnd_data();
    void programStreamKeyframeAtPesEnd();
};

static SF_StreamHeader sampleHeader()
{
    SF_StreamHeader h;
    h.container = SF_CONTAINER_MPEGTS;
    h.video_codec = SF_VIDEO_H264;
    h.audio_codec = SF_AUDIO_AAC;
    h.flags = 0x5b;  // the wall-clock flag and others the reader keeps as they are
    h.width = 352;
    h.height = 288;
    h.frame_rate_milli = 25000;
    h.reserved = 0xdeadbeef;
    h.start_time = 1706608800;  // 2024-01-30 10:00:00 on the recorder's clock
    h.pts_origin = 0x1'2345'6789LL;
    return h;
}

void TestStreamHeader::roundTrip()
{
    const SF_StreamHeader h = sampleHeader();
    std::uint8_t bytes[SF_HEADER_SIZE];
    SF_SerialiseHeader(&h, bytes);
    SF_StreamHeader back;
    QVERIFY(SF_ParseHeader(bytes, sizeof bytes, &back));
    QCOMPARE(back.version, h.version);
    QCOMPARE(back.header_size, h.header_size);
    QCOMPARE(back.container, h.container);
    QCOMPARE(back.video_codec, h.video_codec);
    QCOMPARE(back.audio_codec, h.audio_codec);
    QCOMPARE(back.flags, h.flags);
    QCOMPARE(back.width, h.width);
    QCOMPARE(back.height, h.height);
    QCOMPARE(back.frame_rate_milli, h.frame_rate_milli);
    QCOMPARE(back.reserved, h.reserved);
    QCOMPARE(back.start_time, h.start_time);
    QCOMPARE(back.pts_origin, h.pts_origin);
    SF_StreamHeader hostile = h;
    hostile.start_time = std::numeric_limits<std::int64_t>::max();
    hostile.pts_origin = std::numeric_limits<std::int64_t>::min();
    (void)SF_FrameTime(&hostile, std::numeric_limits<std::int64_t>::max());  // wraps under the sanitizer, no trap
    // A negative start time (before 1970) survives too.
    SF_StreamHeader neg = h;
    neg.start_time = -5;
    SF_SerialiseHeader(&neg, bytes);
    QVERIFY(SF_ParseHeader(bytes, sizeof bytes, &back));
    QCOMPARE(back.start_time, std::int64_t(-5));
}

// A header written before start times were kept on the recorder's clock (no wall-clock flag, the
// moment of the writer's zone): read as this machine's clock shows that moment, flagged, and so
// written on into a clip; a flagged start is the same in every zone.
void TestStreamHeader::headerWrittenWithTheMoment()
{
    SF_StreamHeader old = sampleHeader();
    old.flags = 0x5a;
    old.start_time = 1706605200;  // 2024-01-30 09:00:00 UTC
    std::uint8_t bytes[SF_HEADER_SIZE];
    SF_SerialiseHeader(&old, bytes);
    const struct {
        const char* zone;
        std::int64_t wall;
    } zones[] = {
        {"Europe/Berlin", 1706608800},         // 10:00
        {"UTC", 1706605200},                   // 09:00
        {"Asia/Kolkata", 1706605200 + 19800},  // 14:30
        {"America/Los_Angeles", 1706605200 - 28800},
    };
    for (const auto& z : zones) {
        qputenv("TZ", z.zone);
        tzset();
        SF_StreamHeader back;
        QVERIFY(SF_ParseHeader(bytes, sizeof bytes, &back));
        QVERIFY2(back.start_time == z.wall, z.zone);
        QVERIFY2(back.flags == 0x5b, z.zone);
        std::uint8_t again[SF_HEADER_SIZE];
        SF_SerialiseHeader(&back, again);
        SF_StreamHeader clip;
        QVERIFY(SF_ParseHeader(again, sizeof again, &clip));
        QVERIFY2(clip.start_time == z.wall, z.zone);

        const SF_StreamHeader wall = sampleHeader();
        SF_SerialiseHeader(&wall, again);
        QVERIFY(SF_ParseHeader(again, sizeof again, &back));
        QVERIFY2(back.start_time == wall.start_time, z.zone);
    }
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// A header written with a moment, in a file its recorder named on its own clock: timed on the
// clock of the name's zone, whatever this machine's (Berlin here). The zone's offset is the name's
// distance from the moment to the quarter hour; the header keeps its own seconds. A name too far
// from the moment to be a zone's, or none, leaves the moment to this machine's clock.
void TestStreamHeader::momentTimedFromTheName_data()
{
    QTest::addColumn<qint64>("named");  // the named start, from the moment
    QTest::addColumn<qint64>("start");  // the header's start, from the moment; kMachine: Berlin's
    constexpr qint64 kMachine = 3600;   // 2024-01-30 in Berlin
    QTest::newRow("Berlin") << qint64(3600) << qint64(3600);
    QTest::newRow("UTC") << qint64(0) << qint64(0);
    QTest::newRow("Kolkata") << qint64(19800) << qint64(19800);
    QTest::newRow("Kathmandu") << qint64(20700) << qint64(20700);
    QTest::newRow("St John's") << qint64(-12600) << qint64(-12600);
    QTest::newRow("Kiritimati") << qint64(14 * 3600) << qint64(14 * 3600);
    QTest::newRow("Los Angeles, named 3 s after the header") << qint64(-28800 + 3) << qint64(-28800);
    QTest::newRow("UTC, named 7 min before the header") << qint64(-420) << qint64(0);
    QTest::newRow("further than any zone") << qint64(16 * 3600) << kMachine;
    QTest::newRow("no name") << qint64(INT64_MIN) << kMachine;
}

void TestStreamHeader::momentTimedFromTheName()
{
    QFETCH(qint64, named);
    QFETCH(qint64, start);
    const std::int64_t moment = 1706605200;  // 2024-01-30 09:00:00 UTC
    const std::int64_t namedStart = named == INT64_MIN ? -1 : moment + named;
    QCOMPARE(qint64(SF_NamedMomentStart(moment, namedStart)), qint64(moment + start));

    SF_StreamHeader old = sampleHeader();
    old.flags = 0;
    old.start_time = moment;
    std::uint8_t bytes[SF_HEADER_SIZE];
    SF_SerialiseHeader(&old, bytes);
    SF_StreamHeader back;
    QVERIFY(SF_ParseNamedHeader(bytes, sizeof bytes, namedStart, &back));
    QCOMPARE(qint64(back.start_time), qint64(moment + start));
    QCOMPARE(int(back.flags), int(SF_FLAG_WALL_CLOCK));
    // A wall-clock header keeps its start whatever the name says.
    const SF_StreamHeader wall = sampleHeader();
    SF_SerialiseHeader(&wall, bytes);
    QVERIFY(SF_ParseNamedHeader(bytes, sizeof bytes, namedStart, &back));
    QCOMPARE(qint64(back.start_time), qint64(wall.start_time));
    QVERIFY(!SF_ParseNamedHeader(bytes, SF_HEADER_SIZE - 1, namedStart, &back));
}

void TestStreamHeader::layoutIsLittleEndian()
{
    const SF_StreamHeader h = sampleHeader();
    std::uint8_t b[SF_HEADER_SIZE];
    SF_SerialiseHeader(&h, b);
    const std::uint8_t expected[SF_HEADER_SIZE] = {'V',  'P',  'S',  'H',  1,    0,    40,   0,
                                                   1,    1,    1,    0x5b, 0x60, 0x01, 0x20, 0x01,  // 352, 288
                                                   0xa8, 0x61, 0,    0,                             // 25000
                                                   0xef, 0xbe, 0xad, 0xde,                          // reserved
                                                   0xa0, 0xc8, 0xb8, 0x65, 0,    0,    0,    0,     // 1706608800
                                                   0x89, 0x67, 0x45, 0x23, 0x01, 0,    0,    0};
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(b), 40).toHex(' '),
             QByteArray(reinterpret_cast<const char*>(expected), 40).toHex(' '));
}

void TestStreamHeader::rejectsBadHeaders_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("size");
    QTest::newRow("short") << -1 << 0 << 39;
    QTest::newRow("empty") << -1 << 0 << 0;
    QTest::newRow("magic") << 3 << int('X') << 40;
    QTest::newRow("version 2") << 4 << 2 << 40;
    QTest::newRow("version 0") << 4 << 0 << 40;
    QTest::newRow("header size") << 6 << 44 << 40;
    QTest::newRow("container 0") << 8 << 0 << 40;
    QTest::newRow("container 9") << 8 << 9 << 40;
}

void TestStreamHeader::rejectsBadHeaders()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, size);
    const SF_StreamHeader h = sampleHeader();
    std::uint8_t b[SF_HEADER_SIZE];
    SF_SerialiseHeader(&h, b);
    if (offset >= 0)
        b[offset] = std::uint8_t(value);
    SF_StreamHeader out;
    out.width = 7;
    QVERIFY(!SF_ParseHeader(b, std::size_t(size), &out));
    QCOMPARE(out.width, std::uint16_t(7));  // untouched on failure
    QVERIFY(!SF_ParseHeader(nullptr, 40, nullptr));
}

void TestStreamHeader::frameTime_data()
{
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("origin") << qint64(90000) << qint64(1000);
    QTest::newRow("just before next second") << qint64(179999) << qint64(1000);
    QTest::newRow("next second") << qint64(180000) << qint64(1001);
    QTest::newRow("before origin floors down") << qint64(89999) << qint64(999);
    QTest::newRow("an hour on") << qint64(90000 + 3600LL * 90000) << qint64(4600);
    // Hostile values from a file must not trap (any result is fine, but no overflow).
    QTest::newRow("pts max") << std::numeric_limits<qint64>::max()
                             << qint64(1000 + (std::numeric_limits<qint64>::max() - 90000) / 90000);
}

void TestStreamHeader::frameTime()
{
    QFETCH(qint64, pts);
    QFETCH(qint64, expected);
    SF_StreamHeader h;
    h.start_time = 1000;
    h.pts_origin = 90000;
    QCOMPARE(qint64(SF_FrameTime(&h, pts)), expected);
}

void TestStreamHeader::packedTime_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<uint>("packed");
    QTest::newRow("2000-01-01 00:00:00") << 2000 << 1 << 1 << 0 << 0 << 0 << 0x00420000u;
    QTest::newRow("2024-01-31 23:59:59") << 2024 << 1 << 31 << 23 << 59 << 59
                                         << ((24u << 26) | (1u << 22) | (31u << 17) | (23u << 12) | (59u << 6) | 59u);
    QTest::newRow("2063-12-31 23:59:59") << 2063 << 12 << 31 << 23 << 59 << 59
                                         << ((63u << 26) | (12u << 22) | (31u << 17) | (23u << 12) | (59u << 6) | 59u);
    // The hour Berlin's clock skips in spring and the one it repeats in autumn (a recorder of
    // another zone shows them once), and a summer time.
    QTest::newRow("2024-03-31 02:30:00") << 2024 << 3 << 31 << 2 << 30 << 0
                                         << ((24u << 26) | (3u << 22) | (31u << 17) | (2u << 12) | (30u << 6));
    QTest::newRow("2024-10-27 02:30:00") << 2024 << 10 << 27 << 2 << 30 << 0
                                         << ((24u << 26) | (10u << 22) | (27u << 17) | (2u << 12) | (30u << 6));
    QTest::newRow("2024-07-15 12:34:56") << 2024 << 7 << 15 << 12 << 34 << 56
                                         << ((24u << 26) | (7u << 22) | (15u << 17) | (12u << 12) | (34u << 6) | 56u);
}

void TestStreamHeader::packedTime()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(uint, packed);
    QCOMPARE(uint(SF_PackFields(year, month, day, hour, minute, second)), packed);
    // The recorder's clock: the same count in every zone of the machine.
    const qint64 t = QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
    for (const char* zone : {"Europe/Berlin", "UTC", "Asia/Kolkata", "America/Los_Angeles"}) {
        qputenv("TZ", zone);
        tzset();
        QVERIFY2(qint64(SF_UnpackTime(packed)) == t, zone);
        QVERIFY2(uint(SF_PackTime(t)) == packed, zone);
    }
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestStreamHeader::packedTimeRejects_data()
{
    QTest::addColumn<uint>("packed");
    QTest::newRow("no time") << 0xFFFFFFFFu;
    QTest::newRow("zero (month 0)") << 0u;
    QTest::newRow("month 13") << ((24u << 26) | (13u << 22) | (1u << 17));
    QTest::newRow("day 0") << ((24u << 26) | (1u << 22));
    QTest::newRow("hour 24") << ((24u << 26) | (1u << 22) | (1u << 17) | (24u << 12));
    QTest::newRow("minute 60") << ((24u << 26) | (1u << 22) | (1u << 17) | (60u << 6));
    QTest::newRow("second 60") << ((24u << 26) | (1u << 22) | (1u << 17) | 60u);
    QTest::newRow("Feb 30") << ((24u << 26) | (2u << 22) | (30u << 17));
}

void TestStreamHeader::packedTimeRejects()
{
    QFETCH(uint, packed);
    QCOMPARE(qint64(SF_UnpackTime(packed)), qint64(-1));
}

void TestStreamHeader::packTimeOfTimeT()
{
    QCOMPARE(uint(SF_PackTime(-1)), uint(SF_NO_TIME));
    // 1999 and 2064 do not fit the 6-bit year.
    QCOMPARE(uint(SF_PackTime(QDateTime(QDate(1999, 12, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch())),
             uint(SF_NO_TIME));
    QCOMPARE(uint(SF_PackTime(QDateTime(QDate(2064, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch())),
             uint(SF_NO_TIME));
    QCOMPARE(uint(SF_PackFields(2024, 2, 30, 0, 0, 0)) != uint(SF_NO_TIME), true);  // fields packed as given
}

// Where the stream starts in a file of ours, of another recorder, or without a header.
void TestStreamHeader::streamOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("container");
    QByteArray ts(3 * 188 + 1, '\0');
    for (int i = 0; i < 3; ++i)
        ts[i * 188] = 0x47;
    ts[3 * 188] = 0x47;
    const QByteArray ps = QByteArray::fromHex("000001ba") + QByteArray(600, '\x11');
    SF_StreamHeader h;
    std::uint8_t ours[SF_HEADER_SIZE];
    SF_SerialiseHeader(&h, ours);
    const QByteArray our(reinterpret_cast<const char*>(ours), SF_HEADER_SIZE);
    const QByteArray other = QByteArray("OTRC") + QByteArray(36, '\x01');
    QTest::newRow("our header, TS") << our + ts << 40 << int(SF_CONTAINER_MPEGTS);
    QTest::newRow("other header, TS") << other + ts << 40 << int(SF_CONTAINER_MPEGTS);
    QTest::newRow("other header, program stream") << other + ps << 40 << int(SF_CONTAINER_MPEGPS);
    QTest::newRow("no header, TS") << ts << 0 << int(SF_CONTAINER_MPEGTS);
    QTest::newRow("no header, program stream") << ps << 0 << int(SF_CONTAINER_MPEGPS);
    QByteArray broken = ts;
    broken[188] = 0x00;  // one sync byte missing
    QTest::newRow("TS that loses its sync") << broken << -1 << 0;
    QTest::newRow("our header, then no stream") << our + QByteArray(600, 'x') << -1 << 0;
    QTest::newRow("no stream at all") << QByteArray(700, 'x') << -1 << 0;
    QTest::newRow("too short") << QByteArray("\x47") << -1 << 0;
}

void TestStreamHeader::streamOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, container);
    int found = -7;
    QCOMPARE(
        SF_StreamOffset(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), &found),
        offset);
    QCOMPARE(found, container);
}

// PTS distances taken modulo 2^33, signed: a clock that wraps counts on.
void TestStreamHeader::ptsDistance_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("distance");
    const qint64 wrap = qint64(1) << 33;
    QTest::newRow("forward") << qint64(90000) << qint64(180000) << qint64(90000);
    QTest::newRow("backward") << qint64(180000) << qint64(90000) << qint64(-90000);
    QTest::newRow("over the wrap") << wrap - 45000 << qint64(45000) << qint64(90000);
    QTest::newRow("back over the wrap") << qint64(45000) << wrap - 45000 << qint64(-90000);
    QTest::newRow("unwrapped by a demuxer") << qint64(-234592) << wrap - 234592 + 90000 << qint64(90000);
    QTest::newRow("any values, no overflow")
        << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max() << qint64(-1);
}

void TestStreamHeader::ptsDistance()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, distance);
    QCOMPARE(qint64(SF_PtsDistance(a, b)), distance);
}

// A cut that starts at a keyframe's pack (or PES) clears what comes before the keyframe in the
// video data (and the timestamps of a PES cleared of a picture's start); one that ends before it
// keeps the pictures before it in that PES and clears the keyframe. A keyframe that starts its
// pack is cut from pack to pack, unchanged; one that begins only in a later pack is not the cut's.
void TestStreamHeader::programStreamCuts_data()
{
    QTest::addColumn<bool>("mpeg2");
    QTest::addColumn<int>("layout");
    for (const bool mpeg2 : {false, true}) {
        const char* kind = mpeg2 ? "MPEG-2" : "MPEG-1";
        QTest::addRow("%s, keyframe starts the pack", kind) << mpeg2 << 0;
        QTest::addRow("%s, keyframe behind other pictures in its PES", kind) << mpeg2 << 1;
        QTest::addRow("%s, keyframe in the pack's second PES", kind) << mpeg2 << 2;
        QTest::addRow("%s, no keyframe in the pack", kind) << mpeg2 << 3;
        QTest::addRow("%s, keyframe's parameter sets and slice in the next pack", kind) << mpeg2 << 4;
        QTest::addRow("%s, keyframe's start code split over two packs", kind) << mpeg2 << 5;
        QTest::addRow("%s, keyframe only in the next pack", kind) << mpeg2 << 6;
        QTest::addRow("%s, keyframe's PES without a pack", kind) << mpeg2 << 7;
    }
}

void TestStreamHeader::programStreamCuts()
{
    QFETCH(bool, mpeg2);
    QFETCH(int, layout);
    const std::int64_t pos = 1000;  // where the pack lies in its file
    const QByteArray pack = PackHeader(mpeg2);
    const QByteArray delimiter = Bytes({0, 0, 0, 1, 0x09, 0x10});
    QByteArray data, start, end;  // the pack; the cut from it on; the cut up to the keyframe
    std::int64_t endAt = pos;
    switch (layout) {
    case 0:
        data = pack + Pes(mpeg2, kKeyframe + kPicture);
        start = data;
        break;
    case 1: {
        const QByteArray before = kTail + kPicture;
        data = pack + Pes(mpeg2, before + kKeyframe);
        start = pack + PesHeaderWithoutStamps(mpeg2, int(before.size() + kKeyframe.size())) +
                QByteArray(before.size(), 0) + kKeyframe;
        end = pack + PesHeader(mpeg2, int(before.size() + kKeyframe.size())) + before + QByteArray(kKeyframe.size(), 0);
        endAt = pos + data.size();
        break;
    }
    case 2: {
        const QByteArray first = Pes(mpeg2, kTail + kPicture);
        data = pack + first + Pes(mpeg2, kKeyframe);
        start = pack + PesHeaderWithoutStamps(mpeg2, int(kTail.size() + kPicture.size())) +
                QByteArray(kTail.size() + kPicture.size(), 0) + Pes(mpeg2, kKeyframe);
        end = pack + first + PesHeader(mpeg2, int(kKeyframe.size())) + QByteArray(kKeyframe.size(), 0);
        endAt = pos + data.size();
        break;
    }
    case 4: {
        // Only the end of an earlier picture before the keyframe's delimiter: the PES's time is the keyframe's.
        const QByteArray first = kTail + delimiter;
        const QByteArray next = pack + Pes(mpeg2, kKeyframe);
        data = pack + Pes(mpeg2, first) + next;
        start = pack + PesHeader(mpeg2, int(first.size())) + QByteArray(kTail.size(), 0) + delimiter + next;
        end = pack + PesHeader(mpeg2, int(first.size())) + kTail + QByteArray(delimiter.size(), 0);
        endAt = pos + end.size();
        break;
    }
    case 5: {
        const QByteArray first = kTail + Bytes({0});
        const QByteArray next = pack + Pes(mpeg2, kKeyframe.mid(1));
        data = pack + Pes(mpeg2, first) + next;
        start = pack + PesHeader(mpeg2, int(first.size())) + QByteArray(first.size(), 0) + next;
        end = pack + Pes(mpeg2, first);
        endAt = pos + end.size();
        break;
    }
    case 6:
        data = pack + Pes(mpeg2, kTail + kPicture) + pack + Pes(mpeg2, kKeyframe);
        start = data;
        break;
    case 7: {
        const QByteArray before = kTail + kPicture;
        data = Pes(mpeg2, before + kKeyframe);
        start = PesHeaderWithoutStamps(mpeg2, int(before.size() + kKeyframe.size())) + QByteArray(before.size(), 0) +
                kKeyframe;
        end = PesHeader(mpeg2, int(before.size() + kKeyframe.size())) + before + QByteArray(kKeyframe.size(), 0);
        endAt = pos + data.size();
        break;
    }
    default:
        data = pack + Pes(mpeg2, kTail + kPicture);
        start = data;
        break;
    }
    QByteArray padded = data + Pes(mpeg2, kPicture);  // the next pack's bytes follow
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.constData());

    std::vector<SF_ByteEdit> edits;
    QVERIFY(SF_PsCutStart(bytes, std::size_t(padded.size()), pos, SF_VIDEO_H264, &edits));
    QByteArray cut = data;
    SF_ApplyEdits(edits, pos, reinterpret_cast<std::uint8_t*>(cut.data()), std::size_t(cut.size()));
    QCOMPARE(cut.toHex(' '), start.toHex(' '));

    edits.clear();
    QCOMPARE(SF_PsCutEnd(bytes, std::size_t(padded.size()), pos, pos, SF_VIDEO_H264, &edits), endAt);
    if (endAt > pos) {
        cut = data.left(int(endAt - pos));
        // Applied block by block, as a stream delivers them.
        for (int at = 0; at < cut.size(); at += 7)
            SF_ApplyEdits(edits, pos + at, reinterpret_cast<std::uint8_t*>(cut.data()) + at,
                          std::size_t(std::min<int>(7, int(cut.size()) - at)));
        QCOMPARE(cut.toHex(' '), end.toHex(' '));
    } else {
        QVERIFY(edits.empty());
    }

    // Bytes that are neither a pack nor a PES are cut as they are.
    edits.clear();
    QVERIFY(!SF_PsCutStart(bytes + 1, std::size_t(padded.size() - 1), pos + 1, SF_VIDEO_H264, &edits));
    QCOMPARE(SF_PsCutEnd(bytes + 1, std::size_t(padded.size() - 1), pos + 1, pos + 1, SF_VIDEO_H264, &edits),
             std::int64_t(-1));
    QVERIFY(edits.empty());
}

// The pack holds its PES right behind its header, nowhere else.
void TestStreamHeader::packHoldsItsPackets()
{
    for (const bool mpeg2 : {false, true}) {
        const QByteArray pack = PackHeader(mpeg2);
        const QByteArray first = Pes(mpeg2, kTail + kPicture);
        const QByteArray padded = pack + first + Pes(mpeg2, kKeyframe) + pack;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.constData());
        const std::size_t size = std::size_t(padded.size());
        QVERIFY(SF_PsPackHolds(bytes, size, std::size_t(pack.size())));
        QVERIFY(SF_PsPackHolds(bytes, size, std::size_t(pack.size() + first.size())));
        QVERIFY(!SF_PsPackHolds(bytes, size, std::size_t(pack.size()) + 1));
        QVERIFY(!SF_PsPackHolds(bytes + pack.size(), size - pack.size(), std::size_t(first.size())));
    }
}

// A cut at a keyframe's PES that no pack header comes before (camera-like streams write one every
// ~0.5 MB): the packet before it becomes a pack header and padding, so that the cut starts with a
// pack that leads to the keyframe's PES; with no room for that, the cut starts at the PES.
void TestStreamHeader::programStreamCutBegin_data()
{
    QTest::addColumn<bool>("mpeg2");
    QTest::addColumn<int>("beforeBytes");  // the payload of the packet before the keyframe's PES
    QTest::addColumn<bool>("packMade");
    for (const bool mpeg2 : {false, true}) {
        const char* kind = mpeg2 ? "MPEG-2" : "MPEG-1";
        QTest::addRow("%s, a PES before it", kind) << mpeg2 << 2000 << true;
        // A pack header (12 or 14 bytes) and a padding packet's 6: the PES's header is 11 or 14 bytes.
        QTest::addRow("%s, a PES just large enough before it", kind) << mpeg2 << (mpeg2 ? 6 : 7) << true;
        QTest::addRow("%s, a PES a byte too small before it", kind) << mpeg2 << (mpeg2 ? 5 : 6) << false;
        QTest::addRow("%s, a PES too small before it", kind) << mpeg2 << 1 << false;
        QTest::addRow("%s, nothing before it", kind) << mpeg2 << -1 << false;
    }
}

void TestStreamHeader::programStreamCutBegin()
{
    QFETCH(bool, mpeg2);
    QFETCH(int, beforeBytes);
    QFETCH(bool, packMade);
    const std::int64_t filePos = 5000;  // where the bytes below lie in their file
    const QByteArray before = beforeBytes < 0 ? QByteArray() : Pes(mpeg2, QByteArray(beforeBytes, char(0x5a)));
    const QByteArray keyPes = Pes(mpeg2, kTail + kKeyframe);
    const QByteArray file = before + keyPes + Pes(mpeg2, kPicture);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    const std::int64_t keyAt = filePos + before.size();

    std::vector<SF_ByteEdit> edits;
    const std::int64_t begin = SF_PsCutBegin(bytes, std::size_t(file.size()), filePos, keyAt, SF_VIDEO_H264, &edits);
    QCOMPARE(begin, packMade ? filePos : keyAt);
    QByteArray cut = file.mid(int(begin - filePos));
    for (int at = 0; at < cut.size(); at += 5)
        SF_ApplyEdits(edits, begin + at, reinterpret_cast<std::uint8_t*>(cut.data()) + at,
                      std::size_t(std::min<int>(5, int(cut.size()) - at)));
    // The keyframe's PES with the end of the earlier picture cleared (its time is the keyframe's).
    const QByteArray keyCut = PesHeader(mpeg2, int(kTail.size() + kKeyframe.size())) + QByteArray(kTail.size(), 0) + kKeyframe;
    QCOMPARE(cut.mid(int(keyAt - begin), keyCut.size()).toHex(' '), keyCut.toHex(' '));
    if (packMade) {
        const auto* made = reinterpret_cast<const std::uint8_t*>(cut.constData());
        QVERIFY(SF_PsPackHolds(made, std::size_t(cut.size()), std::size_t(before.size())));
        QCOMPARE(SF_SniffContainer(made, std::size_t(cut.size())), int(SF_CONTAINER_MPEGPS));
        // The pack header takes the form of the stream's PES, and padding fills the rest.
        QCOMPARE(int(made[4] & 0xc0), mpeg2 ? 0x40 : 0x00);
        const int packBytes = mpeg2 ? 14 : 12;
        QCOMPARE(cut.mid(packBytes, 4).toHex(), QByteArray("000001be"));
    }

    // At a pack header the cut is SF_PsCutStart's.
    const QByteArray packed = PackHeader(mpeg2) + keyPes;
    edits.clear();
    QCOMPARE(SF_PsCutBegin(reinterpret_cast<const std::uint8_t*>(packed.constData()), std::size_t(packed.size()), filePos,
                           filePos, SF_VIDEO_H264, &edits),
             filePos);
    QVERIFY(!edits.empty());
    // Nothing a cut can start at: no edits.
    edits.clear();
    QCOMPARE(SF_PsCutBegin(bytes, std::size_t(file.size()), filePos, keyAt + 1, SF_VIDEO_H264, &edits), std::int64_t(-1));
    QVERIFY(edits.empty());
}

// The pack header made in front of a keyframe's PES carries a system clock that a demuxer reads as
// the time the pack arrives: no later than the decoding time of the first picture after it (its
// DTS where the PES has one, which comes before its PTS with B-frames), else the decoder waits on
// it or drops the picture as late.
void TestStreamHeader::programStreamCutBeginClock_data()
{
    QTest::addColumn<bool>("mpeg2");
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<qint64>("dts");  // -1: the PES has a PTS alone
    for (const bool mpeg2 : {false, true}) {
        const char* kind = mpeg2 ? "MPEG-2" : "MPEG-1";
        QTest::addRow("%s, PTS alone", kind) << mpeg2 << qint64(900000) << qint64(-1);
        // A decoding time well before the picture's time: a clock taken from the PTS passes it.
        QTest::addRow("%s, PTS and DTS", kind) << mpeg2 << qint64(900000) << qint64(840000);
        QTest::addRow("%s, PTS and DTS, high bits", kind) << mpeg2 << qint64(0x1f0000000) << qint64(0x1f0000000 - 60000);
    }
}

void TestStreamHeader::programStreamCutBeginClock()
{
    QFETCH(bool, mpeg2);
    QFETCH(qint64, pts);
    QFETCH(qint64, dts);
    const std::int64_t filePos = 5000;
    const QByteArray before = Pes(mpeg2, QByteArray(2000, char(0x5a)));
    const QByteArray file = before + TimedPes(mpeg2, pts, dts, kKeyframe) + Pes(mpeg2, kPicture);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    std::vector<SF_ByteEdit> edits;
    QCOMPARE(SF_PsCutBegin(bytes, std::size_t(file.size()), filePos, filePos + before.size(), SF_VIDEO_H264, &edits),
             filePos);
    QByteArray cut = file;
    SF_ApplyEdits(edits, filePos, reinterpret_cast<std::uint8_t*>(cut.data()), std::size_t(cut.size()));
    const auto* made = reinterpret_cast<const std::uint8_t*>(cut.constData());
    QVERIFY(SF_PsPackHolds(made, std::size_t(cut.size()), std::size_t(before.size())));
    const qint64 decoding = dts < 0 ? pts : dts;
    const qint64 clock = PackClock(made);
    QVERIFY2(clock <= decoding && decoding - clock <= 90000,
             qPrintable(QStringLiteral("clock %1, first decoding time %2").arg(clock).arg(decoding)));
}

// A demuxer's parser gives a picture whose first start code lies in the last bytes of a PES to the
// PES after it, and so the locator (and an index made with it) finds a keyframe at the pack after
// the one its first bytes are in. The cut at that pack starts with the PES before, whose earlier
// pictures are cleared, and the cut up to it clears the keyframe's bytes there: the keyframe is
// whole after the one cut and nothing of it ends the other. Rows: how many bytes of the keyframe
// (SPS, PPS, IDR slice) the PES before holds; that PES behind a pack header, or behind a PES of a
// stream that writes a pack header only every so many packets (the cut is then at the PES).
void TestStreamHeader::programStreamKeyframeAtPesEnd_data()
{
    QTest::addColumn<bool>("mpeg2");
    QTest::addColumn<bool>("packs");
    QTest::addColumn<int>("split");    // bytes of the keyframe in the PES before
    QTest::addColumn<bool>("before");  // whether it begins there
    for (const bool mpeg2 : {false, true}) {
        for (const bool packs : {true, false}) {
            const char* kind = mpeg2 ? "MPEG-2" : "MPEG-1";
            const char* cut = packs ? "at a pack" : "at a PES";
            QTest::addRow("%s, %s, a four-byte start code's zero byte before", kind, cut)
                << mpeg2 << packs << 1 << false;
            QTest::addRow("%s, %s, two zeros of the start code before", kind, cut) << mpeg2 << packs << 2 << true;
            QTest::addRow("%s, %s, the zeros of the start code before", kind, cut) << mpeg2 << packs << 3 << true;
            QTest::addRow("%s, %s, the start code before", kind, cut) << mpeg2 << packs << 4 << true;
            QTest::addRow("%s, %s, the start code and type before", kind, cut) << mpeg2 << packs << 5 << true;
            QTest::addRow("%s, %s, the SPS before", kind, cut) << mpeg2 << packs << 8 << true;
            QTest::addRow("%s, %s, up to the slice's start code before", kind, cut) << mpeg2 << packs << 14 << true;
            QTest::addRow("%s, %s, the slice's start code and type before", kind, cut) << mpeg2 << packs << 17 << true;
        }
    }
}

void TestStreamHeader::programStreamKeyframeAtPesEnd()
{
    QFETCH(bool, mpeg2);
    QFETCH(bool, packs);
    QFETCH(int, split);
    QFETCH(bool, before);
    const std::int64_t filePos = 7000;  // where the bytes below lie in their file
    const QByteArray pictures = kTail + kPicture;
    const QByteArray slice = Bytes({0x21, 0x43, 0x10});  // the rest of the keyframe's slice
    const QByteArray after = kKeyframe.mid(split) + slice;
    // A pack header only every so many packets: a PES of another picture before, none between.
    const QByteArray lead = packs ? QByteArray() : PackHeader(mpeg2) + Pes(mpeg2, QByteArray(2000, char(0x5a)));
    const QByteArray first = (packs ? PackHeader(mpeg2) : QByteArray()) + Pes(mpeg2, pictures + kKeyframe.left(split));
    const QByteArray second = (packs ? PackHeader(mpeg2) : QByteArray()) + Pes(mpeg2, after);
    const QByteArray file = lead + first + second + Pes(mpeg2, kPicture);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    const std::size_t size = std::size_t(file.size());
    const std::int64_t firstAt = filePos + lead.size() + (packs ? PackHeader(mpeg2).size() : 0);  // its PES
    const std::int64_t keyAt = filePos + lead.size() + first.size();  // where the keyframe was found

    QCOMPARE(SF_PsKeyframeBegin(bytes, size, filePos, keyAt, SF_VIDEO_H264), before ? firstAt : keyAt);
    // Without the PES before whole, it cannot be told.
    const std::size_t cutShort = std::size_t(keyAt - filePos) - 3;
    QCOMPARE(SF_PsKeyframeBegin(bytes + cutShort, size - cutShort, keyAt - 3, keyAt, SF_VIDEO_H264), std::int64_t(-1));

    // The cut from the keyframe: a pack first, then nothing but zeros before the keyframe's bytes.
    std::vector<SF_ByteEdit> edits;
    const std::int64_t begin = SF_PsCutBegin(bytes, size, filePos, keyAt, SF_VIDEO_H264, &edits);
    QVERIFY(begin >= filePos && begin <= (before ? firstAt : keyAt));
    QByteArray cut = file.mid(int(begin - filePos));
    SF_ApplyEdits(edits, begin, reinterpret_cast<std::uint8_t*>(cut.data()), std::size_t(cut.size()));
    QCOMPARE(SF_SniffContainer(reinterpret_cast<const std::uint8_t*>(cut.constData()), std::size_t(cut.size())),
             int(SF_CONTAINER_MPEGPS));
    QCOMPARE(WithoutZeros(VideoData(cut), true).toHex(' '),
             WithoutZeros(kKeyframe + slice + kPicture, true).toHex(' '));

    // The cut up to the keyframe: the pictures before it, then nothing but zeros.
    edits.clear();
    const std::int64_t end = SF_PsCutEnd(bytes, size, filePos, keyAt, SF_VIDEO_H264, &edits);
    QCOMPARE(end, keyAt);
    cut = file.left(int(end - filePos));
    for (int at = 0; at < cut.size(); at += 7)
        SF_ApplyEdits(edits, filePos + at, reinterpret_cast<std::uint8_t*>(cut.data()) + at,
                      std::size_t(std::min<int>(7, int(cut.size()) - at)));
    const QByteArray earlier = packs ? QByteArray() : QByteArray(2000, char(0x5a));
    QCOMPARE(WithoutZeros(VideoData(cut), false).toHex(' '), (earlier + pictures).toHex(' '));
}

QTEST_GUILESS_MAIN(TestStreamHeader)
#include "tst_streamheader.moc"
