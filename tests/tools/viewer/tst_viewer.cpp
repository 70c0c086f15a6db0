// varpen-viewer on the recorder's clock: run in a zone far from UTC (Shanghai, 8 hours ahead), it
// starts at the time --at names and its status line reads the time of the picture it shows, as
// the recording's own marks give it.
#include <QtTest>

#include "tests/support/ChildRun.h"
#include "tests/support/Guard.h"
#include "tools/varpen-sample/SampleCode.h"

namespace {

QString BuildDir()
{
    return QString::fromLocal8Bit(qgetenv("VARPEN_BUILD_DIR"));
}

// The recorder's count of "yyyy-MM-dd hh:mm:ss" (its fields, no zone); -1 when it is none.
qint64 Wall(const QString& text)
{
    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC).toSecsSinceEpoch() : -1;
}

// Runs the viewer on the tiny sample's channel (files of 4 s from 10:00:00, 10:00:06 and
// 10:00:12 on 2024-01-30) in `zone`, a second of playing, and returns what it printed.
ChildResult View(const QString& zone, const QStringList& options, const QString& window, const QString& picture)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), zone);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList args =
        QStringList{BuildDir() + QStringLiteral("/samples/test/tiny"), QStringLiteral("NVR_1"), QStringLiteral("1"),
                    QStringLiteral("2024-01-30 00:00:00"), QStringLiteral("2024-01-30 23:59:59")} +
        options + QStringList{QStringLiteral("--screenshot"), window,
                              QStringLiteral("--picture"),    picture,
                              QStringLiteral("--after"),      QStringLiteral("1")};
    return RunChild(BuildDir() + QStringLiteral("/bin/varpen-viewer"), args, GuardMs(60000), env);
}

}  // namespace

class TestViewer : public QObject {
    Q_OBJECT

private slots:
    void startsAtAndShowsTheRecordersClock_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("at");
        QTest::newRow("Shanghai, date and time") << "Asia/Shanghai"
                                                 << "2024-01-30 10:00:12";
        QTest::newRow("Shanghai, time of day") << "Asia/Shanghai"
                                               << "10:00:12";
        QTest::newRow("Honolulu, digits only") << "Pacific/Honolulu"
                                               << "20240130100012";
        QTest::newRow("Honolulu, seconds of the clock")
            << "Pacific/Honolulu" << QString::number(Wall("2024-01-30 10:00:12"));
    }
    void startsAtAndShowsTheRecordersClock()
    {
        QFETCH(QString, zone);
        QFETCH(QString, at);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString window = dir.filePath(QStringLiteral("window.png"));
        const QString picture = dir.filePath(QStringLiteral("picture.png"));
        const ChildResult r = View(zone, {QStringLiteral("--at"), at}, window, picture);
        QVERIFY2(r.Ok(), r.err.constData());
        // "yyyy-MM-dd hh:mm:ss  paused  speed 0  mute": the viewer pauses before it reads it
        const QString status = QString::fromUtf8(r.out).trimmed();
        const qint64 shown = Wall(status.left(19));
        QVERIFY2(shown != -1, qPrintable(status));
        QVERIFY(!QImage(window).isNull());
        const SampleCode::Mark mark = SampleCode::read(QImage(picture));
        QVERIFY2(mark.valid, qPrintable(status));
        // Played from 10:00:12, the third file: not from the first recording.
        QVERIFY2(mark.time >= Wall(QStringLiteral("2024-01-30 10:00:12")),
                 qPrintable(QDateTime::fromSecsSinceEpoch(mark.time, Qt::UTC).toString(Qt::ISODate)));
        // The line and the picture were read paused, at one moment: the picture's own second.
        QVERIFY2(shown == mark.time,
                 qPrintable(status + QStringLiteral(" beside a picture of ") +
                            QDateTime::fromSecsSinceEpoch(mark.time, Qt::UTC).toString(Qt::ISODate)));
    }

    // A time it cannot read is refused, not played over from the first recording.
    void refusesATimeItCannotRead_data()
    {
        QTest::addColumn<QString>("at");
        QTest::newRow("no such day") << "2024-02-30 10:00:12";
        QTest::newRow("no such hour") << "25:00:12";
        QTest::newRow("no time") << "soon";
    }
    void refusesATimeItCannotRead()
    {
        QFETCH(QString, at);
        QTemporaryDir dir;
        const ChildResult r = View(QStringLiteral("Asia/Shanghai"), {QStringLiteral("--at"), at},
                                   dir.filePath(QStringLiteral("w.png")), dir.filePath(QStringLiteral("p.png")));
        QVERIFY(r.finished && !r.crashed);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("bad time"), r.err.constData());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("w.png"))));
    }
};

QTEST_GUILESS_MAIN(TestViewer)
#include "tst_viewer.moc"
