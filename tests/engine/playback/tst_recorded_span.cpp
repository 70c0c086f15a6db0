// A recording's span taken from the recording itself, through the real engine, from a local folder
// and from a recorder-disk image of the same files (written at test time):
// - a file kept open while the recorder's clock was set back is named, by what the clock showed at
//   its open and its close, as ending before it starts, by however much the clock went back. It is
//   listed from its start to its last picture, a start inside it plays it, a start after its real
//   end plays the next file, and a download of it by file is the whole file. Where the file cannot
//   be read, the hour rule stands (an end less than an hour before the start is an hour later).
// - files written with moments (headers without the wall-clock flag) in one zone and read from a
//   folder in another: their pictures are timed as their names are.
#include <QtTest>

#include <algorithm>
#include <memory>

#include "engine/FileSearch.h"
#include "engine/OutputSettings.h"
#include "engine/PlayBackInteraction.h"
#include "engine/StreamDownloader.h"
#include "engine/WorkerReaper.h"
#include "platform/diskrec/DiskImageWriter.h"
#include "platform/diskrec/DiskLayout.h"
#include "platform/rtk/WallClock.h"
#include "platform/vrend/VideoSurface.h"
#include "platform/vrend/vrend_test.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/engine/playback/PlaySamples.h"
#include "tests/support/SweepKinds.h"
#include "tools/varpen-sample/LocalFolder.h"
#include "tools/varpen-sample/SampleGen.h"

using namespace Varpen;

namespace {

constexpr int kSettle_ms = 10000;
constexpr int kJobTimeout_ms = 60000;
constexpr int kFps = 5;
constexpr int kLength_s = 20;  // of each file's pictures

const std::int64_t kT0 = rtk::WallToTime(rtk::LocalFields{2024, 1, 30, 10, 0, 0});
const LocalFolder::ChannelRecord kChannel{QByteArray("NVR"), 1, 1};
const QString kGroup = QStringLiteral("NVR_1");

// One file of a set: its name's start and end, the start its pictures are marked with (the
// recorder's clock at its open), and how it is written.
struct Segment {
    std::int64_t start = 0;
    std::int64_t namedEnd = 0;
    std::int64_t headerMoment = -1;  // >= 0: a header written with this moment
    bool programStream = false;      // a program stream with another recorder's header
    bool zeros = false;              // its bytes all zeros: a file that cannot be read
};

struct Set {
    QString folder;
    QString image;  // nvr volume
    QStringList paths;
};

// Writes the segments into a folder (index files and segment files, one channel) and the same
// files onto an image. Check QTest::currentTestFailed() after it.
void WriteSet(const QString& root, const QVector<Segment>& segments, Set* out)
{
    out->folder = root + QStringLiteral("/folder");
    out->image = root + QStringLiteral("/disk-nvr.img");
    const QDate date(2024, 1, 30);
    const QString dateDir = out->folder + QStringLiteral("/RecordFile/") + LocalFolder::dateFolderName(date);
    const QString channelDir = dateDir + QLatin1Char('/') + LocalFolder::channelFolderName(kChannel);
    QVERIFY(LocalFolder::writeFile(out->folder + QStringLiteral("/RecordFile/index01.bin"),
                                   LocalFolder::indexHeader(1) + LocalFolder::dateRecord(date)));
    QVERIFY(LocalFolder::writeFile(dateDir + QStringLiteral("/index02.bin"),
                                   LocalFolder::indexHeader(1) + LocalFolder::channelRecord(kChannel)));
    QByteArray index = LocalFolder::indexHeader(std::uint32_t(segments.size()));
    diskrec::DiskImageWriter writer;
    for (const Segment& s : segments) {
        index += LocalFolder::segmentRecord(s.start, s.namedEnd, 1);
        const QString path = channelDir + QLatin1Char('/') + LocalFolder::segmentFileName(s.start, s.namedEnd, 1);
        SampleGen::SegmentParams p;
        p.start_time = s.start;
        p.header_moment = s.headerMoment;
        p.duration_s = kLength_s;
        p.fps = kFps;
        p.keyint = kFps;
        p.width = 176;
        p.height = 144;
        p.program_stream = s.programStream;
        p.header = s.programStream ? SampleGen::SegmentParams::Header::Other : SampleGen::SegmentParams::Header::Ours;
        SampleGen::SegmentResult result;
        QString error;
        QVERIFY2(QDir().mkpath(channelDir) && SampleGen::WriteSegment(path, p, &result, &error), qPrintable(error));
        diskrec::ImageFile f;
        f.channel = 1;
        f.start = s.start;
        f.end = s.namedEnd;
        f.name = QFileInfo(path).fileName().toStdString();
        f.data_path = path.toStdString();
        for (const SampleGen::Keyframe& k : result.keyframes)
            f.keyframes.push_back({k.time_ms, std::uint64_t(k.pos)});
        if (s.zeros) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(QByteArray(int(file.size()), '\0')) == file.size());
        }
        writer.AddFile(std::string(diskrec::kVolumeNvr), std::move(f));
        out->paths << path;
    }
    QVERIFY(LocalFolder::writeFile(channelDir + QStringLiteral("/index03.bin"), index));
    std::string error;
    QVERIFY2(writer.Write(out->image.toStdString(), &error), error.c_str());
}

// The channel's recordings of the day as the engine finds them in a folder or on the image.
SingleFileList Search(const Set& set, bool image)
{
    SingleFileList files;
    const time_t from = time_t(kT0 - 6 * 3600);
    const time_t to = time_t(kT0 + 6 * 3600);
    if (image)
        CFileSearch().SearchChannelFiles(files, set.image.toStdString(), 0, "", from, to, 0, false);
    else
        CFileSearch().SearchChannelFiles(files, set.folder.toStdString(), 1, kGroup.toStdString(), from, to, 0, true);
    return files;
}

QString Spans(const SingleFileList& files)
{
    QStringList spans;
    for (const SingleFilePtr& f : files)
        spans << QStringLiteral("%1..%2").arg(qint64(f->GetStartTime() - kT0)).arg(qint64(f->GetEndTime() - kT0));
    return spans.join(QLatin1Char(' '));
}

}  // namespace

class TestRecordedSpan : public QObject {
    Q_OBJECT

    std::shared_ptr<vrend::VirtualClock> m_clock = std::make_shared<vrend::VirtualClock>();
    QTemporaryDir m_scratch;
    int m_jobNo = 0;

    // What a start at `t` shows: the time the engine gives and the picture's mark (frames since
    // 1970); -1, -1 when nothing plays.
    std::pair<qint64, qint64> StartAt(const Set& set, bool image, time_t t)
    {
        VideoSurface surface;
        surface.resize(176, 144);
        CPlayBackInteraction engine;
        engine.SetChannel(CChannel(image ? 0 : 1, image ? QString() : kGroup));
        engine.SetUseIndex(!image);
        SingleFileList found;
        const std::string path = (image ? set.image : set.folder).toStdString();
        if (!engine.SearchFiles(found, path, time_t(kT0 - 6 * 3600), time_t(kT0 + 6 * 3600), 0) || found.empty() ||
            !engine.StartPlayback(surface.surfaceId(), t))
            return {-1, -1};
        if (!QTest::qWaitFor([&] { return engine.GetCurrentTimeMs() != -1 || !engine.IsPlaying(); }, kSettle_ms))
            return {-1, -1};
        vrend_test_WaitSettled(engine.GetPlayPort(), kSettle_ms);
        const std::pair<qint64, qint64> shown{engine.GetCurrentTimeMs(),
                                              playtest::FrameCode(surface.currentImage(), kFps)};
        engine.StopPlayback();
        CWorkerReaper::Instance().JoinAll();
        return shown;
    }

    // The packages of a download by file of `file`; empty when the job did not complete.
    QStringList DownloadByFile(bool image, const SingleFilePtr& file)
    {
        const QString out = m_scratch.filePath(QStringLiteral("job%1").arg(++m_jobNo));
        OutputSettings settings;
        settings.downloadFolder = QString(out + QLatin1Char('/')).toStdString();
        CStreamDownloader d;
        d.SetOutputSettings(FixedOutputSettings(settings));
        DownloadFixture::Recorder rec(d);
        d.SetUseIndex(!image);
        if (!d.SetTask(std::make_unique<CStreamDownloaderParam>(image ? 0 : 1)) || !d.StartByFile({file}, {}, {}))
            return {};
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, kJobTimeout_ms) || rec.Events().back().code != 2)
            return {};
        return DownloadFixture::OutputFiles(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        vrend_test_SetClock(m_clock);
        Sys_SetFreeSpaceFunction(&DownloadFixture::FakeFreeSpace);
    }

    void cleanup() { CWorkerReaper::Instance().JoinAll(); }

    void cleanupTestCase() { Sys_SetFreeSpaceFunction(nullptr); }

    // A file of 20 s from 10:00:00, the clock set back while it was open, then a file from
    // 10:00:20 (where the first one's pictures end) to 10:00:40.
    void setBackFileSpansItsPictures_data()
    {
        QTest::addColumn<int>("back_s");          // how far the clock went back while the file was open
        QTest::addColumn<bool>("programStream");  // another recorder's header: timed from its name
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("listedEnd_s");  // from 10:00:00; -1: not listed
        QTest::addColumn<bool>("image");
        for (const bool image : {false, true}) {
            const char* from = image ? "image" : "folder";
            QTest::addRow("%s: back 33 minutes", from) << 33 * 60 << false << true << kLength_s << image;
            QTest::addRow("%s: back 2 hours", from) << 2 * 3600 << false << true << kLength_s << image;
            QTest::addRow("%s: back 30 minutes (Lord Howe), another recorder's stream", from)
                << 30 * 60 << true << true << kLength_s << image;
            // The hour rule gives the same span here.
            QTest::addRow("%s: back an hour", from) << 3600 << false << true << kLength_s << image;
            // Nothing but the name tells: the hour rule, or nothing.
            QTest::addRow("%s: back 33 minutes, unreadable", from)
                << 33 * 60 << false << false << kLength_s - 33 * 60 + 3600 << image;
            QTest::addRow("%s: back 2 hours, unreadable", from) << 2 * 3600 << false << false << -1 << image;
        }
    }
    void setBackFileSpansItsPictures()
    {
        QFETCH(int, back_s);
        QFETCH(bool, programStream);
        QFETCH(bool, readable);
        QFETCH(int, listedEnd_s);
        QFETCH(bool, image);
        Set set;
        const QString root = m_scratch.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        Segment a;
        a.start = kT0;
        a.namedEnd = kT0 + kLength_s - back_s;
        a.programStream = programStream;
        a.zeros = !readable;
        Segment b;
        b.start = kT0 + kLength_s;
        b.namedEnd = kT0 + 2 * kLength_s;
        b.programStream = programStream;
        WriteSet(root, {a, b}, &set);
        if (QTest::currentTestFailed())
            return;

        const SingleFileList files = Search(set, image);
        const QString want = (listedEnd_s < 0 ? QString() : QStringLiteral("0..%1 ").arg(listedEnd_s)) +
                             QStringLiteral("%1..%2").arg(kLength_s).arg(2 * kLength_s);
        QStringList wrong;  // every fault of the row, for one message
        if (Spans(files) != want)
            wrong << QStringLiteral("listed %1 for %2").arg(Spans(files), want);
        if (readable) {
            // A start inside the file plays it; one after its real end plays the next file.
            for (const time_t t : {time_t(kT0 + kLength_s / 2), time_t(kT0 + kLength_s + kLength_s / 2)}) {
                const auto [shown_ms, code] = StartAt(set, image, t);
                if (shown_ms != qint64(t) * 1000 || code != qint64(t) * kFps)
                    wrong << QStringLiteral("a start at %1 showed the picture of %2 as %3 ms")
                                 .arg(qint64(t - kT0))
                                 .arg(code < 0 ? QStringLiteral("none")
                                               : QString::number(double(code) / kFps - double(kT0)))
                                 .arg(shown_ms < 0 ? shown_ms : shown_ms - kT0 * 1000);
            }
            // By file it is the whole file.
            const auto first = std::find_if(files.begin(), files.end(),
                                            [](const SingleFilePtr& f) { return f->GetStartTime() == time_t(kT0); });
            if (first == files.end()) {
                wrong << QStringLiteral("not listed: no download");
            } else {
                const QStringList packages = DownloadByFile(image, *first);
                const QByteArray got = packages.size() == 1 ? DownloadFixture::ReadAll(packages.front()) : QByteArray();
                const QByteArray whole = DownloadFixture::ReadAll(set.paths.front());
                if (got != whole)
                    wrong << QStringLiteral("by file %1 packages, %2 bytes of %3")
                                 .arg(packages.size())
                                 .arg(got.size())
                                 .arg(whole.size());
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Files written with moments by a recorder in Berlin (10:00:00 there is 09:00:00 UTC), read
    // from a folder in the zones of each row: listed by their names, and each picture shown at
    // the time its name gives it (a start inside the first file, one inside the second).
    void momentFilesFromAFolderAreTimedByTheirNames_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::newRow("read in Berlin") << QStringLiteral("Europe/Berlin");
        QTest::newRow("read in UTC") << QStringLiteral("UTC");
        QTest::newRow("read in Kolkata") << QStringLiteral("Asia/Kolkata");
        QTest::newRow("read in New York") << QStringLiteral("America/New_York");
    }
    void momentFilesFromAFolderAreTimedByTheirNames()
    {
        QFETCH(QString, zone);
        Set set;
        const QString root = m_scratch.filePath(QStringLiteral("moments-") + QString(zone).replace('/', '-'));
        QVector<Segment> segments;
        for (int i = 0; i < 2; ++i) {
            Segment s;
            s.start = kT0 + i * kLength_s;
            s.namedEnd = s.start + kLength_s;
            s.headerMoment = s.start - 3600;  // Berlin in January: UTC+1
            segments << s;
        }
        WriteSet(root, segments, &set);
        if (QTest::currentTestFailed())
            return;
        const sweep::ReadZone readIn(zone);
        QCOMPARE(Spans(Search(set, false)), QStringLiteral("0..%1 %1..%2").arg(kLength_s).arg(2 * kLength_s));
        QStringList wrong;
        for (const time_t t : {time_t(kT0 + 2), time_t(kT0 + kLength_s + 3)}) {
            const auto [shown_ms, code] = StartAt(set, false, t);
            if (shown_ms != qint64(t) * 1000 || code != qint64(t) * kFps)
                wrong << QStringLiteral("a start at %1 showed the picture of %2 as %3 ms")
                             .arg(qint64(t - kT0))
                             .arg(code < 0 ? QStringLiteral("none")
                                           : QString::number(double(code) / kFps - double(kT0)))
                             .arg(shown_ms < 0 ? shown_ms : shown_ms - kT0 * 1000);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestRecordedSpan)
#include "tst_recorded_span.moc"
