// Every kind of recording the sample maker writes, through the player layer at every position:
// clips begun at every second of a file (the last one of a file running on into the next) hold
// each picture once with the time of its mark, and stepping through a file shows each mark once,
// in order, at its own time. Played in virtual time on the sweep fixture's folders.
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <map>
#include <mutex>
#include <vector>

#include "platform/streamfmt/PacketLocator.h"
#include "platform/streamfmt/streamfmt.h"
#include "platform/vrend/vrend.h"
#include "platform/vrend/vrend_test.h"
#include "tests/support/DecodeStream.h"
#include "tests/support/SweepKinds.h"
#include "tools/varpen-sample/SampleCode.h"
#include "tools/varpen-sample/SampleGen.h"

namespace {

constexpr std::uint32_t kRing = 2097152;
// The decoded pictures a port keeps ahead of the one shown: as many as the player asks for, or the
// fewest a port keeps (two, as large pictures leave it), so that the decoder is as little ahead of
// the presenter as a loaded machine may leave it, always at the same picture.
constexpr std::uint32_t kPlayerQueue = 15;
constexpr std::uint32_t kShortQueue = 2;
constexpr int kSettle = 20000;
constexpr std::int64_t kUnread = -1;

// What each port showed, picture by picture: the kind played (set before a port plays).
std::mutex g_mutex;
int g_fps = 25;
const sweep::Kind* g_kind = nullptr;

// A picture's place on the kind's written axis (sweep::Kind::Code; kUnread when its mark does not
// read or names no recording of the kind).
std::int64_t Code(const QImage& image, int)
{
    const SampleCode::Mark m = SampleCode::read(image);
    const std::int64_t code = m.valid && g_kind ? g_kind->MarkCode(m.time, m.frame, m.recording) : -1;
    return code < 0 ? kUnread : code;
}
std::map<int, std::vector<std::int64_t>> g_shown;

void OnDisplay(int port, const char* buf, std::int64_t size, int, int, std::int64_t, int type, void*)
{
    const QImage image = vrend_test_FrameLuma(buf, size, type);
    std::lock_guard lock(g_mutex);
    g_shown[port].push_back(Code(image, g_fps));
}

struct ClipOut {
    std::mutex mutex;
    std::vector<std::pair<int, QByteArray>> blocks;  // type, bytes
};
void OnClip(int, int type, const std::uint8_t* data, std::uint32_t size, std::int64_t, void* user)
{
    auto* out = static_cast<ClipOut*>(user);
    std::lock_guard lock(out->mutex);
    out->blocks.push_back({type, QByteArray(reinterpret_cast<const char*>(data), int(size))});
}

// A recording file as the player feeds it: its first 40 bytes open the port, the rest follows;
// and where its pictures' times start: the PTS of the picture at `start` (seconds since 1970).
struct Feed {
    QByteArray bytes;
    std::int64_t start = 0;
    std::int64_t origin_pts = 0;
    bool ours = false;
};
Feed ReadFile(const sweep::File& f)
{
    Feed out;
    QFile file(f.path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    out.bytes = file.readAll();
    SF_StreamHeader h;
    out.ours =
        SF_ParseHeader(reinterpret_cast<const std::uint8_t*>(out.bytes.constData()), std::size_t(out.bytes.size()), &h);
    if (out.ours) {
        out.start = h.start_time;
        out.origin_pts = h.pts_origin;
        return out;
    }
    // As the player times another recorder's file: from its name's start and its first picture.
    out.start = f.start;
    const std::int64_t locator = SF_LocatorOpen(QFile::encodeName(f.path).constData(), f.start);
    SF_StreamInfo info;
    if (locator >= 0 && SF_LocatorGetInfo(locator, &info))
        out.origin_pts = info.first_pts;
    SF_LocatorClose(locator);
    return out;
}

// The pictures of one stream of a clip (its header block and what follows), in the order shown:
// each one's place and time.
struct Picture {
    std::int64_t code;
    std::int64_t pts;
};
std::vector<Picture> DecodeRun(const QByteArray& header, const QByteArray& body, int fps, int* errors)
{
    std::vector<std::int64_t> codes;
    const SampleGen::DecodeReport r = DecodeStream(
        header, body, [&](const QImage& img) { codes.push_back(Code(img, fps)); }, SampleGen::PictureForm::Luma);
    *errors = r.errors + (r.opened ? 0 : 1);
    std::vector<Picture> out;
    for (std::size_t i = 0; i < codes.size() && i < r.picture_pts.size(); ++i)
        out.push_back({codes[i], r.picture_pts[i]});
    return out;
}

// A picture's place as its mark reads: second of the minute and frame ("04.14").
QString Place(std::int64_t code, int fps)
{
    return code == kUnread ? QStringLiteral("?") : QStringLiteral("%1.%2").arg(code / fps % 60).arg(code % fps);
}

QString Describe(const std::vector<Picture>& pictures, int fps)
{
    QStringList out;
    for (const Picture& p : pictures)
        out << QStringLiteral("%1@%2")
                   .arg(Place(p.code, fps))
                   .arg(p.pts == SampleGen::kNoPictureTime ? -1.0 : double(p.pts) / 90000, 0, 'f', 6);
    return out.join(' ');
}

// Empty when `shown` is `from`, `from` + 1, ... `from` + `count` - 1; else where it is not.
QString NotEachOnceInOrder(const std::vector<std::int64_t>& shown, std::int64_t from, std::int64_t count, int fps,
                           std::size_t at = 0)
{
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t j = at + std::size_t(i);
        if (j >= shown.size() || shown[j] != from + i) {
            QStringList seen;
            for (std::size_t n = j >= 3 ? j - 3 : 0; n < shown.size() && n < j + 4; ++n)
                seen << Place(shown[n], fps);
            return QStringLiteral("%1 expected, shown: %2").arg(Place(from + i, fps), seen.join(' '));
        }
    }
    return {};
}

class Port {
public:
    Port() { ok_ = VRend_GetPort(&port_); }
    ~Port() { VRend_FreePort(port_); }
    int id() const { return port_; }
    bool ok() const { return ok_; }

    // Opens the port on a file as the player does and feeds all of it.
    bool Open(const Feed& f, std::uint32_t queue = kPlayerQueue)
    {
        const auto* data = reinterpret_cast<const std::uint8_t*>(f.bytes.constData());
        if (!VRend_SetStreamOpenMode(port_, 1) || !VRend_SetDisplayCallBack(port_, &OnDisplay) ||
            !VRend_OpenStream(port_, data, SF_HEADER_SIZE, kRing) || !VRend_SetDisplayBuf(port_, queue))
            return false;
        if (!f.ours && !VRend_SetTimeOrigin(port_, f.start, f.origin_pts))
            return false;
        fed_ = SF_HEADER_SIZE;
        feed_ = &f;
        return Top();
    }
    // Feeds what the ring takes now; the end once all is in.
    bool Top()
    {
        const auto* data = reinterpret_cast<const std::uint8_t*>(feed_->bytes.constData());
        const auto size = std::size_t(feed_->bytes.size());
        while (fed_ < size) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(65536, size - fed_));
            if (!VRend_InputData(port_, data + fed_, n))
                return VRend_GetLastError(port_) == VREND_ERR_BUFFER_FULL;
            fed_ += n;
        }
        if (!ended_)
            ended_ = VRend_InputEnd(port_);
        return ended_;
    }
    bool Fed() const { return ended_ && fed_ >= std::size_t(feed_->bytes.size()); }
    bool Settle() { return vrend_test_WaitSettled(port_, kSettle); }
    void Reopen()
    {
        VRend_ResetSourceBuffer(port_);
        VRend_CloseStream(port_);
        ended_ = false;
    }

private:
    int port_ = -1;
    bool ok_ = false;
    const Feed* feed_ = nullptr;
    std::size_t fed_ = 0;
    bool ended_ = false;
};

}  // namespace

class TestVrendSweep : public QObject {
    Q_OBJECT
    std::shared_ptr<vrend::VirtualClock> clock_ = std::make_shared<vrend::VirtualClock>();

    static std::vector<std::int64_t> Shown(int port)
    {
        std::lock_guard lock(g_mutex);
        return g_shown[port];
    }

private slots:
    void initTestCase() { vrend_test_SetClock(clock_); }
    void cleanupTestCase() { vrend_test_SetClock(nullptr); }

    // A clip begun at each second of each file (stopped at the next second, the last one of a file
    // after a second of the next file): every stream in it holds its pictures once each, in order,
    // each at the time its mark says, from the keyframe before the picture shown at the start to
    // the one shown at the stop. The decoder runs only two pictures ahead of the one shown: what a
    // clip ends with must not depend on how far it got.
    void clipsHoldEveryPictureAtItsTime_data() { sweep::AddRows({sweep::Source::Folder}); }
    void clipsHoldEveryPictureAtItsTime()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        const sweep::Kind k = sweep::KindNamed(kind);
        QVERIFY(!k.files.isEmpty());
        g_fps = k.fps;
        g_kind = &k;
        const std::int64_t frame_ns = 1'000'000'000 / k.fps;
        const std::int64_t ticks = 90000 / k.fps;
        std::vector<Feed> feeds;
        for (const sweep::File& f : k.files) {
            feeds.push_back(ReadFile(f));
            QVERIFY2(!feeds.back().bytes.isEmpty(), qPrintable(f.path));
        }
        // The time of a picture by its mark, in the file whose pictures lie around it.
        auto expected_pts = [&](std::int64_t code) {
            for (int i = 0; i < k.files.size(); ++i)
                if (code < k.EndCode(k.files[i]) || i + 1 == k.files.size())
                    return (feeds[std::size_t(i)].origin_pts +
                            (code - k.Code(k.files[i], feeds[std::size_t(i)].start, 0)) * ticks) &
                           (SF_PTS_WRAP - 1);
            return std::int64_t(-1);
        };

        Port p;
        QVERIFY(p.ok());
        {
            std::lock_guard lock(g_mutex);
            g_shown[p.id()].clear();
        }
        struct Clip {
            std::unique_ptr<ClipOut> out;
            std::int64_t shown_at_start;
            std::int64_t shown_at_stop = kUnread;
        };
        std::vector<Clip> clips;
        auto last_shown = [&] {
            const std::vector<std::int64_t> s = Shown(p.id());
            return s.empty() ? kUnread : s.back();
        };
        auto start_clip = [&] {
            clips.push_back({std::make_unique<ClipOut>(), last_shown()});
            return VRend_StartClip(p.id(), &OnClip, clips.back().out.get());
        };
        auto stop_clip = [&] {
            clips.back().shown_at_stop = last_shown();
            return VRend_StopClip(p.id());
        };

        for (std::size_t i = 0; i < feeds.size(); ++i) {
            if (i > 0)
                p.Reopen();
            QVERIFY(p.Open(feeds[i], kShortQueue));
            QVERIFY(VRend_Play(p.id(), 0));
            QVERIFY(p.Settle());
            // The clip of the file before runs on for a second of this one.
            bool carried = i > 0;
            std::int64_t second = -1;
            for (int guard = 0; guard < 100000; ++guard) {
                QVERIFY(p.Top());
                const std::int64_t code = last_shown();
                if (code != kUnread && code / k.fps != second) {
                    const bool first = second == -1;
                    second = code / k.fps;
                    if (!(first && carried)) {
                        if (!clips.empty() && clips.back().shown_at_stop == kUnread)
                            QVERIFY(stop_clip());
                        QVERIFY(start_clip());
                    }
                    if (!first)
                        carried = false;
                }
                if (p.Fed() && VRend_GetSourceBufferRemain(p.id()) == 0)
                    break;
                clock_->Advance(frame_ns);
                QVERIFY(p.Settle());
            }
            QCOMPARE(VRend_GetSourceBufferRemain(p.id()), 0u);
        }
        QVERIFY(stop_clip());

        // Each file's pictures shown once each, in order.
        const std::vector<std::int64_t> shown = Shown(p.id());
        std::size_t at = 0;
        for (const sweep::File& f : k.files) {
            const QString wrong = NotEachOnceInOrder(shown, k.StartCode(f), f.frames, k.fps, at);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            at += std::size_t(f.frames);
        }
        QCOMPARE(shown.size(), at);
        auto file_of = [&](std::int64_t code) {
            int i = 0;
            while (i + 1 < k.files.size() && code >= k.EndCode(k.files[i]))
                ++i;
            return i;
        };

        for (const Clip& c : clips) {
            std::vector<std::pair<QByteArray, QByteArray>> runs;  // header, body
            for (const auto& [type, data] : c.out->blocks) {
                if (type == VREND_CLIP_HEADER)
                    runs.push_back({data, {}});
                else if (!runs.empty())
                    runs.back().second += data;
            }
            QVERIFY(!runs.empty());
            std::vector<Picture> all;
            for (const auto& [header, body] : runs) {
                int errors = 0;
                const std::vector<Picture> pictures = DecodeRun(header, body, k.fps, &errors);
                QCOMPARE(errors, 0);
                QVERIFY(!pictures.empty());
                const QString what =
                    QStringLiteral("clip at %1: %2").arg(Place(c.shown_at_start, k.fps), Describe(pictures, k.fps));
                for (std::size_t i = 0; i < pictures.size(); ++i) {
                    QVERIFY2(pictures[i].code != kUnread, qPrintable(what));
                    if (i > 0)
                        QVERIFY2(pictures[i].code == pictures[i - 1].code + 1, qPrintable(what));
                    QVERIFY2(pictures[i].pts != SampleGen::kNoPictureTime &&
                                 (pictures[i].pts & (SF_PTS_WRAP - 1)) == expected_pts(pictures[i].code),
                             qPrintable(what));
                }
                all.insert(all.end(), pictures.begin(), pictures.end());
            }
            // From the keyframe before the picture shown at the start to the one shown at the stop,
            // a stream of each file on the way.
            QVERIFY(all.front().code <= c.shown_at_start);
            QVERIFY(all.back().code >= c.shown_at_stop);
            QCOMPARE(int(runs.size()), file_of(c.shown_at_stop) - file_of(c.shown_at_start) + 1);
        }
    }

    // Stepping a frame at a time through each file shows each picture once, in order, each at the
    // time of its mark.
    void stepsShowEveryPictureOnceAtItsTime_data() { sweep::AddRows({sweep::Source::Folder}); }
    void stepsShowEveryPictureOnceAtItsTime()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        const sweep::Kind k = sweep::KindNamed(kind);
        QVERIFY(!k.files.isEmpty());
        g_fps = k.fps;
        g_kind = &k;
        // The middle file: one that a file before and one after surround.
        const sweep::File& f = k.files[k.files.size() / 2];
        const Feed feed = ReadFile(f);
        QVERIFY(!feed.bytes.isEmpty());
        Port p;
        QVERIFY(p.ok());
        {
            std::lock_guard lock(g_mutex);
            g_shown[p.id()].clear();
        }
        QVERIFY(p.Open(feed));
        QVERIFY(VRend_Play(p.id(), 0));
        QVERIFY(VRend_Pause(p.id(), 1));
        QVERIFY(p.Settle());
        std::vector<std::int64_t> times_ms;  // of each picture shown
        if (!Shown(p.id()).empty())
            times_ms.push_back(VRend_GetShownTimeMs(p.id()));  // the first, shown before the pause
        for (int i = 0; i < f.frames + 5; ++i) {
            QVERIFY(p.Top());
            const std::size_t before = Shown(p.id()).size();
            if (!VRend_OneByOne(p.id()))
                break;  // nothing left to step to
            QVERIFY(p.Settle());
            if (Shown(p.id()).size() > before)
                times_ms.push_back(VRend_GetShownTimeMs(p.id()));
        }
        const std::vector<std::int64_t> shown = Shown(p.id());
        const QString wrong = NotEachOnceInOrder(shown, k.StartCode(f), f.frames, k.fps);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(shown.size(), std::size_t(f.frames));
        QCOMPARE(times_ms.size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            QVERIFY2(times_ms[i] == k.CodeTime_ms(shown[i]),
                     qPrintable(QStringLiteral("%1 shown at %2 ms of its minute")
                                    .arg(Place(shown[i], k.fps))
                                    .arg(times_ms[i] % 60000)));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestVrendSweep t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_vrend_sweep.moc"
