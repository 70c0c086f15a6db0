// The play window's decisions as tables: the 300 ms poll, the letterboxed picture, the zoom
// rectangle, drop acceptance, the title strip's rooms and the label texts, and how a title strip
// shares a cell's width between the window's name and the time.
#include <QFont>
#include <QtTest>

#include "app/WallClock.h"
#include "playback/PlaybackWndLogic.h"

using namespace PlayWnd;

// A Qt Test case that pins down the pure decision functions of the PlayWnd namespace: the poll
// actions, the OSD time format, the letterbox and zoom geometry, drop acceptance, the title strip
// layout and title fitting, and the short label texts. Most checks are data driven: each *_data
// slot declares columns and rows, and the slot of the same name reads one row per run with QFETCH.
// The poll test also keeps a PollLatch across repeated DecidePoll calls. That shows which notices
// are said once and which actions repeat on each poll.
class TestPlayWndLogic : public QObject {
    Q_OBJECT
private slots:
    // Each row is one snapshot of the player and the actions the first poll must give. The end
    // flag outranks the clip cases: "end with a failed clip" and "end while clipping" give only
    // the end notice and no stopClip. A low disk only matters while clipping, as the "space low,
    // no clip" row shows.
    void poll_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("end");
        QTest::addColumn<bool>("clipping");
        QTest::addColumn<bool>("clipLow");
        QTest::addColumn<bool>("clipFailed");  // the clip ended by itself on a failure
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("stopClip");
        QTest::addColumn<qint64>("shown");  // -1: the label is left as it is
        // The notice texts come from the exported constants, so the rows follow any change of
        // wording.
        const QString noDisk = QString::fromLatin1(kNoDiskVideo);
        const QString end = QString::fromLatin1(kEndOfVideo);
        const QString clip = QString::fromLatin1(kClipException);
        QTest::newRow("playing") << 0 << false << false << false << false << qint64(1000) << QStringList{} << false
                                 << false << qint64(1000);
        // An unknown time of -1 leaves the label as it is, even while playing normally.
        QTest::newRow("time unknown") << 0 << false << false << false << false << qint64(-1) << QStringList{} << false
                                      << false << qint64(-1);
        // Error word 1 names the missing disk and stops, while error 2 also stops but adds no
        // notice. Once stopped, no time is shown.
        QTest::newRow("error 1") << 1 << false << false << false << false << qint64(1000) << QStringList{noDisk} << true
                                 << false << qint64(-1);
        QTest::newRow("error 2 silent") << 2 << false << false << false << false << qint64(1000) << QStringList{}
                                        << true << false << qint64(-1);
        QTest::newRow("end") << 0 << true << false << false << false << qint64(1000) << QStringList{end} << true
                             << false << qint64(-1);
        // With both an error and the end, the two notices come in this order: the disk notice,
        // then the end.
        QTest::newRow("error 1 and end") << 1 << true << false << false << false << qint64(1000)
                                         << QStringList{noDisk, end} << true << false << qint64(-1);
        QTest::newRow("clip, space ok") << 0 << false << true << false << false << qint64(5) << QStringList{} << false
                                        << false << qint64(5);
        QTest::newRow("clip, space low") << 0 << false << true << true << false << qint64(5) << QStringList{clip}
                                         << false << true << qint64(5);
        QTest::newRow("space low, no clip")
            << 0 << false << false << true << false << qint64(5) << QStringList{} << false << false << qint64(5);
        QTest::newRow("clip failed") << 0 << false << false << false << true << qint64(5) << QStringList{clip} << false
                                     << true << qint64(5);
        QTest::newRow("end with a failed clip")
            << 0 << true << false << false << true << qint64(5) << QStringList{end} << true << false << qint64(-1);
        QTest::newRow("end while clipping")
            << 0 << true << true << true << false << qint64(5) << QStringList{end} << true << false << qint64(-1);
    }
    void poll()
    {
        QFETCH(int, error);
        QFETCH(bool, end);
        QFETCH(bool, clipping);
        QFETCH(bool, clipLow);
        QFETCH(bool, clipFailed);
        QFETCH(qint64, time);
        QFETCH(QStringList, notices);
        QFETCH(bool, stop);
        QFETCH(bool, stopClip);
        QFETCH(qint64, shown);
        // Each row starts from a fresh latch, so no notice is already marked as said.
        PollLatch latch;
        // The aggregate takes clipFailed last, after the time, unlike the column order. The 64-bit
        // row value is narrowed to time_t here.
        const PollInput in{error, end, clipping, clipLow, time_t(time), clipFailed};
        const PollActions first = DecidePoll(in, latch);
        QCOMPARE(first.notices, notices);
        QCOMPARE(first.stop, stop);
        QCOMPARE(first.stopClip, stopClip);
        // The time is only compared when the row expects one. A -1 in the row means showTime must
        // be empty.
        QCOMPARE(first.showTime.has_value(), shown >= 0);
        if (shown >= 0)
            QCOMPARE(qint64(*first.showTime), shown);
        // The same state seen by the following polls (an error word is not cleared by the
        // stop) gives the same actions but never the same notice again.
        for (int i = 0; i < 5; ++i) {
            const PollActions again = DecidePoll(in, latch);
            QVERIFY(again.notices.isEmpty());
            QCOMPARE(again.stop, stop);
            QCOMPARE(again.stopClip, stopClip);
        }
        // A new start clears the latch: the next end is said again.
        latch = {};
        // Comparing against the full list shows that one reset brings back every notice. For
        // "error 1 and end" that means both texts again.
        QCOMPARE(DecidePoll(in, latch).notices, notices);
    }

    // A single-digit hour, minute and second in the input check that every field is zero padded to
    // two digits.
    void osdTime()
    {
        const QDateTime t(QDate(2024, 1, 30), QTime(7, 5, 9));
        QCOMPARE(FormatOsdTime(time_t(WallSeconds(t))), QStringLiteral("2024-01-30 07:05:09"));
    }

    // Worked example for the first row: a 4:3 picture in a 400x200 cell is limited by the height.
    // The width becomes 200*640/480 = 266, and it is centred at x = 1 + (400-266)/2 = 68. In the
    // second row the width limits instead: the height is 200*720/1280 = 112, at y = 19 +
    // (300-112)/2 = 113.
    void letterbox_data()
    {
        QTest::addColumn<QRect>("video");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("4:3 in wide cell") << QRect(1, 19, 400, 200) << QSize(640, 480) << QRect(68, 19, 266, 200);
        QTest::newRow("16:9 in tall cell") << QRect(1, 19, 200, 300) << QSize(1280, 720) << QRect(1, 113, 200, 112);
        QTest::newRow("same ratio") << QRect(0, 0, 320, 240) << QSize(640, 480) << QRect(0, 0, 320, 240);
        // A picture or a cell with no area gives a null rect rather than a degenerate one.
        QTest::newRow("size unknown") << QRect(0, 0, 320, 240) << QSize(0, 480) << QRect();
        QTest::newRow("cell without area") << QRect(0, 0, 0, 0) << QSize(640, 480) << QRect();
    }
    void letterbox()
    {
        QFETCH(QRect, video);
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        QCOMPARE(Letterbox(video, picture), expected);
    }

    // Regions are fractions of a 200x100 surface. For example, (20,10) to (120,60) gives x 20/200
    // = 0.1, y 10/100 = 0.1, width 100/200 = 0.5 and height 50/100 = 0.5.
    void zoom_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("current");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QRectF>("region");
        const QSize s(200, 100);
        Q_UNUSED(s);
        QTest::newRow("down right") << QPointF(20, 10) << QPointF(120, 60) << true << QRectF(0.1, 0.1, 0.5, 0.5);
        QTest::newRow("up left is sorted") << QPointF(120, 60) << QPointF(20, 10) << true << QRectF(0.1, 0.1, 0.5, 0.5);
        // The drag is clamped to the surface first, to (200,0). That makes the region (0.5,0) to
        // (1.0,0.5).
        QTest::newRow("past the edge is clamped")
            << QPointF(100, 50) << QPointF(500, -40) << true << QRectF(0.5, 0.0, 0.5, 0.5);
        QTest::newRow("click") << QPointF(50, 50) << QPointF(50, 50) << false << QRectF();
        // A drag only 2 pixels high is rejected as too thin. Points that lie entirely past the
        // right edge clamp to zero width and are rejected too.
        QTest::newRow("thin line") << QPointF(10, 10) << QPointF(150, 12) << false << QRectF();
        QTest::newRow("outside only") << QPointF(300, 10) << QPointF(400, 80) << false << QRectF();
    }
    void zoom()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, current);
        QFETCH(bool, valid);
        QFETCH(QRectF, region);
        const std::optional<QRectF> r = ZoomRegion(press, current, QSize(200, 100));
        QCOMPARE(r.has_value(), valid);
        if (valid) {
            // The fractions are doubles, so they are compared within 1e-9. On failure the actual
            // rect is printed.
            QVERIFY2(qAbs(r->left() - region.left()) < 1e-9 && qAbs(r->top() - region.top()) < 1e-9 &&
                         qAbs(r->width() - region.width()) < 1e-9 && qAbs(r->height() - region.height()) < 1e-9,
                     qPrintable(
                         QStringLiteral("%1,%2 %3x%4").arg(r->left()).arg(r->top()).arg(r->width()).arg(r->height())));
            // Back to surface pixels for drawing: inside the surface.
            const QRect px = ZoomRectOnSurface(*r, QSize(200, 100));
            // Mapping the fractions back to surface pixels must stay inside the surface, even for
            // the clamped row.
            QVERIFY(QRect(0, 0, 200, 100).contains(px));
        }
        // A surface with no size never yields a region, whatever the points.
        QVERIFY(!ZoomRegion(press, current, QSize(0, 0)).has_value());
    }

    // Only the first row is accepted: the drag has a source, is not the window itself and carries
    // the expected format. Each other row flips exactly one of these conditions. A drag from
    // another application has no source object in Qt, so hasSource is false there.
    void drop_data()
    {
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("from the tree") << true << false << true << true;
        QTest::newRow("from itself") << true << true << true << false;
        QTest::newRow("other application") << false << false << true << false;
        QTest::newRow("other format") << true << false << false << false;
    }
    void drop()
    {
        QFETCH(bool, hasSource);
        QFETCH(bool, self);
        QFETCH(bool, format);
        QFETCH(bool, accepted);
        QCOMPARE(AcceptDrop(hasSource, self, format), accepted);
    }

    // The title strip: the time keeps its room at the right edge inside the border, the name
    // takes the rest; the two never overlap and never leave the cell.
    void titleStrip_data()
    {
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("timeWidth");
        QTest::addColumn<QRect>("name");
        QTest::addColumn<QRect>("time");
        // Worked example: a 728 pixel cell with a 1 pixel border spans x 1 to 726. The 125 pixel
        // time starts at 727 - 125 = 602, and the name fills 1 to 601.
        QTest::newRow("one window") << 728 << 125 << QRect(1, 1, 601, 18) << QRect(602, 1, 125, 18);
        QTest::newRow("four windows") << 364 << 125 << QRect(1, 1, 237, 18) << QRect(238, 1, 125, 18);
        QTest::newRow("sixteen windows") << 182 << 125 << QRect(1, 1, 55, 18) << QRect(56, 1, 125, 18);
        QTest::newRow("time needs more") << 182 << 131 << QRect(1, 1, 49, 18) << QRect(50, 1, 131, 18);
        QTest::newRow("just the time") << 127 << 125 << QRect(1, 1, 0, 18) << QRect(1, 1, 125, 18);
        // When the cell is narrower than the time, the time is cut to the inner width, 100 - 2 =
        // 98, and the name gets nothing.
        QTest::newRow("narrower than the time") << 100 << 125 << QRect(1, 1, 0, 18) << QRect(1, 1, 98, 18);
        QTest::newRow("no width") << 0 << 125 << QRect(1, 1, 0, 18) << QRect(1, 1, 0, 18);
    }
    void titleStrip()
    {
        QFETCH(int, cellWidth);
        QFETCH(int, timeWidth);
        QFETCH(QRect, name);
        QFETCH(QRect, time);
        // With these arguments the rows expect the strip at x 1 and y 1 with height 18.
        const TitleStrip strip = LayoutTitleStrip(cellWidth, 1, 1, 18, timeWidth);
        QCOMPARE(strip.name, name);
        QCOMPARE(strip.time, time);
        QVERIFY(!strip.name.intersects(strip.time));
        // The max with 1 lets a zero-width cell pass, where both rects sit at x 1 with no width.
        QVERIFY(strip.time.x() + strip.time.width() <= std::max(1, cellWidth - 1));
    }

    // The cells of the layouts with the application's faces (the title in a 9-point face of 12
    // pixels, the time in 11 pixels), in English and Chinese: the name and the time each fit their
    // rooms side by side; a name cut for room keeps its channel whole at its end, cut in its middle.
    void fitTitle_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        // The rows show the date only in the two widest strips, 726 and 362. Narrower strips fall
        // back to the time alone.
        QTest::addColumn<int>("strip");  // the cell's width inside its border
        QTest::addColumn<bool>("withDate");
        // "whole"; "middle": cut in the middle, its channel whole; "channel": an ellipsis and the
        // channel; "end": the channel's end only; else the very text
        QTest::addColumn<QString>("shown");
        const QString en = QStringLiteral(" Window13:NVR_1 ");
        const QString zh = QStringLiteral(" 窗口13:NVR_1 ");
        const QString longName = QStringLiteral(" Window02:Entrance north gate ");
        QTest::newRow("one window") << en << "channel13" << 726 << true << "whole";
        QTest::newRow("four windows, 4:3") << en << "channel13" << 362 << true << "whole";
        QTest::newRow("long name, four windows") << longName << "channel2" << 362 << true << "whole";
        QTest::newRow("long name, nine windows") << longName << "channel2" << 240 << false << "middle";
        QTest::newRow("sixteen windows, 4:3") << en << "channel13" << 180 << false << "middle";
        // The Chinese name is narrower in this face, so it fits whole at 180 pixels where the
        // English one is cut.
        QTest::newRow("sixteen, 4:3, Chinese") << zh << QStringLiteral("通道13") << 180 << false << "whole";
        QTest::newRow("small wide cell") << en << "channel13" << 126 << false << "channel";
        QTest::newRow("small wide cell, Chinese") << zh << QStringLiteral("通道13") << 126 << false << "middle";
        QTest::newRow("no channel, small cell") << QStringLiteral(" Window13: ") << "" << 126 << false << "whole";
        QTest::newRow("only the channel's end") << en << "channel13" << 80 << false << "end";
        QTest::newRow("room for an ellipsis") << en << "channel13" << 60 << false << QString(QChar(0x2026));
        // At 50 pixels the time takes the whole strip and the title is empty.
        QTest::newRow("room for the time only") << en << "channel13" << 50 << false << "";
    }
    void fitTitle()
    {
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(int, strip);
        QFETCH(bool, withDate);
        QFETCH(QString, shown);
        QFont titleFace(QStringLiteral("Arial"), 9);
        titleFace.setStyleHint(QFont::SansSerif);
        QFont timeFace = titleFace;
        timeFace.setPixelSize(11);
        const QFontMetrics title(titleFace);
        const QFontMetrics time(timeFace);
        // The 2 beside the time face is padding added to the measured time text, as the check
        // below shows. The last argument, 125, is the room the time needs with its date.
        const TitleFit fit = FitTitle(head, tail, strip, TitleFonts{title, 0, time, 2}, 125);

        QCOMPARE(fit.timeWithDate, withDate);
        const QString timeText = ShownTime(QStringLiteral("2024-01-30 23:58:07"), fit.timeWithDate);
        QCOMPARE(timeText, withDate ? QStringLiteral("2024-01-30 23:58:07") : QStringLiteral("23:58:07"));
        // The time text plus its padding must fit its room. The room must not exceed the strip,
        // and with the date it must be at least the full 125.
        QVERIFY(time.horizontalAdvance(timeText) + 2 <= fit.timeWidth_px);
        QVERIFY(fit.timeWidth_px <= strip);
        if (withDate)
            QVERIFY(fit.timeWidth_px >= 125);
        // The title must fit what the time leaves of the strip.
        QVERIFY2(title.horizontalAdvance(fit.title) <= strip - fit.timeWidth_px, qPrintable(fit.title));
        const QChar ellipsis(0x2026);
        if (shown == QLatin1String("whole")) {
            QCOMPARE(fit.title, head + tail);
        } else if (shown == QLatin1String("middle")) {
            QVERIFY2(fit.title.endsWith(QStringLiteral(" ") + tail), qPrintable(fit.title));
            // The first two characters of the head, its leading space and first letter, survive a
            // middle cut.
            QVERIFY2(fit.title.startsWith(head.left(2)), qPrintable(fit.title));
            QVERIFY2(fit.title.contains(ellipsis), qPrintable(fit.title));
        } else if (shown == QLatin1String("channel")) {
            QCOMPARE(fit.title, ellipsis + tail);
        } else if (shown == QLatin1String("end")) {
            // In the narrowest cut only the channel's last two characters remain after the
            // ellipsis.
            QVERIFY2(fit.title.startsWith(ellipsis) && fit.title.endsWith(tail.right(2)), qPrintable(fit.title));
        } else {
            QCOMPARE(fit.title, shown);
        }
    }

    // The date goes at the first pixel that the name lacks beside it, and comes back with it.
    void fitTitleEdge()
    {
        QFont titleFace(QStringLiteral("Arial"), 9);
        QFont timeFace = titleFace;
        timeFace.setPixelSize(11);
        const QFontMetrics title(titleFace);
        const QFontMetrics time(timeFace);
        // Here the title face carries a padding of 3, which is added to the name's measured width
        // when deciding.
        const TitleFonts fonts{title, 3, time, 2};
        const QString head = QStringLiteral(" Window01:NVR_1 ");
        const QString tail = QStringLiteral("channel1");
        // This is the exact width at which the whole name, its padding and the dated time all fit
        // side by side.
        const int needed = title.horizontalAdvance(head + tail) + 3 + 125;
        const TitleFit fits = FitTitle(head, tail, needed, fonts, 125);
        QVERIFY(fits.timeWithDate);
        QCOMPARE(fits.timeWidth_px, 125);
        QCOMPARE(fits.title, head + tail);
        // One pixel less drops the date rather than cutting the name. The time-only text is
        // narrower, so the whole name still fits.
        const TitleFit short1 = FitTitle(head, tail, needed - 1, fonts, 125);
        QVERIFY(!short1.timeWithDate);
        QCOMPARE(short1.title, head + tail);
        QVERIFY(short1.timeWidth_px < 125);
        // The cut works even on an all-zero stamp that is no calendar date, so it does not need a
        // valid date.
        QCOMPARE(ShownTime(QStringLiteral("0000-00-00 00:00:00"), false), QStringLiteral("00:00:00"));
        QCOMPARE(ShownTime(QStringLiteral("0000-00-00 00:00:00"), true), QStringLiteral("0000-00-00 00:00:00"));
    }

    void texts()
    {
        // The index counts from 0 but is shown from 1, padded to two digits, with a leading space
        // and a trailing colon.
        QCOMPARE(TitlePrefix(QStringLiteral("Window"), 0), QStringLiteral(" Window01:"));
        QCOMPARE(TitlePrefix(QStringLiteral("Window"), 8), QStringLiteral(" Window09:"));
        QCOMPARE(TitlePrefix(QStringLiteral("Window"), 9), QStringLiteral(" Window10:"));
        // The channel is shown one higher unless the flag is set, in which case it is shown as
        // given. A negative channel gives just the number, without the word.
        QCOMPARE(ChannelText(QStringLiteral("channel"), 0, false), QStringLiteral("channel1"));
        QCOMPARE(ChannelText(QStringLiteral("channel"), 0, true), QStringLiteral("channel0"));
        QCOMPARE(ChannelText(QStringLiteral("channel"), -1, false), QStringLiteral("-1"));
        // Levels run from -4 to 4. Worked example: level -3 maps to speeds[1] = "1/8x", 0 to "1x"
        // and 3 to "8x". Both ends, -4 and 4, give an empty text.
        const QStringList speeds{"", "1/8x", "1/4x", "1/2x", "1x", "2x", "4x", "8x", ""};
        for (int level = -4; level <= 4; ++level)
            QCOMPARE(SpeedText(level), speeds[level + 4]);
    }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPlayWndLogic)
#include "tst_playwnd_logic.moc"
