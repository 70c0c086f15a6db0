// Downloads of every kind of recording the sample maker writes, from its folder and from a disk
// image of each layout (the sweep_samples fixture): a download by file gives each recording as it
// is, byte for byte; the pieces of a download by time across a file change meet there, each
// piece its own file's pictures, none twice and none left out.
#include <QtTest>

#include <algorithm>

#include "engine/FileSearch.h"
#include "engine/OutputSettings.h"
#include "engine/StreamDownloader.h"
#include "engine/WorkerReaper.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/support/DecodedRecording.h"
#include "tests/support/SweepKinds.h"

using namespace Varpen;
using namespace DownloadFixture;

namespace {

constexpr int kJobTimeout_ms = 60000;

// The channel's recordings of a kind as the engine finds them in one source.
SingleFileList Search(const sweep::Kind& k, sweep::Source source)
{
    SingleFileList files;
    const time_t from = k.First();
    const time_t to = k.Last();
    if (sweep::IsDisk(source))
        CFileSearch().SearchChannelFiles(files, k.DiskPath(source).toStdString(), k.channel - 1, "", from, to, 0,
                                         false);
    else
        CFileSearch().SearchChannelFiles(files, k.folder.toStdString(), k.channel, k.group.toStdString(), from, to, 0,
                                         true);
    return files;
}

// Every picture of a package of kind `k`, its mark read. A package that begins inside its file is
// its file's 40 bytes of header, then the stream from a keyframe on: read from 40 also in a kind
// without a header; a whole file's stream starts at once in such a kind.
decodetest::Decoded Pictures(const QString& path, const sweep::Kind& k, bool wholeFile)
{
    const int skip = wholeFile && k.header == QLatin1String("none") ? 0 : 40;
    return decodetest::DecodeStream(path, skip, k.container == QLatin1String("ps") ? "mpeg" : "mpegts",
                                    [&k](const SampleCode::Mark& m) { return k.MarkCode(m.time, m.frame, m.recording); });
}

}  // namespace

class TestDownloadSweep : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    int m_jobNo = 0;

    // Runs one job of a downloader set up for `source` into a folder of its own; its packages in
    // time order (empty when the job did not complete).
    template <typename Start>
    QStringList Run(sweep::Source source, const sweep::Kind& k, Start start)
    {
        const QString out = m_scratch.filePath(QStringLiteral("job%1").arg(++m_jobNo));
        OutputSettings settings;
        settings.downloadFolder = QString(out + QLatin1Char('/')).toStdString();
        CStreamDownloader d;
        d.SetOutputSettings(FixedOutputSettings(settings));
        Recorder rec(d);
        d.SetUseIndex(!sweep::IsDisk(source));
        if (!d.SetTask(std::make_unique<CStreamDownloaderParam>(sweep::IsDisk(source) ? k.channel - 1 : k.channel)) ||
            !start(d))
            return {};
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, kJobTimeout_ms) || rec.Events().back().code != 2)
            return {};
        return OutputFiles(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        Sys_SetFreeSpaceFunction(&FakeFreeSpace);
    }

    void cleanup() { CWorkerReaper::Instance().JoinAll(); }

    void cleanupTestCase() { Sys_SetFreeSpaceFunction(nullptr); }

    // Every file of a kind, downloaded by file, is the recording's own bytes: nothing of the
    // files around it (nor of one over the same times written before or after it), nothing of its
    // own left out. Each recording gives one package.
    void byFileGivesEachRecordingAsItIs_data() { sweep::AddRows(sweep::AllSources()); }
    void byFileGivesEachRecordingAsItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        const SingleFileList files = Search(k, sweep::Source(source));
        QCOMPARE(int(files.size()), k.files.size());
        const QStringList packages =
            Run(sweep::Source(source), k, [&](CStreamDownloader& d) { return d.StartByFile(files, {}, {}); });
        QCOMPARE(packages.size(), k.files.size());
        // The packages are named by their times: matched to the recordings by their bytes.
        QList<QByteArray> got;
        for (const QString& p : packages)
            got << ReadAll(p);
        for (int i = 0; i < k.files.size(); ++i) {
            const QByteArray want = ReadAll(k.files[i].path);
            QCOMPARE(want.size(), qsizetype(k.files[i].size_bytes));
            const qsizetype at = got.indexOf(want);
            QStringList sizes;
            for (const QByteArray& g : got)
                sizes << QString::number(g.size());
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("file %1 (recording %2, %3 bytes): no package holds it, packages "
                                                        "of %4 bytes")
                                             .arg(i + 1)
                                             .arg(k.files[i].recording)
                                             .arg(want.size())
                                             .arg(sizes.join(QLatin1Char(' ')))));
            got.removeAt(at);
        }
    }

    // A download by time from the last second of a file into the second second of the next one
    // (a job that ends where a file begins takes nothing of it). Its two pieces meet at the file
    // change: the first holds its file's pictures in turn from the keyframe at or before the
    // first one asked to its file's last; the next begins with the next file's first picture and
    // holds every picture in turn up to the last one asked (what follows, up to where the piece
    // is cut, is the cut's own business). Where the clock went back between the two (the next
    // file starts before the other ends) no period runs from one into the other, nor where another
    // recording has seconds in the period: those are byTimeAcrossASetBackEachRecordingItsOwnPiece's.
    void byTimePiecesMeetAtEachFileChange_data() { sweep::AddRows(sweep::AllSources()); }
    void byTimePiecesMeetAtEachFileChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        const SingleFileList files = Search(k, sweep::Source(source));
        QCOMPARE(int(files.size()), k.files.size());
        for (int i = 0; i + 1 < k.files.size(); ++i) {
            const sweep::File& before = k.files[i];
            const sweep::File& after = k.files[i + 1];
            if (after.start < before.end)
                continue;
            const time_t begin = time_t(before.end - 1);
            const time_t end = time_t(after.start + 1);
            // A period another recording has seconds in (one of the other pass) has a piece of it
            // too: byTimeAcrossASetBackEachRecordingItsOwnPiece's.
            if (std::any_of(k.files.begin(), k.files.end(), [&](const sweep::File& f) {
                    return &f != &before && &f != &after && f.start <= end && f.end > begin;
                }))
                continue;
            const QStringList pieces =
                Run(sweep::Source(source), k, [&](CStreamDownloader& d) { return d.StartByTime(files, begin, end); });
            QCOMPARE(pieces.size(), 2);
            const decodetest::Decoded first = Pictures(pieces[0], k, false);
            const decodetest::Decoded second = Pictures(pieces[1], k, true);
            QVERIFY(first.opened && second.opened);
            const QString seen = QStringLiteral("change %1: pieces %2 | %3")
                                     .arg(i + 1)
                                     .arg(sweep::Runs(first.codes), sweep::Runs(second.codes));
            QVERIFY2(!first.codes.isEmpty() && first.codes.first() >= k.StartCode(before) &&
                         first.codes.first() <= k.Code(before, begin, 0),
                     qPrintable(seen));
            const qint64 fromKeyframe = first.codes.first();
            QVERIFY2(first.codes == k.Run(fromKeyframe, k.EndCode(before) - fromKeyframe), qPrintable(seen));
            const qint64 asked = k.Code(after, end + 1, 0) - k.StartCode(after);
            QVERIFY2(second.codes.mid(0, asked) == k.Run(k.StartCode(after), asked), qPrintable(seen));
        }
    }

    // Where the recorder's clock went back between two files written one after the other, a
    // download by time over the seconds both hold (over the later one's first two seconds when they
    // hold none in common) gives one piece for each recording with seconds in it, and each piece is
    // that recording's pictures alone, in turn, from a keyframe at or before the first one asked
    // (or the recording's first) to the last one asked (or the recording's last).
    void byTimeAcrossASetBackEachRecordingItsOwnPiece_data()
    {
        sweep::AddColumns();
        sweep::AddKindRows(sweep::AllSources(), [](const sweep::Kind& k) { return k.setBack; });
    }
    void byTimeAcrossASetBackEachRecordingItsOwnPiece()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        const SingleFileList files = Search(k, sweep::Source(source));
        QCOMPARE(int(files.size()), k.files.size());
        int periods = 0;
        for (int i = 0; i + 1 < k.files.size(); ++i) {
            const sweep::File& before = k.files[i];
            const sweep::File& after = k.files[i + 1];
            if (after.start >= before.end)
                continue;
            const bool common = after.end > before.start;
            const std::int64_t begin = common ? std::max(after.start, before.start) : after.start;
            const std::int64_t end = common ? std::max(begin, std::min(after.end, before.end) - 1) : after.start + 1;
            QVector<const sweep::File*> pieces;  // every recording with seconds in [begin, end]
            for (const sweep::File& f : k.files)
                if (f.start <= end && f.end > begin)
                    pieces << &f;
            ++periods;
            const QStringList outputs = Run(sweep::Source(source), k, [&](CStreamDownloader& d) {
                return d.StartByTime(files, time_t(begin), time_t(end));
            });
            const QString period = QStringLiteral("set-back %1, period %2 to %3 s after the first start")
                                       .arg(i + 1)
                                       .arg(begin - k.First())
                                       .arg(end - k.First());
            QVERIFY2(outputs.size() == pieces.size(),
                     qPrintable(period + QStringLiteral(": %1 pieces for %2 recordings").arg(outputs.size()).arg(
                                             pieces.size())));
            QList<const sweep::File*> matched;
            for (const QString& output : outputs) {
                const decodetest::Decoded got = Pictures(output, k, false);
                const sweep::File* f = got.codes.isEmpty() ? nullptr : k.FileOfCode(got.codes.first());
                const QString seen = period + QStringLiteral(": piece %1").arg(sweep::Runs(got.codes));
                QVERIFY2(f && pieces.contains(f) && !matched.contains(f), qPrintable(seen));
                matched << f;
                const qint64 first = k.Code(*f, std::max(begin, f->start), 0);
                const qint64 last = std::min(k.Code(*f, end + 1, 0), k.EndCode(*f)) - 1;
                QVERIFY2(got.codes.first() >= k.StartCode(*f) && got.codes.first() <= first, qPrintable(seen));
                const qint64 from = got.codes.first();
                QVERIFY2(got.codes.mid(0, last - from + 1) == k.Run(from, last - from + 1), qPrintable(seen));
                // Nothing of another recording.
                QVERIFY2(std::all_of(got.codes.begin(), got.codes.end(),
                                     [&](qint64 c) { return c >= k.StartCode(*f) && c < k.EndCode(*f); }),
                         qPrintable(seen));
            }
        }
        QVERIFY(periods > 0);
    }

    // A file kept open while the recorder's clock was set forward is named up to what the clock
    // showed when it closed: its name holds seconds after its last picture. A download by time over
    // those seconds alone gives that recording from its last keyframe to its end, as the keyframe
    // at or before the period's begin: never the whole recording.
    void byTimePastTheLastPictureTakesTheLastKeyframeOn_data()
    {
        sweep::AddColumns();
        sweep::AddKindRows(sweep::AllSources(), [](const sweep::Kind& k) {
            return std::any_of(k.files.begin(), k.files.end(), [](const sweep::File& f) { return f.named_end > f.end + 2; });
        });
    }
    void byTimePastTheLastPictureTakesTheLastKeyframeOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, zone);
        const sweep::ReadZone readIn(zone);
        QFETCH(int, source);
        const sweep::Kind k = sweep::KindNamed(kind);
        const SingleFileList files = Search(k, sweep::Source(source));
        QCOMPARE(int(files.size()), k.files.size());
        for (const sweep::File& f : k.files) {
            if (f.named_end <= f.end + 2 || f.keyframes.isEmpty())
                continue;
            const time_t begin = time_t(f.end + 1);
            const time_t end = time_t(f.named_end - 1);
            const QString period = QStringLiteral("recording %1, period %2 to %3 s after its start")
                                       .arg(f.recording)
                                       .arg(begin - f.start)
                                       .arg(end - f.start);
            const QStringList outputs =
                Run(sweep::Source(source), k, [&](CStreamDownloader& d) { return d.StartByTime(files, begin, end); });
            QVERIFY2(outputs.size() == 1, qPrintable(period + QStringLiteral(": %1 pieces").arg(outputs.size())));
            const decodetest::Decoded got = Pictures(outputs.front(), k, false);
            const QString seen = period + QStringLiteral(": piece %1").arg(sweep::Runs(got.codes));
            QVERIFY2(!got.codes.isEmpty(), qPrintable(seen));
            const qint64 from = got.codes.first();
            QVERIFY2(from >= k.Code(f, f.keyframes.back().time, 0) && from < k.EndCode(f), qPrintable(seen));
            QVERIFY2(got.codes == k.Run(from, k.EndCode(f) - from), qPrintable(seen));
        }
    }
};

QTEST_MAIN(TestDownloadSweep)
#include "tst_download_sweep.moc"
