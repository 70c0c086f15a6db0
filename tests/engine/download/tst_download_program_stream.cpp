// Downloads by time of MPEG program streams, made at test time by varpen-sample (with our header
// and another recorder's, without and with B-frames), from a recording folder and from a
// recorder-disk image made of it. Each written file is decoded as a player would: its stream
// starts on a pack, its first picture is the keyframe at or before the window's begin and decodes
// cleanly, no picture is broken or missing, and the last one is the picture right before the
// next keyframe after the window's end (or the recording's last).
#include <QtTest>

#include <QProcess>

#include "engine/WorkerReaper.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/engine/playback/PlaySamples.h"
#include "tests/support/DecodedRecording.h"

using namespace Varpen;
using namespace DownloadFixture;

namespace {

constexpr int kJobTimeout_ms = 60000;
constexpr int kHeader = 40;
constexpr int kFps = 25;
constexpr int kKeyint = 50;  // a keyframe every 2 s

bool RunSample(const QStringList& args)
{
    return RunChild(BuildDir() + QStringLiteral("/bin/varpen-sample"), args, 120000).Ok();
}

}  // namespace

class TestDownloadProgramStream : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_out;
    int m_testNo = 0;

    // The recordings of a set as the engine finds them: in the folder, or on the disk image.
    SingleFileList Search(const QString& set, bool disk)
    {
        const playtest::SampleFolder s = playtest::LoadSampleAt(m_scratch.filePath(set));
        SingleFileList files;
        const time_t from = s.files.front().start;
        const time_t to = s.files.back().end;
        if (disk)
            CFileSearch().SearchChannelFiles(files, m_scratch.filePath(set + ".img").toStdString(), s.channel - 1, "",
                                             from, to, 0, false);
        else
            CFileSearch().SearchChannelFiles(files, s.dir.toStdString(), s.channel, s.group.toStdString(), from, to, 0,
                                             true);
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        // Two recordings of 8 s, 2 s apart.
        const QStringList common = {
            "--channels",       "1", "--days", "1", "--segments-per-day", "2",
            "--segment-length", "8", "--gap",  "2", "--keyint",           QString::number(kKeyint),
            "--program-stream"};
        for (const QString header : {"ours", "other"}) {
            for (const QString bframes : {"0", "2"}) {
                const QString set = header + "-b" + bframes;
                QVERIFY2(RunSample(QStringList{"folder", m_scratch.filePath(set)} + common +
                                   QStringList{"--header", header, "--bframes", bframes}),
                         qPrintable(set));
                QVERIFY2(RunSample({"disk", m_scratch.filePath(set + ".img"), "--folder", m_scratch.filePath(set),
                                    "--days", "1"}),
                         qPrintable(set));
            }
        }
    }

    void init()
    {
        m_out = UseNewDownloadFolder(m_scratch, ++m_testNo, &FakeFreeSpace);
        QVERIFY(!m_out.isEmpty());
    }

    void cleanup()
    {
        CWorkerReaper::Instance().JoinAll();
        Sys_SetFreeSpaceFunction(nullptr);
    }

    void cleanPicturesFromKeyframeToKeyframe_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("disk");
        QTest::addColumn<int>("begin");  // seconds after the first recording's start
        QTest::addColumn<int>("end");
        for (const char* set : {"ours-b0", "ours-b2", "other-b0", "other-b2"}) {
            for (const bool disk : {false, true}) {
                const char* where = disk ? "disk image" : "folder";
                QTest::addRow("%s, %s, inside a recording", set, where) << QString(set) << disk << 3 << 5;
                QTest::addRow("%s, %s, into the next recording", set, where) << QString(set) << disk << 5 << 13;
            }
        }
    }
    void cleanPicturesFromKeyframeToKeyframe()
    {
        QFETCH(QString, set);
        QFETCH(bool, disk);
        QFETCH(int, begin);
        QFETCH(int, end);
        const SingleFileList files = Search(set, disk);
        QCOMPARE(int(files.size()), 2);
        const time_t s0 = files[0]->GetStartTime();

        CStreamDownloader d;
        Recorder rec(d);
        d.SetUseIndex(!disk);
        QVERIFY(d.SetTask(std::make_unique<CStreamDownloaderParam>(disk ? 0 : 1)));
        QVERIFY(d.StartByTime(files, s0 + begin, s0 + end));
        QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), kJobTimeout_ms);
        QCOMPARE(rec.Events().back().code, 2);

        const QStringList outputs = OutputFiles(m_out);
        QCOMPARE(outputs.size(), end < 10 ? 1 : 2);
        for (int i = 0; i < outputs.size(); ++i) {
            const QByteArray bytes = ReadAll(outputs[i]);
            QCOMPARE(bytes.mid(kHeader, 4), QByteArray("\x00\x00\x01\xba", 4));
            const decodetest::Decoded pictures = decodetest::DecodeStream(outputs[i], kHeader, "mpeg", kFps);
            QVERIFY(pictures.opened);
            QCOMPARE(pictures.broken, 0);
            QVERIFY2(pictures.messages.isEmpty(), qPrintable(pictures.messages.join('\n')));
            QVERIFY(pictures.firstKey);
            QCOMPARE(pictures.codes.size(), pictures.packets);
            // From the keyframe at or before the piece's begin to the picture before the first
            // keyframe after its end, every picture in turn.
            const SingleFilePtr& file = files[size_t(i)];
            const qint64 first = qint64(file->GetStartTime()) * kFps;
            const qint64 pieceBegin = qint64(std::max<time_t>(s0 + begin, file->GetStartTime())) * kFps;
            const qint64 pieceEnd = qint64(std::min<time_t>(s0 + end, file->GetEndTime())) * kFps;
            const qint64 keyBefore = first + (pieceBegin - first) / kKeyint * kKeyint;
            const qint64 keyAfter = std::min<qint64>(first + ((pieceEnd - first) / kKeyint + 1) * kKeyint,
                                                     qint64(file->GetEndTime()) * kFps);
            QCOMPARE(pictures.codes.first(), keyBefore);
            for (int k = 1; k < pictures.codes.size(); ++k)
                QCOMPARE(pictures.codes[k], pictures.codes[k - 1] + 1);
            QCOMPARE(pictures.codes.last() + 1, keyAfter);
        }
    }

    // Whole recordings, by file or by a window that holds them whole, are their own bytes.
    void wholeRecordingsAsTheyAre_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("byFile");
        for (const char* set : {"ours-b2", "other-b0"}) {
            QTest::addRow("%s, by file", set) << QString(set) << true;
            QTest::addRow("%s, by time", set) << QString(set) << false;
        }
    }
    void wholeRecordingsAsTheyAre()
    {
        QFETCH(QString, set);
        QFETCH(bool, byFile);
        const SingleFileList files = Search(set, false);
        QCOMPARE(int(files.size()), 2);
        CStreamDownloader d;
        Recorder rec(d);
        d.SetUseIndex(true);
        QVERIFY(d.SetTask(std::make_unique<CStreamDownloaderParam>(1)));
        QVERIFY(byFile ? d.StartByFile(files, {}, {})
                       : d.StartByTime(files, files[0]->GetStartTime(), files[1]->GetEndTime()));
        QTRY_VERIFY_WITH_TIMEOUT(rec.Ended(), kJobTimeout_ms);
        QCOMPARE(rec.Events().back().code, 2);
        const QStringList outputs = OutputFiles(m_out);
        QCOMPARE(outputs.size(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY(ReadAll(outputs[i]) == ReadAll(QString::fromStdString(files[size_t(i)]->GetName())));
    }
};

QTEST_MAIN(TestDownloadProgramStream)
#include "tst_download_program_stream.moc"
