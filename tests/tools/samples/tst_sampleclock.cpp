// The sample maker's recorder when its clock is set forward or back: by the zone (a repeated hour,
// Lord Howe's half hour) or by hand (--set-clock), each file closed at the change or kept open
// across it (--keep-open). For every file: its name, its entry in its channel's index, its stream
// header, its keyframes and the marks of all its pictures (their times and its recording number),
// against the files a recorder writes so.
#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/streamfmt/streamfmt.h"
#include "tools/varpen-sample/SampleCode.h"
#include "tools/varpen-sample/SampleGen.h"

namespace {

// One file as the test expects it: its name's start and end ("hh:mm:ss", on the first day unless
// a date is given) and its own length in seconds (its pictures run from its start for so long).
struct Want {
    QString start, end;
    int length_s = 0;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int u16(const QByteArray& b, int off)
{
    return quint8(b[off]) | quint8(b[off + 1]) << 8;
}

// The start and end of each entry of an index03.bin, in its order ("yyyy-MM-dd hh:mm:ss").
QList<QPair<QString, QString>> indexEntries(const QString& path)
{
    const QByteArray b = readFile(path);
    QList<QPair<QString, QString>> out;
    auto time = [&](int off) {
        return QStringLiteral("%1-%2-%3 %4:%5:%6")
            .arg(u16(b, off), 4, 10, QLatin1Char('0'))
            .arg(int(quint8(b[off + 2])), 2, 10, QLatin1Char('0'))
            .arg(int(quint8(b[off + 3])), 2, 10, QLatin1Char('0'))
            .arg(int(quint8(b[off + 4])), 2, 10, QLatin1Char('0'))
            .arg(int(quint8(b[off + 5])), 2, 10, QLatin1Char('0'))
            .arg(int(quint8(b[off + 6])), 2, 10, QLatin1Char('0'));
    };
    for (int at = 8; at + 44 <= b.size(); at += 44)
        out << qMakePair(time(at), time(at + 8));
    return out;
}

QString text(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

Q_DECLARE_METATYPE(QList<Want>)

class TestSampleClock : public QObject {
    Q_OBJECT
private slots:
    void filesAcrossAClockChange_data();
    void filesAcrossAClockChange();
};

void TestSampleClock::filesAcrossAClockChange_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<Want>>("files");
    // Berlin goes back from 03:00 to 02:00 on 2025-10-26.
    QTest::newRow("a time of the repeated hour without an offset: its first pass")
        << "Europe/Berlin"
        << "2025-10-26" << QStringList{"--first-time", "02:59:00", "--segment-length", "90"}
        << QList<Want>{{"02:59:00", "03:00:00", 60}, {"02:00:00", "02:01:30", 90}, {"02:01:30", "02:03:00", 90}};
    QTest::newRow("kept open across the autumn change")
        << "Europe/Berlin"
        << "2025-10-26" << QStringList{"--first-time", "02:59:00", "--segment-length", "90", "--keep-open"}
        << QList<Want>{{"02:59:00", "02:00:30", 90}, {"02:00:30", "02:02:00", 90}, {"02:02:00", "02:03:30", 90}};
    // Lord Howe goes back half an hour, from 02:00 to 01:30, on 2025-04-06.
    QTest::newRow("kept open across Lord Howe's half hour")
        << "Australia/Lord_Howe"
        << "2025-04-06" << QStringList{"--first-time", "01:59:30", "--segment-length", "60", "--keep-open"}
        << QList<Want>{{"01:59:30", "01:30:30", 60}, {"01:30:30", "01:31:30", 60}, {"01:31:30", "01:32:30", 60}};
    QTest::newRow("closed at Lord Howe's half hour")
        << "Australia/Lord_Howe"
        << "2025-04-06" << QStringList{"--first-time", "01:59:30", "--segment-length", "60"}
        << QList<Want>{{"01:59:30", "02:00:00", 30}, {"01:30:00", "01:31:00", 60}, {"01:31:00", "01:32:00", 60}};
    // By hand, on a day without a change of the zone: back 33 minutes, back two hours, forward.
    QTest::newRow("set back 33 minutes during a file")
        << "UTC"
        << "2025-03-01" << QStringList{"--first-time", "10:00:00", "--segment-length", "60", "--set-clock",
                                       "10:00:20=09:27:20"}
        << QList<Want>{{"10:00:00", "10:00:20", 20}, {"09:27:20", "09:28:20", 60}, {"09:28:20", "09:29:20", 60}};
    QTest::newRow("set back 33 minutes during a file kept open")
        << "UTC"
        << "2025-03-01"
        << QStringList{"--first-time", "10:00:00", "--segment-length", "60", "--set-clock", "10:00:20=09:27:20",
                       "--keep-open"}
        << QList<Want>{{"10:00:00", "09:28:00", 60}, {"09:28:00", "09:29:00", 60}, {"09:29:00", "09:30:00", 60}};
    QTest::newRow("set back two hours during a file kept open")
        << "UTC"
        << "2025-03-01"
        << QStringList{"--first-time", "10:00:00", "--segment-length", "60", "--set-clock", "10:00:20=08:00:20",
                       "--keep-open"}
        << QList<Want>{{"10:00:00", "08:01:00", 60}, {"08:01:00", "08:02:00", 60}, {"08:02:00", "08:03:00", 60}};
    QTest::newRow("set forward between two files")
        << "UTC"
        << "2025-03-01"
        << QStringList{"--first-time", "10:00:00", "--segment-length", "60", "--gap", "10", "--set-clock",
                       "10:01:05=11:00:00"}
        << QList<Want>{{"10:00:00", "10:01:00", 60}, {"11:00:05", "11:01:05", 60}, {"11:01:15", "11:02:15", 60}};
    // Set back over the file before: the second pass writes its own files over the same times,
    // each under a name of its own (a file that would take an earlier one's name starts a second
    // later).
    QTest::newRow("set back over the file before")
        << "UTC"
        << "2025-03-01" << QStringList{"--first-time", "10:00:00", "--segment-length", "60", "--set-clock",
                                       "10:01:30=10:00:00"}
        << QList<Want>{{"10:00:00", "10:01:00", 60}, {"10:01:00", "10:01:30", 30}, {"10:00:01", "10:01:00", 59}};
}

void TestSampleClock::filesAcrossAClockChange()
{
    QFETCH(QString, zone);
    QFETCH(QString, date);
    QFETCH(QStringList, options);
    QFETCH(QList<Want>, files);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("f"));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), zone);
    tool.setProcessEnvironment(env);
    const int fps = 2, keyint = 2;
    tool.start(qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/bin/varpen-sample"),
               QStringList{"folder", out, "--channels", "1", "--days", "1", "--start-date", date, "--segments-per-day",
                           QString::number(files.size()), "--gap", "0", "--fps", QString::number(fps), "--keyint",
                           QString::number(keyint), "--size", "176x144", "--jobs", "3"} +
                   options);
    QVERIFY(tool.waitForFinished(120000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    const QJsonArray written = QJsonDocument::fromJson(readFile(out + QStringLiteral("/manifest.json")))
                                   .object()
                                   .value(QStringLiteral("files"))
                                   .toArray();
    QCOMPARE(written.size(), files.size());
    QMap<QString, QList<QPair<QString, QString>>> entries;  // of each index03.bin, in its order
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject f = written[i].toObject();
        const Want& want = files[i];
        const QString at = QStringLiteral("file %1").arg(i);
        const qint64 start = f.value("start").toInteger();
        const qint64 span_end = f.value("span_end").toInteger();
        QCOMPARE(f.value("recording").toInt(), i);
        QCOMPARE(text(start), date + QLatin1Char(' ') + want.start);
        QCOMPARE(text(f.value("end").toInteger()).mid(11), want.end);
        QCOMPARE(span_end - start, qint64(want.length_s));
        const QString name = f.value("name").toString();
        QCOMPARE(name, QDateTime::fromSecsSinceEpoch(start, Qt::UTC).toString("yyyyMMddhhmmss") + QLatin1Char('_') +
                           QDateTime::fromSecsSinceEpoch(f.value("end").toInteger(), Qt::UTC)
                               .toString("yyyyMMddhhmmss") +
                           QStringLiteral("_1.mp4"));
        const QString path = out + QLatin1Char('/') + f.value("path").toString();
        entries[QFileInfo(path).path()] << qMakePair(text(start), text(f.value("end").toInteger()));

        // The header: the file's start.
        const QByteArray bytes = readFile(path);
        SF_StreamHeader h;
        QVERIFY2(SF_ParseHeader(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                                &h),
                 qPrintable(at));
        QCOMPARE(qint64(h.start_time), start);
        // Keyframes: from its start on, in its own time.
        const QJsonArray keys = f.value("keyframes").toArray();
        QCOMPARE(keys.size(), want.length_s * fps / keyint);
        for (int k = 0; k < keys.size(); ++k)
            QCOMPARE(keys[k].toObject().value("time").toInteger(), start + qint64(k) * keyint / fps);
        // Every picture: the time from its start on and the file's recording number.
        QStringList wrong;
        int n = 0;
        SampleGen::DecodePictures(
            path, 40,
            [&](const QImage& picture) {
                const SampleCode::Mark m = SampleCode::read(picture);
                const qint64 time = start + n / fps;
                if (!m.valid || m.time != time || m.frame != n % fps || m.recording != i)
                    wrong << QStringLiteral("picture %1: %2.%3 of recording %4").arg(n).arg(m.time).arg(m.frame).arg(
                        m.recording);
                ++n;
            },
            SampleGen::PictureForm::Luma);
        QVERIFY2(wrong.isEmpty(), qPrintable(at + QLatin1Char(' ') + wrong.join(QStringLiteral(", "))));
        QCOMPARE(n, want.length_s * fps);
    }
    // Each channel's index lists its files by their names, in the order written.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        QCOMPARE(indexEntries(it.key() + QStringLiteral("/index03.bin")), it.value());
}

QTEST_MAIN(TestSampleClock)
#include "tst_sampleclock.moc"
