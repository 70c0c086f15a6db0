// The times of decoded pictures without a time of their own (program streams, other muxers), as
// a table: pictures in the order shown, each with its own time or none, and the times they get.
#include <QtTest>

#include <vector>

#include "platform/vrend/PictureTimes.h"

namespace {

using Times = vrend::PictureTimes<int>;
constexpr std::int64_t N = Times::kNone;
constexpr std::int64_t F = 3600;  // one frame at 25 fps

struct Picture {
    std::int64_t own;
    bool skipping = false;
};

// Each picture is its index; the times of all of them once the stream has ended, in the order
// they came out, and after each picture how many wait.
std::vector<std::int64_t> Run(const std::vector<Picture>& pictures, std::vector<std::size_t>* waiting = nullptr)
{
    Times times(F);
    std::vector<Times::Timed> out;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        times.Put(int(i), pictures[i].own, 1000, pictures[i].skipping, out);
        if (waiting)
            waiting->push_back(times.Waiting());
    }
    times.Flush(out);
    std::vector<std::int64_t> got;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].item != int(i))
            return {};  // out of order
        got.push_back(out[i].pts);
    }
    return got;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Picture>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)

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
        QCOMPARE(Run(pictures), times);
    }

    // Pictures wait for a time at most as far as the bound; past it they go on from the last time.
    void waitingIsBounded()
    {
        std::vector<Picture> pictures(Times::kMaxWaiting + 10, Picture{N});
        pictures.front() = Picture{7 * F, true};
        std::vector<std::size_t> waiting;
        const std::vector<std::int64_t> got = Run(pictures, &waiting);
        QCOMPARE(got.size(), pictures.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], std::int64_t(7 + i) * F);
        QVERIFY(*std::max_element(waiting.begin(), waiting.end()) <= Times::kMaxWaiting);
    }
};

QTEST_GUILESS_MAIN(TestVrendTimes)
#include "tst_vrend_times.moc"
