// The channel tree of the playback page apart from the page: the scan path of a disk-box entry,
// the days of a scanned month, the rows a scan gives by disk type (from scans of generated
// folders and disk images, and from hand-made results), no repeated rows on a second scan, and
// which rows stand for channels.
#include "app/WallClock.h"
#include "engine/SearchDiskThread.h"
#include "playback/ChannelTree.h"
#include "platform/diskrec/diskrec.h"
#include "SearchSamples.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using ChannelTree::ScanOutcome;
using Result = std::map<std::string, std::vector<int>>;

// Registers ScanOutcome with Qt's meta-type system so that QTest::addColumn<ScanOutcome> and
// QFETCH can carry it in the data rows of emptyScans and reports.
Q_DECLARE_METATYPE(ChannelTree::ScanOutcome)

namespace {

// Runs one real disk scan to its end on the calling thread and gathers what the scan thread
// reports into a ScanReport, the same input FillModel takes from the page.
ChannelTree::ScanReport Scan(const QString& path, const QDate& month)
{
    CSearchDiskThread scan;
    scan.SetSearchParam(path, ChannelTree::MonthDayStarts(month.year(), month.month()));
    scan.StartSearch();
    // Blocks until the scan thread has ended; the result, disk type and error are read only after
    // this, so they are final.
    scan.wait();
    ChannelTree::ScanReport report;
    // finished is GetResult's own return value, and GetResult also fills result and diskType.
    report.finished = scan.GetResult(report.result, report.diskType);
    report.diskError = scan.GetDiskError();
    return report;
}

}  // namespace

// Each test reads the samples that initTestCase writes once into m_dir; none of the tests changes
// them.
class TestChannelTree : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tool's path comes from VARPEN_BUILD_DIR; if the tool cannot run, the whole test case
        // stops here.
        QVERIFY2(searchtest::MakeFolder(m_dir.filePath("folder")), "varpen-sample folder failed");
        // One image per layout, named "<layout>.img", which scannedTrees looks up by those names.
        for (const char* layout : {"plain", "nvr", "dvr"})
            QVERIFY2(searchtest::MakeDisk(m_dir.filePath(QString::fromLatin1(layout) + ".img"), layout), layout);
        // A plain image built with "--broken bad-magic"; emptyScans expects it to give NoChannels,
        // not Unreadable.
        QVERIFY(searchtest::MakeDisk(m_dir.filePath("bad.img"), "plain", "bad-magic"));
    }

    // The disk box's item data, never its text, gives the path.
    void scanPath_data()
    {
        QTest::addColumn<bool>("isDisk");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const QString folder = m_dir.filePath("folder");
        // For a disk entry the number gives the drive path: 0 gives \\.\PHYSICALDRIVE0 whatever
        // the source text says.
        QTest::newRow("device") << true << qint64(0) << "/dev/sda"
                                << "\\\\.\\PHYSICALDRIVE0";
        QTest::newRow("image offered as a disk")
            << true << qint64(1000) << m_dir.filePath("nvr.img") << "\\\\.\\PHYSICALDRIVE1000";
        QTest::newRow("disk without a path") << true << qint64(3) << QString() << "\\\\.\\PHYSICALDRIVE3";
        // When a disk entry's source is an existing folder, that folder is the path itself, unlike
        // the image file in the row above, which still maps to its drive number.
        QTest::newRow("folder offered as a disk") << true << qint64(1001) << folder << folder;
        QTest::newRow("volume") << false << qint64(1) << "/media/op/REC DISK/"
                                << "/media/op/REC DISK/";
        // Number -1 with no source gives an empty path.
        QTest::newRow("no entry") << true << qint64(-1) << QString() << QString();
    }
    void scanPath()
    {
        QFETCH(bool, isDisk);
        QFETCH(qint64, number);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(ChannelTree::ScanPathFor(isDisk, number, source), expected);
    }

    // Every midnight of the month on the recorder's clock: a day is 24 hours long on it, also in the
    // months the machine's clock changes.
    void monthDays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("31 days, the machine's clock goes forward") << 2024 << 3 << 31;
        QTest::newRow("30 days") << 2024 << 4 << 30;
        QTest::newRow("29 days") << 2024 << 2 << 29;
        QTest::newRow("28 days") << 2023 << 2 << 28;
        QTest::newRow("31 days, the machine's clock goes back") << 2024 << 10 << 31;
    }
    void monthDays()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        // MonthDayStarts returns one start per day of the month, in day order.
        const std::vector<time_t> starts = ChannelTree::MonthDayStarts(year, month);
        QCOMPARE(int(starts.size()), days);
        for (int i = 0; i < days; ++i)
            QCOMPARE(WallDateTime(starts[size_t(i)]), QDateTime(QDate(year, month, i + 1), QTime(0, 0), Qt::UTC));
        int otherDays = 0;
        for (size_t i = 1; i < starts.size(); ++i) {
            QVERIFY(starts[i] > starts[i - 1]);
            // A bool added to an int counts 1 for each gap that is not 86400 s; March 2024 has 30
            // gaps between its 31 starts, and every one must be exactly a day.
            otherDays += starts[i] - starts[i - 1] != 24 * 3600;
        }
        QCOMPARE(otherDays, 0);
        // An out-of-range month gives no starts at all.
        QVERIFY(ChannelTree::MonthDayStarts(2024, 13).empty());
    }

    // Rows from real scans: the disk type names the group; a folder has a group per recorder.
    void scannedTrees_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("diskType");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("flag");
        QTest::newRow("plain disk") << m_dir.filePath("plain.img") << 0 << QStringList{"DVR Video: channel1 channel2"}
                                    << false;
        QTest::newRow("NVR disk") << m_dir.filePath("nvr.img") << 1 << QStringList{"PCREC Video: channel1 channel2"}
                                  << false;
        QTest::newRow("DVR disk") << m_dir.filePath("dvr.img") << 2 << QStringList{"Encoder Video: channel1 channel2"}
                                  << false;
        // Folder rows keep the recorder's own channel numbers (1 and 2), so the second child's
        // number is 2 and its flag is set; disk rows are numbered from 0, so their second child is
        // number 1.
        QTest::newRow("folder") << m_dir.filePath("folder") << 3 << QStringList{"NVR_1: channel1 channel2"} << true;
    }
    void scannedTrees()
    {
        QFETCH(QString, path);
        QFETCH(int, diskType);
        QFETCH(QStringList, rows);
        QFETCH(bool, flag);
        // The sample month is January 2024, which holds both recorded days.
        const ChannelTree::ScanReport report = Scan(path, searchtest::FirstDay());
        QVERIFY(report.finished);
        QCOMPARE(report.diskType, diskType);
        QStandardItemModel model;
        QCOMPARE(ChannelTree::FillModel(model, report), ScanOutcome::Channels);
        QCOMPARE(searchtest::Rows(model), rows);
        // The same result again replaces the rows.
        QCOMPARE(ChannelTree::FillModel(model, report), ScanOutcome::Channels);
        QCOMPARE(searchtest::Rows(model), rows);

        const QModelIndex group = model.index(0, 0);
        // A group row is never a channel.
        QVERIFY(!ChannelTree::ChannelOf(group));
        const auto second = ChannelTree::ChannelOf(model.index(1, 0, group));
        QVERIFY(second);
        QCOMPARE(second->GetNumber(), flag ? 2 : 1);
        QCOMPARE(second->GetFlag(), flag);
        // The channel carries its group's name.
        QCOMPARE(second->GetName(), model.item(0)->text());
        QCOMPARE(model.item(0)->child(0)->checkState(), Qt::Unchecked);
        // The group row is checkable but not editable, and its children start unchecked.
        QVERIFY(model.item(0)->isCheckable() && !model.item(0)->isEditable());
    }

    // A disk's month without recordings, a disk that is not a recorder disk and a disk that is gone
    // each end in an empty tree; only the last is a read failure.
    void emptyScans_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<ScanOutcome>("outcome");
        // nvr.img holds recordings only on 30 and 31 January, so a March scan finds no channels.
        QTest::newRow("disk, other month") << m_dir.filePath("nvr.img") << QDate(2024, 3, 1) << ScanOutcome::NoChannels;
        QTest::newRow("not a recorder disk")
            << m_dir.filePath("bad.img") << searchtest::FirstDay() << ScanOutcome::NoChannels;
        // gone.img is never written in this test, so the scan cannot read it.
        QTest::newRow("disk gone") << m_dir.filePath("gone.img") << searchtest::FirstDay() << ScanOutcome::Unreadable;
    }
    void emptyScans()
    {
        QFETCH(QString, path);
        QFETCH(QDate, month);
        QFETCH(ScanOutcome, outcome);
        QStandardItemModel model;
        // The model is filled from a real scan first, so the empty result must also clear the rows
        // that were already there.
        QCOMPARE(ChannelTree::FillModel(model, Scan(m_dir.filePath("nvr.img"), searchtest::FirstDay())),
                 ScanOutcome::Channels);
        const ChannelTree::ScanReport report = Scan(path, month);
        QCOMPARE(ChannelTree::FillModel(model, report), outcome);
        // Only the absence of channel rows is checked; a group row left without children would
        // still pass.
        QVERIFY2(searchtest::Rows(model).join(QLatin1Char('|')).indexOf("channel") < 0,
                 qPrintable(searchtest::Rows(model).join('|')));
    }

    // Hand-made results for what real scans cannot easily show.
    void reports_data()
    {
        QTest::addColumn<int>("diskType");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("diskError");
        QTest::addColumn<Result>("result");
        QTest::addColumn<ScanOutcome>("outcome");
        QTest::addColumn<QStringList>("rows");
        // On a disk type 0 the labels are the number plus one: 0, 1 and 5 show as channel1,
        // channel2 and channel6.
        QTest::newRow("channels 0, 1, 5") << 0 << true << 0 << Result{{"NULLNULL", {0, 1, 5}}} << ScanOutcome::Channels
                                          << QStringList{"DVR Video: channel1 channel2 channel6"};
        // Disk type -1 gets the same group name as type 0.
        QTest::newRow("unknown type shows as a recorder disk")
            << -1 << true << 0 << Result{{"NULLNULL", {3}}} << ScanOutcome::Channels
            << QStringList{"DVR Video: channel4"};
        QTest::newRow("no channel") << 1 << true << 0 << Result{{"NULLNULL", {}}} << ScanOutcome::NoChannels
                                    << QStringList{};
        // An empty map gives NoChannels, not Unreadable.
        QTest::newRow("empty result") << 3 << true << 0 << Result{} << ScanOutcome::NoChannels << QStringList{};
        // One recorder without channels does not hide the others' channels.
        QTest::newRow("folder, last recorder empty")
            << 3 << true << 0 << Result{{"DVR_2", {1, 3}}, {"NVR_9", {}}} << ScanOutcome::Channels
            << QStringList{"DVR_2: channel1 channel3", "NVR_9:"};
        // A read error decides Unreadable even though the scan finished; the folder row above
        // shows channel numbers unchanged (1 and 3 become channel1 and channel3) and keeps the
        // empty recorder as a bare group row.
        QTest::newRow("folder, index unreadable")
            << 3 << true << int(DR_ERR_READ) << Result{} << ScanOutcome::Unreadable << QStringList{};
        // A stopped scan with no error gives NoChannels.
        QTest::newRow("stopped scan") << 0 << false << 0 << Result{} << ScanOutcome::NoChannels << QStringList{};
        // An unfinished scan that carries an access error gives Unreadable.
        QTest::newRow("no right to read")
            << -1 << false << int(DR_ERR_ACCESS_DENIED) << Result{} << ScanOutcome::Unreadable << QStringList{};
    }
    void reports()
    {
        QFETCH(int, diskType);
        QFETCH(bool, finished);
        QFETCH(int, diskError);
        QFETCH(Result, result);
        QFETCH(ScanOutcome, outcome);
        QFETCH(QStringList, rows);
        QStandardItemModel model;
        // Aggregate order: finished, diskType, diskError, result.
        ChannelTree::ScanReport report{finished, diskType, diskError, result};
        QCOMPARE(ChannelTree::FillModel(model, report), outcome);
        QCOMPARE(searchtest::Rows(model), rows);
    }

    void checkedChannels()
    {
        QStandardItemModel model;
        // Type 3, so group A_1 holds channels 1, 2 and 3 and group B_1 holds channel 7.
        ChannelTree::FillModel(model, {true, 3, 0, Result{{"A_1", {1, 2, 3}}, {"B_1", {7}}}});
        model.item(1)->child(0)->setCheckState(Qt::Checked);
        model.item(0)->child(2)->setCheckState(Qt::Checked);
        model.item(0)->child(0)->setCheckState(Qt::Checked);
        model.item(0)->setCheckState(Qt::Checked);  // a group is never a channel
        QList<int> numbers;
        for (const QModelIndex& i : ChannelTree::CheckedChannels(model))
            numbers << ChannelTree::ChannelOf(i)->GetNumber();
        // The ticks were set in the order 7, 3, 1, yet the result follows tree order, and the
        // ticked group is left out.
        QCOMPARE(numbers, (QList<int>{1, 3, 7}));

        // A selection in any order, with groups and repeats, gives channels in tree order.
        const QList<QModelIndex> picked =
            ChannelTree::ChannelsAmong({model.index(0, 0, model.index(1, 0)), model.index(0, 0),
                                        model.index(1, 0, model.index(0, 0)), model.index(0, 0, model.index(1, 0))});
        // The input is B_1's first child (7) twice, group A_1 and A_1's second child (2); the
        // group and the repeat drop out, and the rest comes back in tree order, 2 then 7.
        QCOMPARE(picked.size(), 2);
        QCOMPARE(ChannelTree::ChannelOf(picked.at(0))->GetNumber(), 2);
        QCOMPARE(ChannelTree::ChannelOf(picked.at(1))->GetNumber(), 7);

        // Afterwards no channel anywhere in the tree stays checked.
        ChannelTree::UncheckAll(model);
        QVERIFY(ChannelTree::CheckedChannels(model).isEmpty());
    }
};

QTEST_MAIN(TestChannelTree)
#include "tst_channel_tree.moc"
