// varpen-sample refuses options it cannot write before it writes anything: a refused command
// leaves no folder behind where there was none, and an earlier sample in its place as it was.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray err;
};

Run Sample(const QStringList& args, const QString& zone = QString())
{
    QProcess tool;
    if (!zone.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), zone);
        tool.setProcessEnvironment(env);
    }
    tool.start(qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/bin/varpen-sample"), args);
    Run r;
    r.finished = tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit;
    r.exitCode = tool.exitCode();
    r.err = tool.readAllStandardError();
    return r;
}

// Every file and folder under `root` with the bytes of each file.
QMap<QString, QByteArray> Contents(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(path.mid(root.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return out;
}

}  // namespace

class TestSampleRefusals : public QObject {
    Q_OBJECT
private slots:
    void refusedFolderLeavesNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("audio in a program stream") << QStringList{"--audio", "--program-stream"} << QByteArray("AAC");
        QTest::newRow("odd picture size") << QStringList{"--size", "101x80"} << QByteArray("picture size");
        QTest::newRow("no keyframes") << QStringList{"--keyint", "0"} << QByteArray("keyframe");
        QTest::newRow("no channels") << QStringList{"--channels", "0"} << QByteArray("options");
        QTest::newRow("first picture before its sound's lead")
            << QStringList{"--header", "other", "--first-pts", "1000"} << QByteArray("PTS");
    }
    void refusedFolderLeavesNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, says);
        QTemporaryDir dir;
        const QStringList small = {"--channels",       "1", "--days", "1",    "--segments-per-day", "1",
                                   "--segment-length", "1", "--size", "64x64"};
        // Where there was nothing, nothing is left.
        const QString fresh = dir.filePath("fresh");
        Run r = Sample(QStringList{"folder", fresh} + small + options);
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode != 0, r.err.constData());
        QVERIFY2(r.err.contains(says), r.err.constData());
        QVERIFY2(!QFileInfo::exists(fresh), qPrintable(QStringList(Contents(fresh).keys()).join(' ')));
        // An earlier sample in the same place stays as it was.
        const QString earlier = dir.filePath("earlier");
        r = Sample(QStringList{"folder", earlier} + small);
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        const QMap<QString, QByteArray> before = Contents(earlier);
        QVERIFY(before.contains("/manifest.json"));
        r = Sample(QStringList{"folder", earlier} + small + options);
        QVERIFY(r.finished && r.exitCode != 0);
        QCOMPARE(Contents(earlier), before);
    }

    // Times the marks burned into the pictures cannot hold (they would read as other years: 2100
    // as 1964) and times before 1970 are refused with a word and exit code 2, before anything is
    // written: by the folder command and by the disk command that makes its own recordings.
    void refusesTimesTheMarksCannotHold_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QByteArray>("says");
        const QStringList small = {"--channels", "1", "--days", "1", "--segments-per-day", "1"};
        QTest::newRow("folder in 2100") << QStringList{"folder", "--start-date", "2100-01-01"} + small << "UTC"
                                        << QByteArray("2100-01-01 10:00:00");
        QTest::newRow("folder past the last second the marks hold")
            << QStringList{"folder", "--start-date", "2068-01-19", "--first-time", "03:14:00"} + small << "UTC"
            << QByteArray("2068-01-19 03:14:07");
        QTest::newRow("folder set forward past it by hand")
            << QStringList{"folder", "--start-date", "2068-01-19", "--first-time", "00:10:00", "--set-clock",
                           "00:00:00=23:00:00"} +
                   small
            << "UTC" << QByteArray("2068-01-19 23:10:00");
        QTest::newRow("folder before 1970") << QStringList{"folder", "--start-date", "1969-12-31"} + small
                                            << "Europe/Berlin" << QByteArray("before 1970");
        QTest::newRow("disk in 2100") << QStringList{"disk", "--start-date", "2100-01-01", "--days", "1"} << "UTC"
                                      << QByteArray("2100-01-01 10:00:00");
        QTest::newRow("disk in 2068, its second day") << QStringList{"disk", "--start-date", "2068-01-18"} << "UTC"
                                                      << QByteArray("2068-01-19 10:00:00");
    }
    void refusesTimesTheMarksCannotHold()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, zone);
        QFETCH(QByteArray, says);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        args.insert(1, out);
        const Run r = Sample(args, zone);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(says), r.err.constData());
        QVERIFY2(!QFileInfo::exists(out), qPrintable(QStringList(Contents(out).keys()).join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestSampleRefusals)
#include "tst_sample_refusals.moc"
