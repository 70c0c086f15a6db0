#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtk/WallClock.h"
#include "platform/rtk/rtk_test.h"
#include "platform/streamfmt/PacketLocator.h"
#include "platform/streamfmt/streamfmt.h"
#include "tests/support/PesEdges.h"
#include "tools/varpen-sample/SampleCode.h"
#include "tools/varpen-sample/SampleGen.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

SampleCode::Mark firstMarkFrom(const QString& path, std::int64_t pos, bool program_stream)
{
    return SampleCode::read(SampleGen::DecodeFirstPicture(path, pos, program_stream));
}

struct Keys {
    std::vector<SF_PacketInfo> keys;
    std::int64_t packets = 0;
};

Keys scan(std::int64_t h)
{
    Keys k;
    k.packets = SF_LocatorScan(
        h,
        [](const SF_PacketInfo* p, void* user) {
            if (p->key)
                static_cast<std::vector<SF_PacketInfo>*>(user)->push_back(*p);
        },
        &k.keys);
    return k;
}

// One 188-byte transport packet read for the tests: its PID, and whether it begins a PES (and the
// PES's PTS when it carries one) or a program table section.
struct TsPacket {
    int pid = -1;
    bool pesStart = false;
    std::int64_t pts = -1;
    bool tableStart = false;
};

TsPacket readTsPacket(const QByteArray& bytes, std::int64_t at)
{
    TsPacket t;
    if (at < 0 || at + 188 > bytes.size())
        return t;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at);
    if (p[0] != 0x47)
        return t;
    t.pid = ((p[1] & 0x1f) << 8) | p[2];
    const int afc = (p[3] >> 4) & 3;
    if (!(p[1] & 0x40) || !(afc & 1))
        return t;
    const int off = 4 + ((afc & 2) ? 1 + p[4] : 0);
    if (off + 14 > 188)
        return t;
    if (p[off] == 0 && p[off + 1] == 0 && p[off + 2] == 1) {
        t.pesStart = true;
        if (p[off + 7] & 0x80) {
            const std::uint8_t* q = p + off + 9;
            t.pts = (std::int64_t((q[0] >> 1) & 7) << 30) | (std::int64_t(q[1]) << 22) |
                    (std::int64_t(q[2] >> 1) << 15) | (std::int64_t(q[3]) << 7) | (q[4] >> 1);
        }
    } else {
        t.tableStart = true;
    }
    return t;
}

const std::int64_t kStart = rtk::WallToTime(rtk::LocalFields{2024, 1, 30, 10, 0, 0});

// Checks that each keyframe the locator found in a program stream lies at a pack and starts the
// second its picture shows, at the time the locator gave it.
void checkKeyframesAtPacks(const QString& path, const std::vector<SF_PacketInfo>& keys)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const SF_PacketInfo& key : keys) {
        const QByteArray where = QByteArray::number(qint64(key.pos));
        QVERIFY2(bytes.mid(int(key.pos), 4) == QByteArray("\x00\x00\x01\xba", 4), where);
        const SampleCode::Mark m = firstMarkFrom(path, key.pos, true);
        QVERIFY2(m.valid, where);
        QCOMPARE(m.time, key.time);
        QCOMPARE(m.frame, 0);  // keyframes start their seconds
    }
}

}  // namespace

class TestPacketLocator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startAndEndMode_data();
    void startAndEndMode();
    void programStreamKeyframes_data();
    void programStreamKeyframes();
    void programStreamPicturesAtPesEnds_data();
    void programStreamPicturesAtPesEnds();
    void foreignHeaderCountsFromCallersStart();
    void untrustedFiles_data();
    void untrustedFiles();
    void unreadableOrFifoRefusedAtOnce_data();
    void unreadableOrFifoRefusedAtOnce();
    void readsFarLessThanTheFile();
    void handlesAreIndependentAcrossThreads();
    void firstVideoPts_data();
    void firstVideoPts();
    void lastVideoPts_data();
    void lastVideoPts();
    void recordedEnd_data();
    void recordedEnd();
    void transportStreamKeyframesAtTheirTables_data();
    void transportStreamKeyframesAtTheirTables();

private:
    QString segment(const QString& name) const { return m_dir.filePath(name); }
    QString writeTemp(const QByteArray& bytes)
    {
        const QString path = segment(QStringLiteral("temp-%1.mp4").arg(m_temps++));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }
    int m_temps = 0;
    QTemporaryDir m_dir;
};

void TestPacketLocator::initTestCase()
{
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(m_dir.isValid());
    struct Set {
        const char* name;
        int duration, keyint, bframes;
        bool audio, ps;
    } sets[] = {
        {"plain.mp4", 8, 25, 0, false, false},
        {"longgop.mp4", 8, 60, 0, false, false},  // keyframes every 2.4 s, not on second boundaries
        {"bframes.mp4", 8, 25, 2, true, false},
        {"ps.mp4", 8, 25, 0, false, true},
        {"ps-bframes.mp4", 8, 25, 2, false, true},
        {"big.mp4", 60, 25, 0, false, false},
    };
    for (const Set& s : sets) {
        SampleGen::SegmentParams p;
        p.channel = 3;
        p.start_time = kStart;
        p.duration_s = s.duration;
        p.width = 176;
        p.height = 144;
        p.keyint = s.keyint;
        p.bframes = s.bframes;
        p.audio = s.audio;
        p.program_stream = s.ps;
        QString error;
        QVERIFY2(SampleGen::WriteSegment(segment(QString::fromLatin1(s.name)), p, nullptr, &error), qPrintable(error));
    }
}

void TestPacketLocator::startAndEndMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ps");
    QTest::addColumn<int>("duration");
    QTest::newRow("ts") << "plain.mp4" << false << 8;
    QTest::newRow("ts long gop") << "longgop.mp4" << false << 8;
    QTest::newRow("ts b-frames + audio") << "bframes.mp4" << false << 8;
    QTest::newRow("program stream") << "ps.mp4" << true << 8;
}

void TestPacketLocator::startAndEndMode()
{
    QFETCH(QString, name);
    QFETCH(bool, ps);
    QFETCH(int, duration);
    const QString path = segment(name);
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), 0);
    QVERIFY(h >= 0);
    SF_StreamInfo info;
    QVERIFY(SF_LocatorGetInfo(h, &info));
    QCOMPARE(info.has_header, 1);
    QCOMPARE(info.container, ps ? int(SF_CONTAINER_MPEGPS) : int(SF_CONTAINER_MPEGTS));
    QCOMPARE(info.start_time, kStart);
    const Keys k = scan(h);
    if (ps)  // a program stream's PES may carry several pictures, only the first with a time
        QVERIFY(k.packets > 0 && k.packets <= duration * 25);
    else
        QCOMPARE(k.packets, std::int64_t(duration * 25));
    QVERIFY(k.keys.size() >= 2);

    // Reference: the time each keyframe position shows, read from the picture itself. In a
    // program stream a demuxer starts at a pack header: each position is one.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<std::int64_t> keyTimes;
    for (const SF_PacketInfo& key : k.keys) {
        if (ps)
            QCOMPARE(bytes.mid(int(key.pos), 4), QByteArray("\x00\x00\x01\xba", 4));
        const SampleCode::Mark m = firstMarkFrom(path, key.pos, ps);
        QVERIFY2(m.valid, qPrintable(QStringLiteral("no picture decodes from keyframe at %1").arg(key.pos)));
        QCOMPARE(m.channel, 3);
        QCOMPARE(m.time, key.time);
        keyTimes.push_back(m.time);
    }

    for (std::int64_t t = kStart - 2; t <= kStart + duration + 1; ++t) {
        const std::int64_t start = SF_LocatorFindPacket(h, t, SF_LOCATE_START);
        const std::int64_t end = SF_LocatorFindPacket(h, t, SF_LOCATE_END);
        const std::int64_t startOrLast = SF_LocatorFindPacket(h, t, SF_LOCATE_START_OR_LAST);
        const QByteArray where = QByteArray::number(qint64(t - kStart));
        // The same keyframe, and past the last picture the last keyframe.
        QVERIFY2(startOrLast == (start == -1 ? k.keys.back().pos : start), where);
        // Start mode: the keyframe whose picture time <= target < the next keyframe's.
        if (t >= kStart + duration) {
            QVERIFY2(start == -1, where);
        } else {
            auto it =
                std::find_if(k.keys.begin(), k.keys.end(), [&](const SF_PacketInfo& p) { return p.pos == start; });
            QVERIFY2(it != k.keys.end(), where);
            const std::size_t i = std::size_t(it - k.keys.begin());
            if (t >= kStart)
                QVERIFY2(keyTimes[i] <= t, where);
            else
                QVERIFY2(i == 0, where);
            // The next keyframe comes after the start of the target second (exact time, not seconds).
            if (i + 1 < k.keys.size())
                QVERIFY2(k.keys[i + 1].pts - SF_PTS_CLOCK > (t - kStart) * SF_PTS_CLOCK, where);
        }
        // End mode: the first keyframe later than the wanted second.
        auto later = std::find_if(keyTimes.begin(), keyTimes.end(), [&](std::int64_t kt) { return kt > t; });
        const std::int64_t expectEnd = later == keyTimes.end() ? -1 : k.keys[std::size_t(later - keyTimes.begin())].pos;
        QVERIFY2(end == expectEnd, where);
    }
    // Extreme times: nothing after the end of time, the first keyframe before its start.
    QCOMPARE(SF_LocatorFindPacket(h, std::numeric_limits<std::int64_t>::max(), SF_LOCATE_START), std::int64_t(-1));
    QCOMPARE(SF_LocatorFindPacket(h, std::numeric_limits<std::int64_t>::max(), SF_LOCATE_END), std::int64_t(-1));
    QCOMPARE(SF_LocatorFindPacket(h, std::numeric_limits<std::int64_t>::max(), SF_LOCATE_START_OR_LAST),
             k.keys.back().pos);
    QCOMPARE(SF_LocatorFindPacket(h, std::numeric_limits<std::int64_t>::min(), SF_LOCATE_START), k.keys.front().pos);
    QCOMPARE(SF_LocatorFindPacket(h, std::numeric_limits<std::int64_t>::min(), SF_LOCATE_END), k.keys.front().pos);
    QVERIFY(SF_LocatorClose(h));
    QVERIFY(!SF_LocatorClose(h));
    QCOMPARE(SF_LocatorFindPacket(h, kStart, SF_LOCATE_START), std::int64_t(-1));
}

// A program stream's keyframes, as the index of a recording lists them: each at the pack header a
// demuxer starts from, each with the time of its own picture, also with B-frames (where the
// keyframe's PES carries the time of an earlier picture, not its own).
void TestPacketLocator::programStreamKeyframes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("program stream") << "ps.mp4";
    QTest::newRow("program stream, b-frames") << "ps-bframes.mp4";
}

void TestPacketLocator::programStreamKeyframes()
{
    QFETCH(QString, name);
    const QString path = segment(name);
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), 0);
    QVERIFY(h >= 0);
    const Keys k = scan(h);
    SF_LocatorClose(h);
    QCOMPARE(k.keys.size(), std::size_t(8));  // one a second
    checkKeyframesAtPacks(path, k.keys);
}

// The demuxer's parser gives a picture whose first start code lies in the last bytes of a PES to
// the PES after it (its position and its timestamps), and gives those timestamps again to the
// picture that begins there, whose they are. In another recorder's program stream with B-frames,
// as the sample maker writes one from these start times: a keyframe found there is at the pack
// that holds its first bytes; a picture given a later one's time does not make the frame the
// stream is measured by two (which timed the keyframes late: a start one keyframe early). Each
// keyframe has its own time and starts its second.
//
// Where the start codes fall depends on every byte the encoder writes before them: a start time
// shows the edge only while the sample pictures stay as they are. The stream is scanned first, so
// that a change of the pictures fails here rather than leaving the edge untried (then pick another
// start time: about one in a hundred puts a keyframe there, one in ninety a picture among the first
// times). A file is written as the folder command writes its file of that recording number (the
// number in its marks, its first PTS): the files of tst_download_ps_sweep's set of these edges.
enum class PesEnd { Keyframe, FirstTimes };
Q_DECLARE_METATYPE(PesEnd)

void TestPacketLocator::programStreamPicturesAtPesEnds_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("recording");
    QTest::addColumn<PesEnd>("edge");
    QTest::newRow("a keyframe's start code at a PES's end") << QTime(14, 13, 23) << 2 << PesEnd::Keyframe;
    QTest::newRow("a picture at a PES's end, the first timed pictures") << QTime(14, 9, 33) << 1 << PesEnd::FirstTimes;
}

void TestPacketLocator::programStreamPicturesAtPesEnds()
{
    QFETCH(QTime, start);
    QFETCH(int, recording);
    QFETCH(PesEnd, edge);
    SampleGen::SegmentParams p;
    p.channel = 1;
    p.recording = recording;
    p.start_time = rtk::WallToTime(rtk::LocalFields{2024, 1, 30, start.hour(), start.minute(), start.second()});
    p.duration_s = 6;
    p.width = 704;
    p.height = 576;
    p.bframes = 2;
    p.program_stream = true;
    p.header = SampleGen::SegmentParams::Header::Other;
    p.first_pts = 3600000 + recording * 1234567;
    const QString path = segment(QStringLiteral("pes-ends-%1.mp4").arg(start.toString(QStringLiteral("hhmmss"))));
    QString error;
    QVERIFY2(SampleGen::WriteSegment(path, p, nullptr, &error), qPrintable(error));

    const PesEdges::Scan pictures = PesEdges::ScanFile(path);
    QVERIFY2(pictures.Ok(), qPrintable(pictures.Describe()));
    const bool shown = edge == PesEnd::Keyframe ? !pictures.KeyframesBeforeTheirPack().empty()
                                                : pictures.BorrowedTimesMismeasureTheFrame();
    QVERIFY2(shown, qPrintable(QStringLiteral("the sample pictures from %1 no longer put a start code there: %2")
                                   .arg(start.toString(Qt::ISODate), pictures.Describe())));

    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), p.start_time);
    QVERIFY(h >= 0);
    const auto close = qScopeGuard([h] { SF_LocatorClose(h); });
    const Keys k = scan(h);
    QCOMPARE(k.keys.size(), std::size_t(p.duration_s));  // one a second
    checkKeyframesAtPacks(path, k.keys);
    if (QTest::currentTestFailed())
        return;
    for (const SF_PacketInfo& key : k.keys) {
        QCOMPARE(key.pts, p.first_pts + (key.time - p.start_time) * SF_PTS_CLOCK);
        QCOMPARE(SF_LocatorFindPacket(h, key.time, SF_LOCATE_START), key.pos);
    }
}

void TestPacketLocator::foreignHeaderCountsFromCallersStart()
{
    QFile in(segment(QStringLiteral("plain.mp4")));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes.replace(0, 40, QByteArray(40, 'X'));
    const QString path = segment(QStringLiteral("foreign.mp4"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const std::int64_t fallback = kStart + 3600;  // the file name's start, an hour later
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), fallback);
    QVERIFY(h >= 0);
    SF_StreamInfo info;
    QVERIFY(SF_LocatorGetInfo(h, &info));
    QCOMPARE(info.has_header, 0);
    QCOMPARE(info.data_offset, std::int64_t(40));
    QCOMPARE(info.start_time, fallback);
    const Keys k = scan(h);
    QCOMPARE(k.keys.front().time, fallback);
    const std::int64_t pos = SF_LocatorFindPacket(h, fallback + 5, SF_LOCATE_START);
    QCOMPARE(firstMarkFrom(path, pos, false).time, kStart + 5);  // the picture still shows its own time
    QCOMPARE(SF_LocatorFindPacket(h, kStart + 5, SF_LOCATE_END), k.keys.front().pos);
    SF_LocatorClose(h);

    // No header at all: the stream starts at byte 0, positions stay absolute.
    const QString raw = segment(QStringLiteral("raw.ts"));
    QFile rawOut(raw);
    QVERIFY(rawOut.open(QIODevice::WriteOnly));
    rawOut.write(bytes.mid(40));
    rawOut.close();
    const std::int64_t r = SF_LocatorOpen(QFile::encodeName(raw).constData(), fallback);
    QVERIFY(r >= 0);
    QVERIFY(SF_LocatorGetInfo(r, &info));
    QCOMPARE(info.has_header, 0);
    QCOMPARE(info.data_offset, std::int64_t(0));
    QCOMPARE(SF_LocatorFindPacket(r, fallback + 5, SF_LOCATE_START), pos - 40);
    SF_LocatorClose(r);
}

void TestPacketLocator::untrustedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QFile in(segment(QStringLiteral("plain.mp4")));
    in.open(QIODevice::ReadOnly);
    const QByteArray good = in.readAll();
    QByteArray garbage(256 * 1024, '\0');
    quint32 x = 7;
    for (char& c : garbage)
        c = char((x = x * 1664525u + 1013904223u) >> 24);
    // Sync bytes in the right places but nothing behind them.
    QByteArray fakeTs(188 * 400, '\xff');
    for (int i = 0; i < fakeTs.size(); i += 188)
        fakeTs[i] = 0x47;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("short header") << good.left(20) << false;
    QTest::newRow("header only") << good.left(40) << false;
    QTest::newRow("header and one packet") << good.left(40 + 188) << false;
    QTest::newRow("garbage") << garbage << false;
    QTest::newRow("header then garbage") << good.left(40) + garbage << false;
    QTest::newRow("sync bytes only") << good.left(40) + fakeTs << false;
    QTest::newRow("truncated mid-packet") << good.left(good.size() / 2 + 77) << true;
    QTest::newRow("tail garbage") << good.left(good.size() / 2) + garbage.left(5000) << true;
}

void TestPacketLocator::untrustedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    const QString path = segment(QStringLiteral("untrusted.mp4"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), kStart);
    QCOMPARE(h >= 0, opens);
    if (h < 0)
        return;
    // Every query answers (a position inside the file or -1) without hanging.
    for (std::int64_t t = kStart - 1; t <= kStart + 9; ++t) {
        for (int mode : {int(SF_LOCATE_START), int(SF_LOCATE_END)}) {
            const std::int64_t pos = SF_LocatorFindPacket(h, t, mode);
            QVERIFY(pos >= -1 && pos < bytes.size());
        }
    }
    QVERIFY(SF_LocatorFindPacket(h, kStart + 1, SF_LOCATE_START) >= 40);  // the first half still has keyframes
    QCOMPARE(SF_LocatorFindPacket(h, kStart + 7, SF_LOCATE_START), std::int64_t(-1));
    QCOMPARE(SF_LocatorFindPacket(h, kStart, 7), std::int64_t(-1));  // unknown mode
    SF_LocatorClose(h);
    QCOMPARE(SF_LocatorOpen(nullptr, 0), std::int64_t(-1));
    QCOMPARE(SF_LocatorOpen(QFile::encodeName(m_dir.path()).constData(), 0), std::int64_t(-1));  // a folder
    QCOMPARE(SF_LocatorOpen("/nonexistent/x.mp4", 0), std::int64_t(-1));
}

// A segment that cannot be read ends the open at once: a FIFO that no one writes (the demuxer
// would wait for its data for ever), a file of mode 000 (refused to root too, through the file
// layer's seam).
void TestPacketLocator::unreadableOrFifoRefusedAtOnce_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("fifo") << true;
    QTest::newRow("mode 000") << false;
}

void TestPacketLocator::unreadableOrFifoRefusedAtOnce()
{
    QFETCH(bool, fifo);
    const QByteArray path = QFile::encodeName(segment(QStringLiteral("lost.mp4")));
    ::unlink(path.constData());
    if (fifo) {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else {
        QVERIFY(QFile::copy(segment(QStringLiteral("plain.mp4")), QString::fromLocal8Bit(path)));
        QCOMPARE(::chmod(path.constData(), 0), 0);
    }
    rtk_test_SetRefuseUnreadable(true);
    auto open = std::async(std::launch::async, [path] { return SF_LocatorOpen(path.constData(), kStart); });
    // Not a measure of speed: an open that waits for a writer would never come back by itself.
    const bool returned = open.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!returned) {
        const int writer = ::open(path.constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    const std::int64_t h = open.get();
    rtk_test_SetRefuseUnreadable(false);
    QVERIFY2(returned, "the open waited for a writer");
    QCOMPARE(h, std::int64_t(-1));
    ::unlink(path.constData());
}

void TestPacketLocator::readsFarLessThanTheFile()
{
    const QString path = segment(QStringLiteral("big.mp4"));
    const std::int64_t size = QFileInfo(path).size();
    for (std::int64_t offset : {5, 31, 58}) {
        const std::int64_t h = SF_LocatorOpen(QFile::encodeName(path).constData(), 0);
        QVERIFY(h >= 0);
        const std::int64_t pos = SF_LocatorFindPacket(h, kStart + offset, SF_LOCATE_START);
        QVERIFY(pos > 0);
        QCOMPARE(firstMarkFrom(path, pos, false).time, kStart + offset);
        const std::int64_t read = SF_LocatorBytesRead(h);
        QVERIFY2(read * 4 < size, qPrintable(QStringLiteral("read %1 of %2 bytes").arg(read).arg(size)));
        SF_LocatorClose(h);
    }
}

void TestPacketLocator::handlesAreIndependentAcrossThreads()
{
    const QByteArray path = QFile::encodeName(segment(QStringLiteral("plain.mp4")));
    const std::int64_t shared = SF_LocatorOpen(path.constData(), 0);
    QVERIFY(shared >= 0);
    const std::int64_t expected = SF_LocatorFindPacket(shared, kStart + 4, SF_LOCATE_START);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            const std::int64_t own = SF_LocatorOpen(path.constData(), 0);
            for (int n = 0; n < 10; ++n) {
                if (SF_LocatorFindPacket(i % 2 ? shared : own, kStart + 4, SF_LOCATE_START) != expected)
                    ++wrong;
            }
            SF_LocatorClose(own);
        });
    }
    for (auto& t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
    SF_LocatorClose(shared);
}

QTEST_MAIN(TestPacketLocator)
// The PTS a stream of another recorder is timed from: its first timed video picture's, read from
// the stream's first bytes as they come (after a header of any kind), whatever comes before it
// (sound, pictures without a time), across the wrap of the 33-bit clock. Too few bytes tell none.
void TestPacketLocator::firstVideoPts_data()
{
    QTest::addColumn<bool>("ps");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("bframes");
    QTest::addColumn<qint64>("firstPts");
    QTest::addColumn<int>("audioLeadMs");
    QTest::addColumn<bool>("dropSomePts");
    using H = SampleGen::SegmentParams::Header;
    const qint64 nearWrap = SF_PTS_WRAP - 2 * 3600;  // the clock wraps 80 ms into the stream
    for (const bool ps : {false, true}) {
        for (const H header : {H::Other, H::None}) {
            for (const int bframes : {0, 2}) {
                for (const qint64 pts : {qint64(90000), qint64(123456789), nearWrap}) {
                    QTest::addRow("%s, %s header, %d B, first PTS %lld", ps ? "PS" : "TS",
                                  header == H::Other ? "other" : "no", bframes, pts)
                        << ps << int(header) << bframes << pts << 0 << false;
                }
            }
        }
        QTest::addRow("%s, pictures without a time", ps ? "PS" : "TS")
            << ps << int(H::Other) << 0 << qint64(5400000) << 0 << true;
    }
    // A program stream of the sample maker holds pictures only; a transport stream has its sound.
    QTest::newRow("TS, sound 300 ms before the first picture")
        << false << int(H::Other) << 2 << qint64(180000) << 300 << false;
}

void TestPacketLocator::firstVideoPts()
{
    QFETCH(bool, ps);
    QFETCH(int, header);
    QFETCH(int, bframes);
    QFETCH(qint64, firstPts);
    QFETCH(int, audioLeadMs);
    QFETCH(bool, dropSomePts);
    SampleGen::SegmentParams p;
    p.start_time = kStart;
    p.duration_s = 1;
    p.width = 176;
    p.height = 144;
    p.bframes = bframes;
    p.program_stream = ps;
    p.header = SampleGen::SegmentParams::Header(header);
    p.first_pts = firstPts;
    p.audio = audioLeadMs > 0;
    p.audio_lead_ms = audioLeadMs;
    p.drop_some_pts = dropSomePts;
    QByteArray bytes;
    QString error;
    QVERIFY2(SampleGen::EncodeSegment(p, &bytes, nullptr, &error), qPrintable(error));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    int container = 0;
    const int at = SF_StreamOffset(data, std::size_t(bytes.size()), &container);
    QVERIFY(at >= 0);
    QCOMPARE(container, int(ps ? SF_CONTAINER_MPEGPS : SF_CONTAINER_MPEGTS));
    std::int64_t pts = -1;
    QVERIFY(SF_FirstVideoPts(data + at, std::size_t(bytes.size() - at), &pts));
    QCOMPARE(qint64(pts), firstPts % SF_PTS_WRAP);

    // The libav demuxer agrees on the first timed picture (it counts a wrapped clock on).
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(writeTemp(bytes)).constData(), kStart);
    QVERIFY(h >= 0);
    SF_StreamInfo info{};
    QVERIFY(SF_LocatorGetInfo(h, &info));
    SF_LocatorClose(h);
    QCOMPARE(qint64(SF_PtsDistance(info.first_pts, pts)), qint64(0));

    // The first picture's packet cut short, or no stream data at all: no time.
    const std::size_t short_bytes = ps ? 20 : 188 * 2;
    pts = -1;
    QVERIFY(!SF_FirstVideoPts(data + at, short_bytes, &pts));
    QCOMPARE(qint64(pts), qint64(-1));
    QVERIFY(!SF_FirstVideoPts(data, 0, nullptr));
}

// The PTS of the last picture shown, from a stream's last bytes taken from any byte on (mid
// packet, mid pack, mid PES): the latest of the pictures there, as the demuxer times its packets,
// with B-frames (the last picture decoded is not the last shown), across the 33-bit wrap, in
// program streams with a pack per picture and camera-like ones with a pack every ~0.5 MB.
void TestPacketLocator::lastVideoPts_data()
{
    QTest::addColumn<bool>("ps");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("bframes");
    QTest::addColumn<qint64>("firstPts");
    QTest::addColumn<bool>("camera");
    using H = SampleGen::SegmentParams::Header;
    const qint64 nearWrap = SF_PTS_WRAP - 30 * 3600;  // the clock wraps 1.2 s into the stream
    for (const bool ps : {false, true}) {
        for (const H header : {H::Ours, H::Other, H::None}) {
            for (const int bframes : {0, 2}) {
                QTest::addRow("%s, %s header, %d B", ps ? "PS" : "TS",
                              header == H::Ours    ? "our"
                              : header == H::Other ? "other"
                                                   : "no",
                              bframes)
                    << ps << int(header) << bframes << qint64(90000) << false;
            }
        }
        QTest::addRow("%s, the clock wraps", ps ? "PS" : "TS") << ps << int(H::Other) << 2 << nearWrap << false;
    }
    QTest::newRow("PS, camera-like 720p") << true << int(H::Other) << 2 << qint64(90000) << true;
}

void TestPacketLocator::lastVideoPts()
{
    QFETCH(bool, ps);
    QFETCH(int, header);
    QFETCH(int, bframes);
    QFETCH(qint64, firstPts);
    QFETCH(bool, camera);
    SampleGen::SegmentParams p;
    p.start_time = kStart;
    p.duration_s = 2;
    p.width = camera ? 1280 : 176;
    p.height = camera ? 720 : 144;
    p.camera = camera;
    p.bitrate_kbps = camera ? 4000 : 0;
    p.bframes = bframes;
    p.program_stream = ps;
    p.header = SampleGen::SegmentParams::Header(header);
    p.first_pts = firstPts;
    QByteArray bytes;
    QString error;
    QVERIFY2(SampleGen::EncodeSegment(p, &bytes, nullptr, &error), qPrintable(error));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    int container = 0;
    const int at = SF_StreamOffset(data, std::size_t(bytes.size()), &container);
    QVERIFY(at >= 0);

    // The latest time of the video packets as the demuxer reads them from the start. A transport
    // stream gives each picture its own timed PES: the 50th picture's at 25 fps. The program
    // streams of the sample maker put several pictures in a PES, timed by the first that begins
    // there: the last pictures may lie after it.
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(writeTemp(bytes)).constData(), kStart);
    QVERIFY(h >= 0);
    struct Latest {
        std::int64_t first = -1;
        std::int64_t ahead = -1;
    } latest;
    QVERIFY(SF_LocatorScan(
                h,
                [](const SF_PacketInfo* packet, void* user) {
                    auto* l = static_cast<Latest*>(user);
                    if (l->first < 0)
                        l->first = packet->pts;
                    l->ahead = std::max(l->ahead, SF_PtsDistance(l->first, packet->pts));
                },
                &latest) > 0);
    SF_LocatorClose(h);
    const qint64 want = (latest.first + latest.ahead) & (SF_PTS_WRAP - 1);
    if (!ps)
        QCOMPARE(want, (firstPts + (2 * 25 - 1) * 3600) % SF_PTS_WRAP);

    const std::size_t size = std::size_t(bytes.size());
    // The last eighth of a program stream of small pictures may lie inside its last PES: no time.
    for (const std::size_t from : {std::size_t(at), std::size_t(at) + 1, std::size_t(at) + 188 * 3 + 7, size / 2,
                                   ps ? size / 2 : size * 7 / 8}) {
        std::int64_t pts = -1;
        QVERIFY2(SF_LastVideoPts(data + from, size - from, container, &pts), qPrintable(QString::number(from)));
        if (!ps) {
            QCOMPARE(qint64(pts), want);
            continue;
        }
        // A program stream's last PES may hold the last pictures timed by the first of them: the
        // time found is the demuxer's latest or before it by less than a second, never after it.
        const std::int64_t before = SF_PtsDistance(pts, want);
        QVERIFY2(before >= 0 && before < SF_PTS_CLOCK,
                 qPrintable(QStringLiteral("from %1: %2 for %3").arg(from).arg(pts).arg(want)));
    }
    // Too few bytes, or none of a stream, tell nothing.
    QVERIFY(!SF_LastVideoPts(data + size - 12, 12, container, nullptr));
    const std::vector<std::uint8_t> zeros(64 * 1024, 0);
    QVERIFY(!SF_LastVideoPts(zeros.data(), zeros.size(), SF_CONTAINER_MPEGTS, nullptr));
    QVERIFY(!SF_LastVideoPts(zeros.data(), zeros.size(), SF_CONTAINER_MPEGPS, nullptr));
}

// The end of a recording from its first and last bytes: the second after its last picture's, from
// our header's start (its moment timed from the name, in the name's zone), or from the name's
// start at the first picture of a stream whose header is not ours. A file whose bytes tell no
// time, or cannot be read, has none. Only its head and tail are read.
void TestPacketLocator::recordedEnd_data()
{
    QTest::addColumn<bool>("ps");
    QTest::addColumn<int>("header");
    QTest::addColumn<qint64>("headerMoment");  // -1: a wall-clock header
    QTest::addColumn<qint64>("namedStart");    // from kStart
    QTest::addColumn<QString>("damage");       // "", "zeros", "unreadable"
    QTest::addColumn<qint64>("end");           // from kStart; -1: none
    using H = SampleGen::SegmentParams::Header;
    for (const bool ps : {false, true}) {
        const char* c = ps ? "PS" : "TS";
        QTest::addRow("%s, our header", c) << ps << int(H::Ours) << qint64(-1) << qint64(0) << QString() << qint64(3);
        // Our header rules over the name for its pictures' times.
        QTest::addRow("%s, our header, named 2 s later", c)
            << ps << int(H::Ours) << qint64(-1) << qint64(2) << QString() << qint64(3);
        QTest::addRow("%s, other header", c)
            << ps << int(H::Other) << qint64(-1) << qint64(0) << QString() << qint64(3);
        QTest::addRow("%s, other header, named 5 s later", c)
            << ps << int(H::Other) << qint64(-1) << qint64(5) << QString() << qint64(8);
        QTest::addRow("%s, no header", c) << ps << int(H::None) << qint64(-1) << qint64(0) << QString() << qint64(3);
        QTest::addRow("%s, zeros", c) << ps << int(H::Ours) << qint64(-1) << qint64(0) << QStringLiteral("zeros")
                                      << qint64(-1);
    }
    // Written with the moment in Kolkata (UTC+5:30), named there; read here (Berlin).
    QTest::newRow("moment header, named in another zone")
        << false << int(H::Ours) << qint64(kStart - 19800) << qint64(0) << QString() << qint64(3);
    QTest::newRow("moment header, named a second later")
        << false << int(H::Ours) << qint64(kStart - 19800) << qint64(1) << QString() << qint64(3);
    QTest::newRow("read fails") << false << int(H::Ours) << qint64(-1) << qint64(0) << QStringLiteral("unreadable")
                                << qint64(-1);
}

void TestPacketLocator::recordedEnd()
{
    QFETCH(bool, ps);
    QFETCH(int, header);
    QFETCH(qint64, headerMoment);
    QFETCH(qint64, namedStart);
    QFETCH(QString, damage);
    QFETCH(qint64, end);
    SampleGen::SegmentParams p;
    p.start_time = kStart;
    p.header_moment = headerMoment;
    p.duration_s = 3;
    p.width = 176;
    p.height = 144;
    p.bframes = 2;
    p.program_stream = ps;
    p.header = SampleGen::SegmentParams::Header(header);
    p.first_pts = 123456789;
    QByteArray bytes;
    QString error;
    QVERIFY2(SampleGen::EncodeSegment(p, &bytes, nullptr, &error), qPrintable(error));
    if (damage == QLatin1String("zeros"))
        bytes.fill('\0');
    struct File {
        QByteArray bytes;
        bool fail = false;
        std::int64_t read = 0;
    } file{bytes, damage == QLatin1String("unreadable")};
    const SF_ReadFn read = [](void* user, std::int64_t offset, std::uint8_t* out, std::size_t size) -> std::int64_t {
        auto* f = static_cast<File*>(user);
        if (f->fail || offset < 0 || offset > f->bytes.size())
            return -1;
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(size), f->bytes.size() - offset);
        std::memcpy(out, f->bytes.constData() + offset, std::size_t(n));
        f->read += n;
        return n;
    };
    const std::int64_t got = SF_RecordedEnd(read, &file, bytes.size(), kStart + namedStart);
    QCOMPARE(qint64(got), end < 0 ? qint64(-1) : qint64(kStart + end));

    // A large file: its head and its tail are read, nothing between.
    if (end >= 0) {
        QByteArray large = bytes.left(int(SF_HEADER_SIZE));
        const int at = SF_StreamOffset(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       std::size_t(bytes.size()), nullptr);
        const QByteArray stream = bytes.mid(at);
        large = bytes.left(at);
        // The same stream, with 8 MB of padding packets before its last part.
        const QByteArray padding = ps ? QByteArray("\x00\x00\x01\xbe\xff\xf0", 6) + QByteArray(0xfff0, char(0xff))
                                      : QByteArray("\x47\x1f\xff\x10", 4) + QByteArray(184, char(0xff));
        const int cut = int(stream.size() / 2);
        int head = 0;
        while (head < cut && !(ps ? stream.mid(head, 4) == QByteArray("\x00\x00\x01\xba", 4) && head >= cut / 2
                                  : head >= cut / 2 && head % 188 == 0))
            ++head;
        large += stream.left(head);
        while (large.size() < 8 * 1024 * 1024)
            large += padding;
        large += stream.mid(head);
        File big{large};
        QCOMPARE(qint64(SF_RecordedEnd(read, &big, large.size(), kStart + namedStart)), qint64(kStart + end));
        QVERIFY(big.read <= qint64(2 * SF_SPAN_SEARCH_BYTES));
    }
}

// A transport stream's keyframes start at the program tables the muxer puts right before them and
// take in nothing of the picture before: where a picture fits in one packet (small, still pictures
// at a low quality), its PES start is no table. Each keyframe's position is where a part of the
// file that begins with it starts and where one that ends before it stops: the packets from there
// to the keyframe's PES are tables only, and every packet of the picture before lies behind it.
void TestPacketLocator::transportStreamKeyframesAtTheirTables_data()
{
    QTest::addColumn<int>("crf");
    QTest::addColumn<int>("fps");
    QTest::newRow("pictures of one packet, tables before each") << 51 << 10;
    QTest::newRow("pictures of several packets") << 28 << 25;
}

void TestPacketLocator::transportStreamKeyframesAtTheirTables()
{
    QFETCH(int, crf);
    QFETCH(int, fps);
    SampleGen::SegmentParams p;
    p.start_time = kStart;
    p.duration_s = 6;
    p.width = 176;
    p.height = 144;
    p.fps = fps;
    p.keyint = fps;
    p.crf = crf;
    QByteArray bytes;
    QString error;
    QVERIFY2(SampleGen::EncodeSegment(p, &bytes, nullptr, &error), qPrintable(error));
    const std::int64_t h = SF_LocatorOpen(QFile::encodeName(writeTemp(bytes)).constData(), kStart);
    QVERIFY(h >= 0);
    const auto close = qScopeGuard([h] { SF_LocatorClose(h); });
    const Keys k = scan(h);
    QCOMPARE(k.keys.size(), std::size_t(6));
    int afterOnePacketPicture = 0;
    for (const SF_PacketInfo& key : k.keys) {
        const QString where = QStringLiteral("keyframe at %1 (second %2)").arg(key.pos).arg(key.time - kStart);
        // Tables up to the keyframe's own PES.
        std::int64_t at = key.pos;
        TsPacket t = readTsPacket(bytes, at);
        for (; t.pid >= 0 && !t.pesStart; t = readTsPacket(bytes, at += 188))
            QVERIFY2(t.tableStart, qPrintable(where + QStringLiteral(": packet at %1 is no table").arg(at)));
        QVERIFY2(
            t.pesStart && t.pts == key.pts % SF_PTS_WRAP,
            qPrintable(
                where +
                QStringLiteral(": the first PES from it is at %1, PTS %2 for %3").arg(at).arg(t.pts).arg(key.pts)));
        // The packet right behind it is the last of the picture before (or a table of the stream's
        // start); a picture of one packet shows the row still has the case.
        const TsPacket before = readTsPacket(bytes, key.pos - 188);
        QVERIFY2(!before.tableStart || key.time == kStart, qPrintable(where + QStringLiteral(": a table behind it")));
        afterOnePacketPicture += before.pesStart;
        // The end mode cuts there for the second before.
        if (key.time > kStart)
            QCOMPARE(SF_LocatorFindPacket(h, key.time - 1, SF_LOCATE_END), key.pos);
    }
    if (crf == 51)
        QVERIFY2(afterOnePacketPicture > 0,
                 "no keyframe comes right after a picture of one packet: the row lost its case");
}

#include "tst_packetlocator.moc"
