// Downloads by time of program streams, every one-second period of every program-stream kind the
// sample maker writes (tests/tools/sweep), from the recording folder and from a disk image. Each
// file written decodes without one message from the demuxer or decoder, its first picture is the
// keyframe at or before the period's begin (in that recording) and its last the picture right
// before the first keyframe after the period's end (or the recording's last), both whole.
//
// The cut edges land wherever the muxer put them: a keyframe's parameter sets in the pack after
// the one it begins in, pictures that end inside the next keyframe's PES, pack headers only every
// ~0.5 MB in camera-like streams.
//
// Where the recorder's clock went back, a period gives one piece for every recording that has
// seconds in it, each the pictures of that recording alone.
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/OutputSettings.h"
#include "engine/WorkerReaper.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/support/DecodedRecording.h"
#include "tests/support/PesEdges.h"
#include "tests/support/SweepKinds.h"

using namespace Varpen;
using namespace DownloadFixture;

namespace {

constexpr int kHeader = 40;  // the recording's header block that every download starts with
constexpr int kJobLimit_ms = 60000;
// The kind written from a time whose pictures put start codes at the ends of PES (make_sweep.cmake).
const char* const kPesEndsKind = "ps-other-b2-25-704-gaps-t140543";

// Where a player starts to demux a download: behind its header block, unless the block is the
// first bytes of a recording without a header that the data goes on from (a whole recording).
int StreamStart(const QString& path)
{
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(kHeader + 4) : QByteArray();
    const bool starts = head.size() == kHeader + 4 && head.mid(kHeader, 3) == QByteArray("\x00\x00\x01", 3) &&
                        (quint8(head[kHeader + 3]) == 0xba || quint8(head[kHeader + 3]) >= 0xbc);
    return starts ? kHeader : 0;
}

// What one piece of a period must decode to, as codes (time x fps + frame).
struct Expected {
    qint64 first = 0;
    qint64 last = 0;
};

// The piece of `file` inside the period [begin, end]: from the keyframe at or before the piece's
// first picture to the picture before the first keyframe whose second is after the piece's end.
Expected PieceOf(const sweep::Kind& k, const sweep::File& file, std::int64_t begin, std::int64_t end)
{
    const std::int64_t from = std::max(begin, file.start) - file.start;  // seconds into the file
    const qint64 firstFrame = from * k.fps / k.keyint * k.keyint;
    qint64 endFrame = file.frames;
    if (end < file.end) {
        const qint64 after = (end - file.start + 1) * k.fps;  // the first picture of a later second
        endFrame = std::min<qint64>(file.frames, (after + k.keyint - 1) / k.keyint * k.keyint);
    }
    const qint64 base = k.StartCode(file);
    return {base + firstFrame, base + endFrame - 1};
}

// Waits for the job's end without the event loop: the recorder takes the signals directly.
bool WaitForEnd(const Recorder& rec)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kJobLimit_ms);
    while (!rec.Ended()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

class TestDownloadProgramStreamSweep : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    int m_job = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        Sys_SetFreeSpaceFunction(&FakeFreeSpace);
        FreeBytes() = 100ull << 30;
    }
    void cleanupTestCase() { Sys_SetFreeSpaceFunction(nullptr); }

    // The set the edges of cuts in a program stream show in: a keyframe whose first start code
    // lies in the last bytes of the PES before its pack (where periods begin and end), and a
    // picture given a later one's timestamps among the first timed pictures of a file (where
    // keyframes are timed from). Where they fall depends on every byte the encoder writes before
    // them: when the sample pictures change, the set must be written from another time.
    void theSetOfPesEndsStillHasThem()
    {
        bool ok = false;
        const sweep::Kind k = sweep::LoadKind(QString::fromLatin1(kPesEndsKind), &ok);
        QVERIFY2(ok, "the sweep_samples fixture wrote no such set");
        int keyframes = 0, mismeasured = 0;
        QStringList scans;
        for (const sweep::File& f : k.files) {
            const PesEdges::Scan s = PesEdges::ScanFile(f.path);
            QVERIFY2(s.Ok(), qPrintable(f.path + QStringLiteral(": ") + s.Describe()));
            keyframes += int(s.KeyframesBeforeTheirPack().size());
            mismeasured += s.BorrowedTimesMismeasureTheFrame() ? 1 : 0;
            scans << QFileInfo(f.path).fileName() + QStringLiteral(": ") + s.Describe();
        }
        QVERIFY2(keyframes > 0 && mismeasured > 0,
                 qPrintable(QStringLiteral("the pictures no longer put both edges there; write %1 from a time "
                                           "that shows them (PesEdges::ScanFile):\n")
                                .arg(QString::fromLatin1(kPesEndsKind)) +
                            scans.join(QLatin1Char('\n'))));
    }

    // Rows: each program-stream kind from its folder and from one disk layout, the layouts taken
    // in turn (they differ only in the volume's name).
    void everyPeriodWholeAtBothEnds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("zone");
        const QVector<sweep::Kind> kinds = sweep::Kinds();
        QVERIFY2(!kinds.isEmpty(), "no recording kinds: the sweep_samples fixture did not run");
        const sweep::Source layouts[] = {sweep::Source::DiskPlain, sweep::Source::DiskNvr, sweep::Source::DiskDvr};
        int n = 0;
        for (const sweep::Kind& k : kinds) {
            if (k.container != QLatin1String("ps"))
                continue;
            for (const sweep::Source s : sweep::SourcesOf(k, {sweep::Source::Folder, layouts[n++ % 3]})) {
                const QString row = k.name + QLatin1Char('/') + sweep::SourceName(s);
                if (k.zones.isEmpty())
                    QTest::newRow(qPrintable(row)) << k.name << int(s) << QString();
                // A set for time itself: read in the writer's zone and in the last one listed.
                if (!k.zones.isEmpty())
                    QTest::newRow(qPrintable(row + QLatin1Char('@') + k.zones.first())) << k.name << int(s)
                                                                                      << k.zones.first();
                if (k.zones.size() > 1)
                    QTest::newRow(qPrintable(row + QLatin1Char('@') + k.zones.last())) << k.name << int(s)
                                                                                     << k.zones.last();
            }
        }
    }
    void everyPeriodWholeAtBothEnds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        QVERIFY(!k.files.isEmpty());
        const sweep::Source src = sweep::Source(source);
        const bool disk = sweep::IsDisk(src);
        const std::int64_t spanBegin = k.First();
        const std::int64_t spanEnd = k.Last();

        SingleFileList files;
        QVERIFY(CFileSearch().SearchChannelFiles(files, k.DiskPath(src).toStdString(), disk ? k.channel - 1 : k.channel,
                                                 disk ? std::string() : k.group.toStdString(), spanBegin, spanEnd, 0,
                                                 !disk));
        QCOMPARE(int(files.size()), k.files.size());

        QStringList failures;
        int periods = 0, failed = 0;
        for (std::int64_t begin = spanBegin; begin < spanEnd; ++begin) {
            const std::int64_t end = begin + 1;
            QVector<sweep::File> pieces;
            for (const sweep::File& f : k.files)
                if (f.start < end && f.end > begin)
                    pieces << f;
            if (pieces.isEmpty())
                continue;  // inside a gap
            ++periods;
            const QString period = QStringLiteral("period +%1 s").arg(begin - spanBegin);

            const QString out = m_scratch.filePath(QStringLiteral("dl%1").arg(++m_job));
            QVERIFY(QDir().mkpath(out));
            OutputSettings settings;
            settings.downloadFolder = out.toStdString() + "/";
            CStreamDownloader d;
            d.SetOutputSettings(FixedOutputSettings(settings));
            Recorder rec(d);
            d.SetUseIndex(!disk);
            QVERIFY(d.SetTask(std::make_unique<CStreamDownloaderParam>(disk ? k.channel - 1 : k.channel)));
            QVERIFY2(d.StartByTime(files, time_t(begin), time_t(end)), qPrintable(period));
            QVERIFY2(WaitForEnd(rec), qPrintable(period));
            CWorkerReaper::Instance().JoinAll();
            QVERIFY2(rec.Events().back().code == 2, qPrintable(period + QStringLiteral(": ") + rec.Sequence()));

            const QStringList outputs = OutputFiles(out);
            const int failuresBefore = failures.size();
            if (outputs.size() != pieces.size()) {
                failures << QStringLiteral("%1: %2 files written, %3 expected")
                                .arg(period)
                                .arg(outputs.size())
                                .arg(pieces.size());
                ++failed;
                continue;
            }
            // Each piece matched to its recording by the place of its first picture (outputs are
            // named by their times, and two recordings may hold the same ones).
            QList<decodetest::Decoded> got;
            for (const QString& output : outputs)
                got << decodetest::DecodeStream(
                    output, StreamStart(output), "mpeg",
                    [&k](const SampleCode::Mark& m) { return k.MarkCode(m.time, m.frame, m.recording); },
                    decodetest::Marks::Ends);
            for (int i = 0; i < pieces.size(); ++i) {
                const Expected want = PieceOf(k, pieces[i], begin, end);
                int at = 0;
                while (at + 1 < got.size() && got[at].First() != want.first)
                    ++at;
                const decodetest::Decoded& piece = got[at];
                const bool whole = piece.Clean() && piece.firstKey && piece.First() == want.first &&
                                   piece.Last() == want.last && piece.pictures == want.last - want.first + 1;
                if (!whole)
                    failures << QStringLiteral("%1, recording %2 (%3 bytes): %4; expected pictures %5 to %6")
                                    .arg(period)
                                    .arg(pieces[i].recording)
                                    .arg(QFileInfo(outputs[at]).size())
                                    .arg(piece.Describe())
                                    .arg(want.first)
                                    .arg(want.last);
            }
            failed += failures.size() > failuresBefore ? 1 : 0;
        }
        QVERIFY(periods > 0);
        for (const QString& f : failures)
            qWarning("%s", qPrintable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 periods fail (above)").arg(failed).arg(periods)));
    }
};

QTEST_MAIN(TestDownloadProgramStreamSweep)
#include "tst_download_ps_sweep.moc"
