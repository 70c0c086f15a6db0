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

Run Sample(const QStringList& args)
{
    QProcess tool;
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
};

QTEST_GUILESS_MAIN(TestSampleRefusals)
#include "tst_sample_refusals.moc"
