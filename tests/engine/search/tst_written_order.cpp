// Recordings over the same wall-clock seconds: a recorder that records through the autumn set-back
// of its clock writes a second pass over minutes it has already recorded. Each recording stays
// itself, in the order written, from a folder and from a disk image: the search lists them in
// that order, a second recorded twice plays the first pass, a download by file gives each one's
// own bytes, and a download by time gives every recording with seconds in the window, each cut to
// it and nothing of the other. And a recording across midnight is found by a search of the day
// after it, in the folder as on a disk.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include "app/WallClock.h"
#include "engine/FileSearch.h"
#include "engine/OutputSettings.h"
#include "engine/StreamDownloader.h"
#include "engine/WorkerReaper.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/support/ChildRun.h"

using namespace Varpen;
using namespace DownloadFixture;

namespace {

constexpr int kJobTimeout_ms = 60000;
constexpr qint64 kHeader = 40;

// A recorder in Berlin on 2024-10-27, whose clock goes from 03:00 back to 02:00: 10-s files from
// 02:59:50 in the first pass, the second from 02:59:45 in the second pass (overlapping the first
// by 5 s), the third at 03:59:40. Record types motion, motion-or-alarm, motion-and-alarm by turns.
const QStringList kSetBackArgs{"--channels",
                               "1",
                               "--days",
                               "1",
                               "--start-date",
                               "2024-10-27",
                               "--first-time",
                               "02:59:50+02:00",
                               "--segments-per-day",
                               "3",
                               "--segment-length",
                               "10",
                               "--gap",
                               "3585",
                               "--fps",
                               "5",
                               "--keyint",
                               "5",
                               "--size",
                               "176x144",
                               "--record-types",
                               "2,4,5"};
// Two 7-s files, the first from 23:59:57 across midnight.
const QStringList kMidnightArgs{"--channels", "1",     "--days",           "1",  "--start-date",     "2024-01-30",
                                "--first-time", "23:59:57", "--segments-per-day", "2", "--segment-length", "7",
                                "--gap",      "0",     "--fps",            "5",  "--keyint",         "5",
                                "--size",     "176x144"};

struct Set {
    QString folder;
    QString image;
    QString group;
    int channel = 1;
    QList<QJsonObject> files;  // the manifest's, in the order written
};

bool MakeSet(const QString& dir, const QStringList& args, Set* set)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString tool = BuildDir() + QStringLiteral("/bin/varpen-sample");
    set->folder = dir + QStringLiteral("/folder");
    set->image = dir + QStringLiteral("/disk-nvr.img");
    if (!RunChild(tool, QStringList{"folder", set->folder} + args, 120000, env).Ok() ||
        !RunChild(tool,
                  {"disk", set->image, "--layout", "nvr", "--folder", set->folder, "--days", "1", "--logs", "0"},
                  120000, env)
             .Ok())
        return false;
    QFile f(set->folder + QStringLiteral("/manifest.json"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object();
    set->group = m.value("source_name").toString() + "_" + QString::number(m.value("source_number").toInt());
    for (const QJsonValue& v : m.value("files").toArray())
        set->files << v.toObject();
    return !set->files.isEmpty();
}

SingleFileList Search(const Set& set, bool disk, time_t from, time_t to, int type = 0)
{
    SingleFileList files;
    if (disk)
        CFileSearch().SearchChannelFiles(files, set.image.toStdString(), set.channel - 1, "", from, to, type, false);
    else
        CFileSearch().SearchChannelFiles(files, set.folder.toStdString(), set.channel, set.group.toStdString(), from,
                                         to, type, true);
    return files;
}

QString Times(const SingleFileList& files)
{
    QStringList out;
    for (const SingleFilePtr& f : files)
        out << WallDateTime(f->GetStartTime()).toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('-') +
                   WallDateTime(f->GetEndTime()).toString(QStringLiteral("hh:mm:ss"));
    return out.join(QLatin1Char(' '));
}

QString Times(const QList<QJsonObject>& files)
{
    QStringList out;
    for (const QJsonObject& f : files)
        out << f.value("start_text").toString().mid(11) + QLatin1Char('-') + f.value("end_text").toString().mid(11);
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestWrittenOrder : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    Set m_setBack;
    Set m_midnight;
    int m_jobNo = 0;

    // One job from the folder or the image; the packages in the order written (empty when the job
    // did not complete).
    template <typename Start>
    QStringList Run(bool disk, Start start)
    {
        const QString out = m_scratch.filePath(QStringLiteral("job%1").arg(++m_jobNo));
        OutputSettings settings;
        settings.downloadFolder = QString(out + QLatin1Char('/')).toStdString();
        CStreamDownloader d;
        d.SetOutputSettings(FixedOutputSettings(settings));
        Recorder rec(d);
        d.SetUseIndex(!disk);
        if (!d.SetTask(std::make_unique<CStreamDownloaderParam>(disk ? 0 : 1)) || !start(d))
            return {};
        if (!QTest::qWaitFor([&] { return rec.Ended(); }, kJobTimeout_ms) || rec.Events().back().code != 2)
            return {};
        QStringList written;
        for (const QString& path : rec.Paths())
            if (written.isEmpty() || written.last() != path)
                written << path;
        return written;
    }

    QByteArray FolderFile(const QJsonObject& file) const
    {
        return ReadAll(m_setBack.folder + QLatin1Char('/') + file.value("path").toString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        Sys_SetFreeSpaceFunction(&FakeFreeSpace);
        QVERIFY2(MakeSet(m_scratch.filePath("set-back"), kSetBackArgs, &m_setBack), "the set-back set");
        QVERIFY2(MakeSet(m_scratch.filePath("midnight"), kMidnightArgs, &m_midnight), "the midnight set");
        // The sample maker wrote what this test is about: the second pass starts before the first.
        QCOMPARE(Times(m_setBack.files), QStringLiteral("02:59:50-03:00:00 02:59:45-02:59:55 03:59:40-03:59:50"));
    }

    void cleanup() { CWorkerReaper::Instance().JoinAll(); }

    void cleanupTestCase() { Sys_SetFreeSpaceFunction(nullptr); }

    // Every type, and motion (which takes in the two combined types, one file each), list the
    // recordings in the order the recorder wrote them, not by their times.
    void searchListsTheOrderWritten_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::addColumn<int>("type");
        QTest::newRow("folder, every type") << false << 0;
        QTest::newRow("folder, motion") << false << 1;
        QTest::newRow("image, every type") << true << 0;
        QTest::newRow("image, motion") << true << 1;
    }
    void searchListsTheOrderWritten()
    {
        QFETCH(bool, disk);
        QFETCH(int, type);
        const SingleFileList files = Search(m_setBack, disk, WallSeconds(QDate(2024, 10, 27), QTime(0, 0)),
                                            WallSeconds(QDate(2024, 10, 27), QTime(23, 59, 59)), type);
        QCOMPARE(Times(files), Times(m_setBack.files));
        // A second recorded twice is the first pass's; the second pass plays where only it holds.
        int index = -1;
        time_t startAt = -1;
        QVERIFY(FindFileByTime(files, WallSeconds(QDate(2024, 10, 27), QTime(2, 59, 52)), index, startAt));
        QCOMPARE(index, 0);
        QVERIFY(FindFileByTime(files, WallSeconds(QDate(2024, 10, 27), QTime(2, 59, 46)), index, startAt));
        QCOMPARE(index, 1);
    }

    // Each recording by file is its own bytes, whichever recordings share its seconds.
    void byFileGivesEachRecordingsOwnBytes_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::newRow("folder") << false;
        QTest::newRow("image") << true;
    }
    void byFileGivesEachRecordingsOwnBytes()
    {
        QFETCH(bool, disk);
        const SingleFileList files = Search(m_setBack, disk, WallSeconds(QDate(2024, 10, 27), QTime(0, 0)),
                                            WallSeconds(QDate(2024, 10, 27), QTime(23, 59, 59)));
        QCOMPARE(int(files.size()), m_setBack.files.size());
        for (int i = 0; i < int(files.size()); ++i) {
            const QStringList out = Run(disk, [&](CStreamDownloader& d) {
                return d.StartByFile(SingleFileList{files[std::size_t(i)]}, {}, {});
            });
            QCOMPARE(out.size(), 1);
            const QByteArray got = ReadAll(out.first());
            const QByteArray want = FolderFile(m_setBack.files[i]);
            QVERIFY2(got == want, qPrintable(QStringLiteral("recording %1: %2 bytes for %3")
                                                 .arg(i)
                                                 .arg(got.size())
                                                 .arg(want.size())));
        }
    }

    // A period gives every recording with seconds in it, in the order written, each from its
    // keyframe at or before the period's begin (or its own start) to the period's end (or its
    // own end): the first pass cut at the period's end (a start of its bytes), the second from the
    // period's begin to its end (an end of its bytes). A period over all of them gives each whole.
    void periodGivesEveryRecordingCutToIt_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::newRow("folder") << false;
        QTest::newRow("image") << true;
    }
    void periodGivesEveryRecordingCutToIt()
    {
        QFETCH(bool, disk);
        const SingleFileList files = Search(m_setBack, disk, WallSeconds(QDate(2024, 10, 27), QTime(0, 0)),
                                            WallSeconds(QDate(2024, 10, 27), QTime(23, 59, 59)));
        QCOMPARE(int(files.size()), 3);
        const QByteArray first = FolderFile(m_setBack.files[0]);
        const QByteArray second = FolderFile(m_setBack.files[1]);
        const QByteArray third = FolderFile(m_setBack.files[2]);

        const time_t begin = WallSeconds(QDate(2024, 10, 27), QTime(2, 59, 47));
        const time_t end = WallSeconds(QDate(2024, 10, 27), QTime(2, 59, 57));
        QStringList out = Run(disk, [&](CStreamDownloader& d) { return d.StartByTime(files, begin, end); });
        QCOMPARE(out.size(), 2);
        const QByteArray a = ReadAll(out[0]);
        const QByteArray b = ReadAll(out[1]);
        QVERIFY2(a.size() > kHeader + 1000 && a.size() < first.size() && first.startsWith(a),
                 qPrintable(QStringLiteral("first pass: %1 bytes of %2").arg(a.size()).arg(first.size())));
        QVERIFY2(b.size() > kHeader + 1000 && b.size() < second.size() && b.left(kHeader) == second.left(kHeader) &&
                     second.endsWith(b.mid(kHeader)),
                 qPrintable(QStringLiteral("second pass: %1 bytes of %2").arg(b.size()).arg(second.size())));

        out = Run(disk, [&](CStreamDownloader& d) {
            return d.StartByTime(files, WallSeconds(QDate(2024, 10, 27), QTime(2, 0)),
                                 WallSeconds(QDate(2024, 10, 27), QTime(4, 0)));
        });
        QCOMPARE(out.size(), 3);
        QVERIFY(ReadAll(out[0]) == first);
        QVERIFY(ReadAll(out[1]) == second);
        QVERIFY(ReadAll(out[2]) == third);
    }

    // A search of the day after a recording across midnight lists it, from the folder (kept under
    // the day it starts on) as from the image.
    void searchOfTheDayAfterMidnightListsTheRecordingAcrossIt_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::newRow("folder") << false;
        QTest::newRow("image") << true;
    }
    void searchOfTheDayAfterMidnightListsTheRecordingAcrossIt()
    {
        QFETCH(bool, disk);
        const SingleFileList files = Search(m_midnight, disk, WallSeconds(QDate(2024, 1, 31), QTime(0, 0)),
                                            WallSeconds(QDate(2024, 1, 31), QTime(23, 59, 59)));
        QCOMPARE(Times(files), QStringLiteral("23:59:57-00:00:04 00:00:04-00:00:11"));
    }
};

QTEST_MAIN(TestWrittenOrder)
#include "tst_written_order.moc"
