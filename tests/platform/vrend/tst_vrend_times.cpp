// The times of decoded pictures without a time of their own (program streams, other muxers), as
// a table: pictures in the order shown, each with its own time or none, and the times they get.
#include <QtTest>

#include <cmath>
#include <vector>

#include "platform/vrend/PesReader.h"
#include "platform/vrend/PictureTimes.h"

namespace {

using Times = vrend::PictureTimes<int>;
constexpr std::int64_t N = Times::kNone;
constexpr std::int64_t F = 3600;  // one frame at 25 fps
constexpr std::int64_t G = 6000;  // one frame at 15 fps
constexpr std::int64_t kWrap = std::int64_t(1) << 33;

struct Picture {
    std::int64_t own;
    bool skipping = false;
    std::size_t bytes = 1000;  // the decoded picture's size
};

// What the caller knows of the frame's duration before the first picture: our header's rate
// (known), or a guess, and the decoder's rate suggested (0: none).
struct Duration {
    std::int64_t frame = F;
    bool known = true;
    std::int64_t suggested = 0;
};

struct Result {
    std::vector<std::int64_t> times;
    std::int64_t frame = 0;  // the duration at the end
    bool known = false;
};

// Each picture is its index; the times of all of them once the stream has ended, in the order
// they came out, and after each picture how many wait.
Result Run(const std::vector<Picture>& pictures, Duration d = {}, std::vector<std::size_t>* waiting = nullptr)
{
    Times times(d.frame, d.known);
    if (d.suggested)
        times.Suggest(d.suggested);
    std::vector<Times::Timed> out;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        times.Put(int(i), pictures[i].own, pictures[i].bytes, pictures[i].skipping, out);
        if (waiting)
            waiting->push_back(times.Waiting());
    }
    times.Flush(out);
    Result r;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].item != int(i))
            return {};  // out of order
        r.times.push_back(out[i].pts);
    }
    r.frame = times.FrameTicks();
    r.known = times.Known();
    return r;
}

// `count` pictures at `fps` from `first`, each timed where `timed` says (by index), rounded to
// the 90 kHz clock as muxers round them.
std::vector<std::int64_t> StreamTimes(double fps, int count, std::int64_t first = 40 * 90000)
{
    std::vector<std::int64_t> t;
    for (int i = 0; i < count; ++i)
        t.push_back(first + std::llround(i * 90000.0 / fps));
    return t;
}

// A program stream's packet: its payload's size and its time (N: none).
struct Pes {
    std::int64_t size;
    std::int64_t pts;
};

// The times PesTimes gives units of `units` bytes cut from the payloads of `packets`, each unit
// taken once the packets up to its end have come (as a parser gives it).
std::vector<std::int64_t> UnitTimes(const std::vector<Pes>& packets, const std::vector<std::int64_t>& units)
{
    vrend::PesTimes times;
    std::vector<std::int64_t> out;
    std::size_t next = 0;
    std::int64_t fed = 0, taken = 0;
    for (std::int64_t unit : units) {
        while (fed < taken + unit && next < packets.size()) {
            const Pes& p = packets[next];
            times.AddPacket(p.size, p.pts == N ? vrend::PesTimes::kNone : p.pts,
                            p.pts == N ? vrend::PesTimes::kNone : p.pts - F, std::int64_t(next) * 1000);
            fed += p.size;
            ++next;
        }
        const vrend::PesTimes::Time t = times.TakeUnit(unit);
        out.push_back(t.pts == vrend::PesTimes::kNone ? N : t.pts);
        if (t.pts != vrend::PesTimes::kNone && t.dts != t.pts - F)
            return {};  // the decoding time goes with it
        taken += unit;
    }
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Pes>)
Q_DECLARE_METATYPE(std::vector<Picture>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)
Q_DECLARE_METATYPE(Duration)

class TestVrendTimes : public QObject {
    Q_OBJECT

private slots:
    void picturesWithoutATime_data()
    {
        QTest::addColumn<std::vector<Picture>>("pictures");
        QTest::addColumn<std::vector<std::int64_t>>("times");
        const std::int64_t t = 40 * 90000;
        QTest::newRow("all timed") << std::vector<Picture>{{t}, {t + F}, {t + 2 * F}}
                                   << std::vector<std::int64_t>{t, t + F, t + 2 * F};
        // A start at a keyframe that has no time: counted back from the first picture that has.
        QTest::newRow("first ones without") << std::vector<Picture>{{N}, {N}, {N}, {t + 3 * F}, {N}}
                                            << std::vector<std::int64_t>{t, t + F, t + 2 * F, t + 3 * F, t + 4 * F};
        QTest::newRow("between, one frame on") << std::vector<Picture>{{t}, {N}, {N}, {t + 3 * F}}
                                               << std::vector<std::int64_t>{t, t + F, t + 2 * F, t + 3 * F};
        // At speed the decoder leaves B-frames out: the pictures it gives share the span.
        QTest::newRow("skipping") << std::vector<Picture>{{t, true}, {N, true}, {N, true}, {t + 9 * F, true}}
                                  << std::vector<std::int64_t>{t, t + 3 * F, t + 6 * F, t + 9 * F};
        // A jump in the stream's times: the pictures before it go on from the last time.
        QTest::newRow("jump while skipping") << std::vector<Picture>{{t, true}, {N, true}, {t + 600 * 90000, true}}
                                             << std::vector<std::int64_t>{t, t + F, t + 600 * 90000};
        // Times that go back: on from the last time, never a tick after it.
        QTest::newRow("times go back") << std::vector<Picture>{{t}, {N, true}, {t - 10 * F}}
                                       << std::vector<std::int64_t>{t, t + F, t - 10 * F};
        QTest::newRow("last ones without")
            << std::vector<Picture>{{t}, {N, true}, {N, true}} << std::vector<std::int64_t>{t, t + F, t + 2 * F};
        // A stream that times nothing keeps a clock of its own.
        QTest::newRow("none timed") << std::vector<Picture>{{N}, {N}} << std::vector<std::int64_t>{0, F};
    }
    void picturesWithoutATime()
    {
        QFETCH(std::vector<Picture>, pictures);
        QFETCH(std::vector<std::int64_t>, times);
        QCOMPARE(Run(pictures).times, times);
    }

    // The frame's duration is the stream's: from the spacing of its timed pictures over the
    // pictures between them, whatever the caller guessed; our header's rate holds until the
    // stream's times say otherwise. Until it is known, the untimed pictures wait for the next
    // timed one and share the span; the first ones, before any timed picture, wait for two.
    void durationOfTheStream_data()
    {
        QTest::addColumn<Duration>("duration");
        QTest::addColumn<std::vector<Picture>>("pictures");
        QTest::addColumn<std::vector<std::int64_t>>("times");
        QTest::addColumn<std::int64_t>("frame");  // the duration found
        QTest::addColumn<bool>("known");
        const std::int64_t t = 40 * 90000;
        const std::vector<Picture> at15 = {{t}, {N}, {N}, {t + 3 * G}, {N}, {N}, {t + 6 * G}, {N}, {N}};
        const std::vector<std::int64_t> times15 = {t,         t + G,     t + 2 * G, t + 3 * G, t + 4 * G,
                                                   t + 5 * G, t + 6 * G, t + 7 * G, t + 8 * G};
        // Another recorder's header or none, and a demuxer that does not know the rate.
        QTest::newRow("15 fps, nothing told") << Duration{F, false} << at15 << times15 << G << true;
        // The decoder's rate from the stream's parameters may be wrong or right.
        QTest::newRow("15 fps, 25 suggested") << Duration{F, false, F} << at15 << times15 << G << true;
        QTest::newRow("15 fps, 15 suggested") << Duration{F, false, G} << at15 << times15 << G << true;
        QTest::newRow("15 fps, our header") << Duration{G, true} << at15 << times15 << G << true;
        // Our header's rate is taken at its word until the stream's spacing disagrees; then the
        // stream's holds, and the pictures wait for the next timed one until it is confirmed.
        QTest::newRow("our header says 25, the stream 15")
            << Duration{F, true} << at15
            << std::vector<std::int64_t>{t,         t + F,     t + 2 * F, t + 3 * G, t + 4 * G,
                                         t + 5 * G, t + 6 * G, t + 7 * G, t + 8 * G}
            << G << true;
        // A stream that times every picture keeps its times.
        QTest::newRow("every picture timed")
            << Duration{F, false} << std::vector<Picture>{{t}, {t + G}, {t + 2 * G}, {t + 3 * G}}
            << std::vector<std::int64_t>{t, t + G, t + 2 * G, t + 3 * G} << G << true;
        // A start at an untimed keyframe: the first ones wait for a second timed picture, whose
        // spacing counts them back.
        QTest::newRow("first ones without, 15 fps")
            << Duration{F, false} << std::vector<Picture>{{N}, {N}, {t + 2 * G}, {N}, {t + 4 * G}, {N}}
            << std::vector<std::int64_t>{t, t + G, t + 2 * G, t + 3 * G, t + 4 * G, t + 5 * G} << G << false;
        // ... with none coming (the end of the stream): counted back with the best guess.
        QTest::newRow("first ones without, one timed, 15 suggested")
            << Duration{F, false, G} << std::vector<Picture>{{N}, {N}, {t + 2 * G}, {N}}
            << std::vector<std::int64_t>{t, t + G, t + 2 * G, t + 3 * G} << G << false;
        // The rate changes from 15 to 25: the pictures after the last timed one before the change
        // is seen go on at 15, the next ones wait and share the span until 25 is confirmed.
        QTest::newRow("the rate changes")
            << Duration{G, true}
            << std::vector<Picture>{{t}, {N}, {t + 2 * G}, {N}, {t + 2 * G + 2 * F}, {N}, {t + 2 * G + 4 * F}, {N}}
            << std::vector<std::int64_t>{t,
                                         t + G,
                                         t + 2 * G,
                                         t + 3 * G,
                                         t + 2 * G + 2 * F,
                                         t + 2 * G + 3 * F,
                                         t + 2 * G + 4 * F,
                                         t + 2 * G + 5 * F}
            << F << true;
        // The stream's 33-bit clock wraps between two timed pictures: still their spacing.
        QTest::newRow("the clock wraps") << Duration{F, false}
                                         << std::vector<Picture>{{kWrap - 3 * G}, {N}, {N}, {0}, {N}, {N}}
                                         << std::vector<std::int64_t>{kWrap - 3 * G, kWrap - 2 * G, kWrap - G, 0, G,
                                                                      2 * G}
                                         << G << false;
        // A jump in the stream's times tells no duration.
        QTest::newRow("a jump") << Duration{F, false, G} << std::vector<Picture>{{t}, {N}, {t + 600 * 90000}, {N}}
                                << std::vector<std::int64_t>{t, t + G, t + 600 * 90000, t + 600 * 90000 + G} << G
                                << false;
        // At speed the decoder leaves pictures out: their spacing tells nothing.
        QTest::newRow("skipping tells nothing")
            << Duration{F, false}
            << std::vector<Picture>{{t, true}, {N, true}, {t + 3 * G, true}, {N, true}, {t + 6 * G, true}, {N}}
            << std::vector<std::int64_t>{t, t + 3 * G / 2, t + 3 * G, t + 9 * G / 2, t + 6 * G, t + 6 * G + F} << F
            << false;
        // A stream that times nothing keeps a clock of its own, at the rate suggested.
        QTest::newRow("none timed, 15 suggested") << Duration{F, false, G} << std::vector<Picture>{{N}, {N}, {N}}
                                                  << std::vector<std::int64_t>{0, G, 2 * G} << G << false;
        // A suggestion out of 1 to 240 fps is no rate.
        QTest::newRow("none timed, 1000 fps suggested") << Duration{F, false, 90} << std::vector<Picture>{{N}, {N}}
                                                        << std::vector<std::int64_t>{0, F} << F << false;
    }
    void durationOfTheStream()
    {
        QFETCH(Duration, duration);
        QFETCH(std::vector<Picture>, pictures);
        QFETCH(std::vector<std::int64_t>, times);
        QFETCH(std::int64_t, frame);
        QFETCH(bool, known);
        const Result r = Run(pictures, duration);
        QCOMPARE(r.times, times);
        QCOMPARE(r.frame, frame);
        QCOMPARE(r.known, known);
    }

    // From 1 to 240 frames a second, also rates that are not a whole number of ticks a frame, a
    // stream timing one picture in three or four, nothing told of its rate: every picture within
    // a tick or two of its time, in order.
    void everyRate_data()
    {
        QTest::addColumn<double>("fps");
        for (double fps : {1.0, 7.0, 12.5, 15.0, 24000.0 / 1001, 30000.0 / 1001, 60.0, 240.0})
            QTest::addRow("%.3f fps", fps) << fps;
    }
    void everyRate()
    {
        QFETCH(double, fps);
        const std::vector<std::int64_t> want = StreamTimes(fps, 60);
        std::vector<Picture> pictures;
        for (std::size_t i = 0; i < want.size(); ++i)
            pictures.push_back({i % 7 == 0 || i % 7 == 3 ? want[i] : N});
        const Result r = Run(pictures, Duration{F, false});
        QCOMPARE(r.times.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QVERIFY2(std::abs(r.times[i] - want[i]) <= 2,
                     qPrintable(QStringLiteral("picture %1 at %2, not %3").arg(i).arg(r.times[i]).arg(want[i])));
            if (i > 0)
                QVERIFY(r.times[i] > r.times[i - 1]);
        }
        QVERIFY(std::abs(r.frame - std::llround(90000 / fps)) <= 1);
        QVERIFY(r.known);
    }

    // Pictures wait for a time at most as far as the bound; past it they go on from the last time.
    void waitingIsBounded()
    {
        std::vector<Picture> pictures(Times::kMaxWaiting + 10, Picture{N});
        pictures.front() = Picture{7 * F, true};
        std::vector<std::size_t> waiting;
        const std::vector<std::int64_t> got = Run(pictures, {}, &waiting).times;
        QCOMPARE(got.size(), pictures.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], std::int64_t(7 + i) * F);
        QVERIFY(*std::max_element(waiting.begin(), waiting.end()) <= Times::kMaxWaiting);
    }

    // A packet's time belongs to the first unit that begins in its payload; a unit that begins
    // after it there, or in a packet without a time, has none of its own.
    void programStreamPacketTimes_data()
    {
        QTest::addColumn<std::vector<Pes>>("packets");
        QTest::addColumn<std::vector<std::int64_t>>("units");
        QTest::addColumn<std::vector<std::int64_t>>("times");
        const std::int64_t a = 40 * 90000, b = a + F, c = a + 2 * F;
        QTest::addRow("a packet each") << std::vector<Pes>{{100, a}, {200, b}, {50, c}}
                                       << std::vector<std::int64_t>{100, 200, 50} << std::vector<std::int64_t>{a, b, c};
        QTest::addRow("a start code straddling two packets")
            << std::vector<Pes>{{102, a}, {198, c}, {100, N}} << std::vector<std::int64_t>{100, 150, 150}
            << std::vector<std::int64_t>{a, N, c};
        QTest::addRow("one byte of the start code in the packet before")
            << std::vector<Pes>{{101, a}, {300, b}} << std::vector<std::int64_t>{100, 150, 151}
            << std::vector<std::int64_t>{a, N, b};
        QTest::addRow("two starts in one packet")
            << std::vector<Pes>{{300, a}, {200, c}} << std::vector<std::int64_t>{100, 100, 150, 150}
            << std::vector<std::int64_t>{a, N, N, c};
        QTest::addRow("a picture over many packets")
            << std::vector<Pes>{{2000, a}, {2000, N}, {2000, N}, {500, b}} << std::vector<std::int64_t>{6100, 400}
            << std::vector<std::int64_t>{a, b};
        QTest::addRow("a packet without a time")
            << std::vector<Pes>{{100, a}, {100, N}, {100, c}} << std::vector<std::int64_t>{100, 100, 100}
            << std::vector<std::int64_t>{a, N, c};
        QTest::addRow("a unit before the first timed packet")
            << std::vector<Pes>{{50, N}, {100, a}} << std::vector<std::int64_t>{60, 90}
            << std::vector<std::int64_t>{N, a};
    }
    void programStreamPacketTimes()
    {
        QFETCH(std::vector<Pes>, packets);
        QFETCH(std::vector<std::int64_t>, units);
        QFETCH(std::vector<std::int64_t>, times);
        QCOMPARE(UnitTimes(packets, units), times);
    }

    // Large pictures wait only as far as the bound of bytes, long before the bound of pictures:
    // 4K pictures (12 MB decoded) one at a time, 1080p ones (3 MB) five at a time.
    void waitingIsBoundedInBytes_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addRow("12 MB") << 12 * 1000 * 1000;
        QTest::addRow("3 MB") << 3 * 1000 * 1000;
    }
    void waitingIsBoundedInBytes()
    {
        QFETCH(int, bytes);
        // Untimed while the decoder leaves pictures out: each waits for the next timed one.
        std::vector<Picture> pictures(40, Picture{N, true, std::size_t(bytes)});
        pictures.front() = Picture{7 * F, true, std::size_t(bytes)};
        std::vector<std::size_t> waiting;
        const std::vector<std::int64_t> got = Run(pictures, {}, &waiting).times;
        QCOMPARE(got.size(), pictures.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], std::int64_t(7 + i) * F);
        QCOMPARE(*std::max_element(waiting.begin(), waiting.end()), Times::kMaxWaitingBytes / std::size_t(bytes));
    }

    // While the duration is not known the first ones wait for a second timed picture as far as
    // the bound too; past it they are counted back from the first with the guess.
    void firstOnesWaitBounded()
    {
        const std::int64_t t = 40 * 90000;
        std::vector<Picture> pictures(Times::kMaxWaiting + 10, Picture{N});
        pictures[3] = Picture{t};
        std::vector<std::size_t> waiting;
        const Result r = Run(pictures, Duration{F, false, G}, &waiting);
        QCOMPARE(r.times.size(), pictures.size());
        for (std::size_t i = 0; i < r.times.size(); ++i)
            QCOMPARE(r.times[i], t + (std::int64_t(i) - 3) * G);
        QVERIFY(*std::max_element(waiting.begin(), waiting.end()) <= Times::kMaxWaiting);
    }
};

QTEST_GUILESS_MAIN(TestVrendTimes)
#include "tst_vrend_times.moc"
