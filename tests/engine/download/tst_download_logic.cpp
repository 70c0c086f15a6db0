// The downloader's pure rules: the pieces of a window, the expected size of a window, the
// progress figure, the package size and the names and folders of output files.

#include <QtTest>

#include <cstdlib>
#include <ctime>

#include "engine/Records.h"
#include "engine/DownloadPlan.h"
#include "engine/OutputFile.h"

using namespace Varpen;

namespace {

// Builds one recording record from a name, its start and end seconds, its byte size (1000 unless
// given), its channel and its label; the other constructor arguments are the same for every
// record.
SingleFilePtr File(const char* name, time_t start, time_t end, std::uint64_t size = 1000, int channel = 0,
                   const char* label = "")
{
    return std::make_shared<CSingleFile>(name, "", size, start, end, 1, label, channel);
}

// Turns a local calendar time into seconds, read in the zone set by initTestCase.
time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    return Varpen::MakeTime(RecordTime{y, mo, d, h, mi, s});
}

}  // namespace

class TestDownloadLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixing the zone makes Local and the date folder and stamp in outputNames agree on every
        // machine; tzset makes the C library read TZ again, so a start at 23:59:58 cannot fall on
        // another day.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }

    // The pieces of a job by time, walked as the downloader walks them: every recording that has
    // seconds in the window, in the list's order, each cut to the window.
    void nextPieces_data()
    {
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QString>("expected");
        // In the order written: a [100,200) b [200,300), gap, c [400,500) and d [400,450) start
        // together, e [600,700); then the clock went back: f [150,250) and g [250,350).
        QTest::newRow("inside one") << qint64(120) << qint64(150) << "a 120-150";
        // Window [150,250): a is cut at its own end 200, b at the window's end 250, and f lies
        // whole inside; f comes last because pieces follow the list, not time.
        QTest::newRow("across a change") << qint64(150) << qint64(250) << "a 150-200, b 200-250, f 150-250";
        // The window's end is exclusive, so b, which starts at 200, gives nothing, while f is cut
        // to 150-200.
        QTest::newRow("a window ending where a file starts") << qint64(100) << qint64(200) << "a 100-200, f 150-200";
        // b ends at 300 and gives nothing; g is cut to 300-350, but it is listed after c and d, so
        // it comes last.
        QTest::newRow("a window beginning where a file ends") << qint64(300) << qint64(420)
                                                              << "c 400-420, d 400-420, g 300-350";
        // d ends at 450, before the window's end at 460, so its piece stops there.
        QTest::newRow("twins") << qint64(420) << qint64(460) << "c 420-460, d 420-450";
        // No piece gives an empty list, and joining it gives the empty row.
        QTest::newRow("in a gap") << qint64(520) << qint64(580) << "";
        QTest::newRow("everything") << qint64(0) << qint64(1000)
                                    << "a 100-200, b 200-300, c 400-500, d 400-450, e 600-700, f 150-250, g 250-350";
    }
    void nextPieces()
    {
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        QFETCH(QString, expected);
        // The list is not sorted by time: f and g follow e to model recordings written after the
        // clock went back.
        const SingleFileList files{File("a", 100, 200), File("b", 200, 300), File("c", 400, 500), File("d", 400, 450),
                                   File("e", 600, 700), File("f", 150, 250), File("g", 250, 350)};
        QStringList pieces;
        DownloadPiece piece;
        // The search starts before the first record (-1); each piece's index becomes the next
        // starting point, so every record is visited once in list order until NextPiece returns
        // false.
        for (int after = -1; NextPiece(files, after, begin, end, &piece); after = piece.index)
            pieces << QStringLiteral("%1 %2-%3")
                          .arg(QString::fromStdString(files[std::size_t(piece.index)]->GetName()))
                          .arg(qint64(piece.start))
                          .arg(qint64(piece.end));
        QCOMPARE(pieces.join(QStringLiteral(", ")), expected);
    }

    // Recordings written before and after the recorder's clock went back each count in a window
    // over the seconds they share.
    void estimateCountsEveryRecording()
    {
        // first pass spans 100 seconds at 1000 bytes and second pass spans 100 seconds at 3000
        // bytes; the 50 shared seconds count in both.
        const SingleFileList files{File("first pass", 100, 199), File("second pass", 150, 249, 3000)};
        QCOMPARE(qint64(EstimateDataSize(files, 100, 249)), qint64(4000));
        // 150 to 199 is half of each: 1000 / 2 + 3000 / 2.
        QCOMPARE(qint64(EstimateDataSize(files, 150, 199)), qint64(500 + 1500));
    }

    void estimateSizeInWindow_data()
    {
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("expected");
        // a [100,199] 1000 bytes, b [200,299] 1000 bytes, c [300,399] 3000 bytes
        QTest::newRow("two whole files") << qint64(100) << qint64(299) << qint64(2000);
        QTest::newRow("half of the first") << qint64(150) << qint64(299) << qint64(1500);
        QTest::newRow("inside one file") << qint64(210) << qint64(219) << qint64(100);
        QTest::newRow("two whole and half a third") << qint64(100) << qint64(349) << qint64(3500);
        // The rows count seconds with both ends included (210 to 219 is 10 of 100 seconds, so 100
        // bytes), yet a window whose last second is c's first second takes nothing from c, leaving
        // b's 1000.
        QTest::newRow("window ending where a file starts") << qint64(200) << qint64(300) << qint64(1000);
        // Windows outside every file give 0.
        QTest::newRow("before every file") << qint64(0) << qint64(50) << qint64(0);
        QTest::newRow("after every file") << qint64(500) << qint64(600) << qint64(0);
    }
    void estimateSizeInWindow()
    {
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        QFETCH(qint64, expected);
        const SingleFileList files{File("a", 100, 199), File("b", 200, 299), File("c", 300, 399, 3000)};
        QCOMPARE(qint64(EstimateDataSize(files, begin, end)), expected);
    }

    // Recordings of 4 GiB and more count with their whole size.
    void estimateOfLargeRecordings_data()
    {
        QTest::addColumn<qint64>("begin");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("expected");
        // Exactly 4 GiB is 2^32, the first size too large for 32 bits, so these rows check that
        // sizes and their shares keep 64 bits.
        constexpr qint64 kGiB = qint64(1) << 30;
        // a [100,199] of exactly 4 GiB, b [200,299] of 5 GiB
        QTest::newRow("the 4 GiB file") << qint64(100) << qint64(199) << 4 * kGiB;
        QTest::newRow("the 5 GiB file") << qint64(200) << qint64(299) << 5 * kGiB;
        QTest::newRow("both") << qint64(100) << qint64(299) << 9 * kGiB;
        // 250 to 299 is 50 of b's 100 seconds, half of 5 GiB.
        QTest::newRow("second half of the 5 GiB file") << qint64(250) << qint64(299) << 5 * kGiB / 2;
        QTest::newRow("first tenth of the 5 GiB file") << qint64(200) << qint64(209) << 5 * kGiB / 10;
    }
    void estimateOfLargeRecordings()
    {
        QFETCH(qint64, begin);
        QFETCH(qint64, end);
        QFETCH(qint64, expected);
        const SingleFileList files{File("a", 100, 199, 4ull << 30), File("b", 200, 299, 5ull << 30)};
        QCOMPARE(qint64(EstimateDataSize(files, begin, end)), expected);
    }

    void estimateSkipsRecordsThatEndBeforeTheyStart()
    {
        // A corrupt record (end before start) would divide by zero or a negative span.
        const SingleFileList files{File("bad", 300, 100, 5000), File("b", 200, 299), File("bad2", 250, 249, 7000)};
        // Only b's 1000 bytes count: bad ends 200 seconds before it starts and bad2 one second
        // before.
        QCOMPARE(qint64(EstimateDataSize(files, 0, 1000)), qint64(1000));
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("expected");
        // With nothing expected the figure stays 0, even after bytes have been written.
        QTest::newRow("nothing expected") << qint64(0) << qint64(0) << 0;
        QTest::newRow("written but nothing expected") << qint64(10) << qint64(0) << 0;
        QTest::newRow("done") << qint64(5000) << qint64(5000) << 100;
        QTest::newRow("half") << qint64(500) << qint64(1000) << 50;
        // 5 of 1000 is half a percent and still shows 1, so any progress is visible.
        QTest::newRow("rounds up") << qint64(5) << qint64(1000) << 1;
        QTest::newRow("almost done is not done") << qint64(999) << qint64(1000) << 99;
        // The rows give 100 only when written equals the expected total; anything short of it or
        // past it stays at 99.
        QTest::newRow("more than expected is not done") << qint64(1500) << qint64(1000) << 99;
    }
    void progress()
    {
        QFETCH(qint64, written);
        QFETCH(qint64, total);
        QFETCH(int, expected);
        QCOMPARE(DownloadProgressPercent(written, total), expected);
    }

    void packageSize()
    {
        // "1" gives 128 MiB; every other value tried gives 32 MiB.
        QCOMPARE(DownloadPackageSizeBytes("0"), 33554432ull);
        QCOMPARE(DownloadPackageSizeBytes("1"), 134217728ull);
        QCOMPARE(DownloadPackageSizeBytes("2"), 33554432ull);
        QCOMPARE(DownloadPackageSizeBytes(""), 33554432ull);
    }

    // One rule for every output folder: the save folder, one separator, the date, the kind.
    void outputNames_data()
    {
        QTest::addColumn<QString>("savePath");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("expectedPath");
        const int download = int(OutputKind::Download);
        QTest::newRow("disk file, folder with separator")
            << "/data/dl/" << download << true << "" << 2 << "/data/dl/20240131/Download/channel3_20240131235958T.mp4";
        QTest::newRow("folder typed without separator")
            << "/data/dl" << download << true << "" << 0 << "/data/dl/20240131/Download/channel1_20240131235958T.mp4";
        QTest::newRow("local folder file takes its label") << "/data/dl/" << download << true << "cam_5" << 4
                                                           << "/data/dl/20240131/Download/cam_5_20240131235958T.mp4";
        QTest::newRow("snapshot folder without separator")
            << "/data/shots" << int(OutputKind::Capture) << true << "" << 0
            << "/data/shots/20240131/Capture/channel1_20240131235958T.mp4";
        QTest::newRow("clip") << "/data/c/" << int(OutputKind::Clip) << true << "gate" << 0
                              << "/data/c/20240131/Clip/gate_20240131235958T.mp4";
        // With no date folder the kind folder sits straight under the save folder, but the file
        // name still carries the start stamp.
        QTest::newRow("clip without a current file: no date folder")
            << "/data/c" << int(OutputKind::Clip) << false << "" << 0 << "/data/c/Clip/channel1_20240131235958T.mp4";
    }
    void outputNames()
    {
        QFETCH(QString, savePath);
        QFETCH(int, kind);
        QFETCH(bool, dated);
        QFETCH(QString, label);
        QFETCH(int, channel);
        QFETCH(QString, expectedPath);
        // The date folder and the stamp are those of the recording's start, not of today.
        const time_t start = Local(2024, 1, 31, 23, 59, 58);
        // Passing -1 instead of a time leaves the date folder out; a save path with or without a
        // trailing separator gets exactly one before the date.
        const std::string path = OutputFolderUnder(savePath.toStdString(), OutputKind(kind), dated ? start : -1) +
                                 OutputFileName(label.toStdString(), channel + 1, start, "T", ".mp4");
        QCOMPARE(QString::fromStdString(path), expectedPath);
    }
};

// The tests need no GUI, so the core application runs them.
QTEST_GUILESS_MAIN(TestDownloadLogic)
#include "tst_download_logic.moc"
