/*
 * Holds the play window's decisions as plain functions with no widget state, so that each can be
 * checked on its own. A poll turns one engine snapshot into notices and stop requests, and a latch
 * owned by the caller keeps repeated polls from saying the same notice again. Geometry helpers fit
 * the picture, the digital-zoom drag and the title strip into pixel rectangles. The text helpers
 * build the title, channel, time and speed strings, and FitTitle decides how the title and the
 * time share one strip.
 */
#include "playback/PlaybackWndLogic.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "app/WallClock.h"
#include "engine/StreamPlayer.h"

namespace PlayWnd {

PollActions DecidePoll(const PollInput& in, PollLatch& latch)
{
    PollActions out;
    // No-file and end-of-list are checked independently, so one poll can queue both notices,
    // no-file first. The latch flag is set even when the notice was already given, so later polls
    // stay quiet until the caller resets the latch.
    if (in.error == Varpen::kPlayErrorNoFile) {
        if (!latch.noDiskShown)
            out.notices << QString::fromLatin1(kNoDiskVideo);
        latch.noDiskShown = true;
        out.stop = true;
    }
    if (in.error == Varpen::kPlayErrorStreamFailed)
        out.stop = true;
    if (in.endOfList) {
        if (!latch.endShown)
            out.notices << QString::fromLatin1(kEndOfVideo);
        latch.endShown = true;
        out.stop = true;
    }
    // Once a stop is decided, clip and time are not looked at: the stop already ends any clip, and
    // a stopped cell gets no new time.
    if (out.stop)
        return out;
    // Low space counts only while a clip is being written, but a failed clip counts on its own;
    // either way only the clip ends, not playback.
    if ((in.clipping && in.clipSpaceLow) || in.clipFailed) {
        if (!latch.clipShown)
            out.notices << QString::fromLatin1(kClipException);
        latch.clipShown = true;
        out.stopClip = true;
    }
    // A negative time means unknown, so showTime stays empty and the label keeps its previous
    // text.
    if (in.currentTime >= 0)
        out.showTime = in.currentTime;
    return out;
}

QString FormatOsdTime(time_t t)
{
    return WallDateTime(qint64(t)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QRect Letterbox(const QRect& video, const QSize& picture)
{
    if (picture.width() < 1 || picture.height() < 1 || video.width() < 1 || video.height() < 1)
        return {};
    // Compares the picture's aspect ratio with the video area's. For a 400x300 area and a
    // 1920x1080 picture, r is about 1.78 and R is about 1.33, so the picture is wider. Then h =
    // 400*1080/1920 = 225 and y = 150 - 112.5, truncated to 37, giving (0, 37, 400, 225).
    const double r = double(picture.width()) / picture.height();
    const double R = double(video.width()) / video.height();
    if (r <= R) {
        const int w = int(video.height() * r);
        return {int(video.x() + video.width() * 0.5 - w * 0.5), video.y(), w, video.height()};
    }
    const int h = int(video.width() / r);
    return {video.x(), int(video.y() + video.height() * 0.5 - h * 0.5), video.width(), h};
}

std::optional<QRectF> ZoomRegion(const QPointF& press, const QPointF& current, const QSize& surface)
{
    if (surface.width() < 1 || surface.height() < 1)
        return std::nullopt;
    const double w = surface.width();
    const double h = surface.height();
    auto fx = [w](double x) { return std::clamp(x / w, 0.0, 1.0); };
    auto fy = [h](double y) { return std::clamp(y / h, 0.0, 1.0); };
    const double left = std::min(fx(press.x()), fx(current.x()));
    const double right = std::max(fx(press.x()), fx(current.x()));
    const double top = std::min(fy(press.y()), fy(current.y()));
    const double bottom = std::max(fy(press.y()), fy(current.y()));
    const double kMinFraction = 0.01;
    const double kMinPixels = 4.0;
    // Both limits must hold on each side. On a 200x100 surface, a drag from (10,10) to (5,12) is 5
    // px wide but only 2 px high, so it counts as a click and returns nothing.
    if ((right - left) * w < kMinPixels || (bottom - top) * h < kMinPixels || right - left < kMinFraction ||
        bottom - top < kMinFraction)
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRect ZoomRectOnSurface(const QRectF& region, const QSize& surface)
{
    const int x1 = int(region.left() * surface.width());
    const int y1 = int(region.top() * surface.height());
    // The far edges are capped at the last pixel because QRect built from two points is inclusive.
    // A full 0..1 region on 200x100 gives (0,0)-(199,99), which is exactly 200x100.
    const int x2 = std::min(int(region.right() * surface.width()), surface.width() - 1);
    const int y2 = std::min(int(region.bottom() * surface.height()), surface.height() - 1);
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

bool AcceptDrop(bool hasSource, bool sourceIsSelf, bool hasFormat)
{
    return hasSource && !sourceIsSelf && hasFormat;
}

TitleStrip LayoutTitleStrip(int cellWidth, int offsetX, int offsetY, int height, int timeWidth)
{
    // A cell 300 wide with offsetX 2 has 296 inner pixels. A timeWidth of 150 leaves the name 146
    // pixels at x=2 and puts the time at x=148; a timeWidth over 296 is clamped and leaves the
    // name width 0.
    const int inner = std::max(0, cellWidth - 2 * std::max(0, offsetX));
    const int time = std::clamp(timeWidth, 0, inner);
    const int name = inner - time;
    const int h = std::max(0, height);
    return {QRect(offsetX, offsetY, name, h), QRect(offsetX + name, offsetY, time, h)};
}

namespace {

// `text` with each digit replaced by the widest digit of the face: the room of any time of that
// form, however its digits come.
QString WidestDigits(const QString& text, const QFontMetrics& font)
{
    QChar widest = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (font.horizontalAdvance(QLatin1Char(c)) > font.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    QString out = text;
    for (QChar& c : out)
        if (c.isDigit())
            c = widest;
    return out;
}

// `head` + `tail` in `room_px`, the middle of `head` giving way first, then all but the end.
QString ElideKeepingTail(const QString& head, const QString& tail, const QFontMetrics& font, int room_px)
{
    const QString whole = head + tail;
    if (room_px <= 0)
        return {};
    if (font.horizontalAdvance(whole) <= room_px)
        return whole;
    if (!tail.isEmpty()) {
        // Text advances do not quite add up (kerning): the head shrinks until the two fit together.
        for (int headRoom = room_px - font.horizontalAdvance(tail); headRoom > 0; --headRoom) {
            QString shortHead = font.elidedText(head, Qt::ElideMiddle, headRoom);
            if (shortHead.isEmpty())
                break;
            if (shortHead.trimmed() == QString(QChar(0x2026)))
                shortHead = QChar(0x2026);  // nothing of the head is left but its blanks
            const QString text = shortHead + tail;
            if (font.horizontalAdvance(text) <= room_px)
                return text;
        }
    }
    // Last resort when nothing of the head fits: with a tail the whole text is elided from the
    // left so that the channel's end survives. If even that overflows, the result is empty.
    const QString text = font.elidedText(whole, tail.isEmpty() ? Qt::ElideMiddle : Qt::ElideLeft, room_px);
    return font.horizontalAdvance(text) <= room_px ? text : QString();
}

}  // namespace

QString ShownTime(const QString& fullTime, bool withDate)
{
    if (withDate)
        return fullTime;
    const int blank = fullTime.indexOf(QLatin1Char(' '));
    return blank < 0 ? fullTime : fullTime.mid(blank + 1);
}

TitleFit FitTitle(const QString& head, const QString& tail, int stripWidth_px, const TitleFonts& fonts,
                  int timeMinWidth_px)
{
    const int strip = std::max(0, stripWidth_px);
    const QString whole = head + tail;
    // The time is measured on the placeholder with every digit replaced by the widest one, so the
    // strip does not reflow as the digits change.
    const int wholeWidth = fonts.title.horizontalAdvance(whole) + fonts.titlePad_px;
    const QString fullTime = QString::fromLatin1(kNoTime);
    const int fullTimeWidth =
        std::min(strip, std::max(timeMinWidth_px,
                                 fonts.time.horizontalAdvance(WidestDigits(fullTime, fonts.time)) + fonts.timePad_px));
    // The name must fit beside the time with its date; otherwise the date is dropped and the name
    // is elided into what remains.
    if (wholeWidth <= strip - fullTimeWidth)
        return {whole, true, fullTimeWidth};
    const int dayTimeWidth = std::min(
        strip, fonts.time.horizontalAdvance(WidestDigits(ShownTime(fullTime, false), fonts.time)) + fonts.timePad_px);
    const int room = strip - dayTimeWidth - fonts.titlePad_px;
    return {ElideKeepingTail(head, tail, fonts.title, room), false, dayTimeWidth};
}

QString TitlePrefix(const QString& windowWord, int cellIndex)
{
    // The number is zero-padded to at least two digits: cell index 0 gives "01" and index 99 gives
    // "100".
    return QStringLiteral(" ") + windowWord + QStringLiteral("%1").arg(cellIndex + 1, 2, 10, QLatin1Char('0')) +
           QStringLiteral(":");
}

QString ChannelText(const QString& channelWord, int number, bool flag)
{
    if (number == -1)
        return QStringLiteral("-1");
    // Unless the flag is set, the number is shown one higher: 0 becomes "channel1".
    return channelWord + QString::number(flag ? number : number + 1);
}

QString SpeedText(int level)
{
    static const char* const kTexts[] = {"1/8x", "1/4x", "1/2x", "1x", "2x", "4x", "8x"};
    if (level < -3 || level > 3)
        return {};
    // Level -3 maps to index 0, "1/8x"; level 0 maps to "1x".
    return QString::fromLatin1(kTexts[level + 3]);
}

}  // namespace PlayWnd

// The poll's notices are translated by the window in its own context.
[[maybe_unused]] static const char* const kPollNoticeTexts[] = {
    QT_TRANSLATE_NOOP("CPlaybackWnd", "Cannot get video from disk."),
    QT_TRANSLATE_NOOP("CPlaybackWnd", "The video has reach the end."),
    QT_TRANSLATE_NOOP("CPlaybackWnd", "Clip Exception."),
};
