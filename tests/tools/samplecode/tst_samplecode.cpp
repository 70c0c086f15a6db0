/*
 * Checks SampleCode's mark round trip: a mark drawn into a flat-coloured picture must read back
 * with the same time, frame, channel and recording after the picture is scaled to another size,
 * reduced to grey and JPEG-compressed. The rows cover shrinking, enlarging, a stretch to an odd
 * size and times from 1970 up to SampleCode::kLastTime. A second test requires a blank picture, a
 * null image and a mark with one flipped cell to read as invalid.
 */
#include <QtTest>

#include <QBuffer>
#include <QDateTime>
#include <QPainter>

#include "tools/varpen-sample/SampleCode.h"

class TestSampleCode : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void damagedMarkIsInvalid();
};

void TestSampleCode::roundTrip_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("shown");  // the picture as a surface shows it
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("recording");
    // One time, the last second of 2024-01-31 in UTC, for every size row, so those rows differ
    // only in size, frame, channel and recording.
    const qint64 t = QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("352x288 as drawn") << QSize(352, 288) << QSize(352, 288) << t << 24 << 3 << 0;
    QTest::newRow("scaled up") << QSize(352, 288) << QSize(1280, 720) << t << 0 << 0 << 1;
    QTest::newRow("scaled down") << QSize(640, 360) << QSize(320, 180) << t << 13 << 255 << 0xFFFF;
    QTest::newRow("to the smallest surface") << QSize(352, 288) << QSize(176, 144) << t << 7 << 1 << 0x5A5A;
    QTest::newRow("odd size") << QSize(176, 144) << QSize(301, 211) << qint64(946684800) << 255 << 16 << 0x8001;
    // The years of the recordings: from 1970 on, 1999 and 2063-2064 (outside the packed time), to
    // the last second the code holds.
    QTest::newRow("the first second of 1970") << QSize(352, 288) << QSize(352, 288) << qint64(0) << 0 << 1 << 2;
    QTest::newRow("the last second of 1999")
        << QSize(352, 288) << QSize(352, 288) << qint64(946684799) << 24 << 1 << 3;
    QTest::newRow("the first second of 2064")
        << QSize(352, 288) << QSize(352, 288) << qint64(2966371200) << 1 << 1 << 4;
    QTest::newRow("the last second held")
        << QSize(176, 144) << QSize(176, 144) << qint64(SampleCode::kLastTime) << 4 << 1 << 5;
}

void TestSampleCode::roundTrip()
{
    QFETCH(QSize, drawn);
    QFETCH(QSize, shown);
    QFETCH(qint64, time);
    QFETCH(int, frame);
    QFETCH(int, channel);
    QFETCH(int, recording);
    QImage img(drawn, QImage::Format_RGB32);
    img.fill(QColor(90, 140, 60));
    // The aggregate sets time, frame, channel and valid in that order; recording is not among
    // them, so it is assigned separately.
    SampleCode::Mark mark{time, frame, channel, true};
    mark.recording = recording;
    SampleCode::draw(img, mark);
    // IgnoreAspectRatio lets the "odd size" row stretch unevenly, 176x144 to 301x211, so the
    // reader cannot rely on square cells.
    const QImage scaled = img.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // As compressed pictures come out of a decoder: blurred edges, ringing.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 30 is low on purpose, so the compressed copy carries heavy artefacts.
    QVERIFY(scaled.save(&buffer, "JPG", 30));
    const QImage compressed = QImage::fromData(jpeg, "JPG");
    // In colour, as a decoded picture's luma plane alone, and compressed.
    for (const QImage& read : {scaled, scaled.convertToFormat(QImage::Format_Grayscale8), compressed}) {
        const SampleCode::Mark m = SampleCode::read(read);
        QVERIFY(m.valid);
        QCOMPARE(m.time, time);
        QCOMPARE(m.frame, frame);
        QCOMPARE(m.channel, channel);
        QCOMPARE(m.recording, recording);
    }
    // The mark's area for the drawn size must lie within the picture, down to the smallest
    // 176x144.
    QVERIFY(QRect(QPoint(), drawn).contains(SampleCode::barcodeRect(drawn)));
}

void TestSampleCode::damagedMarkIsInvalid()
{
    QImage img(352, 288, QImage::Format_RGB32);
    img.fill(Qt::gray);
    // A blank grey picture and a null image must both read as invalid.
    QVERIFY(!SampleCode::read(img).valid);  // no mark at all
    QVERIFY(!SampleCode::read(QImage()).valid);
    SampleCode::draw(img, {1706655599, 5, 2, true});
    QVERIFY(SampleCode::read(img).valid);
    // Flip one cell in the middle of the time bits, or of the recording's number: the check bits
    // must notice.
    const QRect r = SampleCode::barcodeRect(img.size());
    // Cell size comes from integer division of the mark's area, so cell (x, y) starts at r.x() +
    // x*cw and r.y() + y*ch.
    const int cw = r.width() / SampleCode::kCols, ch = r.height() / SampleCode::kRows;
    for (const QPoint at : {QPoint(5, 0), QPoint(9, 3)}) {
        QImage damaged = img;
        const QRect cell(r.x() + at.x() * cw, r.y() + at.y() * ch, cw, ch);
        // The centre pixel's grey picks the opposite colour, so the fill always flips the cell
        // whatever it held.
        const bool white = qGray(damaged.pixel(cell.center())) > 128;
        QPainter(&damaged).fillRect(cell, white ? Qt::black : Qt::white);
        // Each damaged copy starts from the intact picture, so only one cell is wrong per check.
        QVERIFY(!SampleCode::read(damaged).valid);
    }
}

QTEST_MAIN(TestSampleCode)
#include "tst_samplecode.moc"
