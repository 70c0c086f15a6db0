/*
 * Maps between time on the shown day, the visible span and panel pixels for the time lines.
 * DayWindow fixes the day's origin, and Project turns a recording's begin and end into Projection
 * offsets from it. TimeSpan holds the visible [min, max] inside its limits and changes it by zoom,
 * move buttons and drag. BarPixels and ClickSecond turn projections into painted columns and
 * clicks back into seconds. AxisTicks and ClockText label axis values through ClockAt.
 */
#include "timeline/TimelineMath.h"

#include "app/WallClock.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Timeline {

DayWindow::DayWindow(const QDate& date)
{
    // An invalid date leaves both ends invalid, so IsValid() is false and Project rejects this
    // day.
    if (!date.isValid())
        return;
    // The recorder's clock (app/WallClock.h): every day is 24 hours long on it.
    m_begin = WallDateTime(WallSeconds(date));
    m_end = WallDateTime(WallSeconds(date.addDays(1)));
}

qint64 DayWindow::ClampSecs(qint64 secs) const
{
    return std::clamp(secs, m_begin.toSecsSinceEpoch(), m_end.toSecsSinceEpoch());
}

std::optional<Projection> Project(const DayWindow& day, const QDateTime& begin, const QDateTime& end)
{
    if (!day.IsValid() || !begin.isValid() || !end.isValid())
        return std::nullopt;
    // Read as the recorder's clock shows them, whatever zone they are kept in.
    const qint64 b = WallSeconds(begin);
    const qint64 e = WallSeconds(end);
    // A negative count and a reversed span are both rejected.
    if (b < 0 || e < b)
        return std::nullopt;
    const qint64 db = day.OriginSecs();
    const qint64 de = WallSeconds(day.End());
    // Ends are compared inclusively, so a recording ending exactly at 00:00 of the day still
    // touches it. The third case catches a recording that covers the whole day.
    const bool touches = (db <= b && b <= de) || (db <= e && e <= de) || (b < db && e > de);
    if (!touches)
        return std::nullopt;
    // Example: a recording from 23:00 the day before to 01:00 gives b = db - 3600 and e = db +
    // 3600, which clips to {0, 3600}.
    const qint64 cb = std::max(b, db);
    const qint64 ce = std::min(e, de);
    return Projection{cb - db, ce - db};
}

ZoomLevel ZoomFor(int level)
{
    switch (level) {
    case 7:
        return {24 * 3600, 43200};
    case 8:
        return {24 * 3600, 21600};
    case 9:
        return {24 * 3600, 7200};
    case 10:
        return {12 * 3600, 3600};
    case 11:
        return {6 * 3600, 1800};
    case 12:
        return {2 * 3600, 600};
    case 13:
        return {1 * 3600, 300};
    default:
        return {24 * 3600, -1};
    }
}

void TimeSpan::ApplySpan(double span_s)
{
    const double c = Centre();
    double nmin = c - span_s / 2;
    const double nmax = c + span_s / 2;
    // The lower limit is tested first. A span wider than the limits therefore starts at the lower
    // limit and may end past the upper one.
    if (nmin < double(m_lower))
        nmin = double(m_lower);
    else if (nmax > double(m_upper))
        nmin = double(m_upper) - span_s;
    SetRange(nmin, nmin + span_s);
}

void TimeSpan::MoveRight(int step_s)
{
    const double w = Width();
    double max = m_max + step_s;
    if (max > double(m_upper))
        max = double(m_upper);
    SetRange(max - w, max);
}

void TimeSpan::MoveLeft(int step_s)
{
    const double w = Width();
    double min = m_min - step_s;
    if (min < double(m_lower))
        min = double(m_lower);
    SetRange(min, min + w);
}

void TimeSpan::CentreOn(double t)
{
    const double w = Width();
    SetRange(t - w / 2, t + w / 2);
}

bool TimeSpan::BeginDrag(int x, int left, int width)
{
    m_dragging = false;
    if (width <= 0)
        return false;
    m_savedMin = m_min;
    m_savedMax = m_max;
    // The press offset is the seconds from the panel's left edge to the press point. Example: 500
    // px into 1000 px showing 86400 s gives 43200.
    m_pressOffset_s = int(std::trunc(double(x - left) * (m_savedMax - m_savedMin) / width));
    m_dragging = true;
    return true;
}

void TimeSpan::DragTo(int x, int left, int width)
{
    if (!m_dragging || width <= 0)
        return;
    // The width is the same as the saved width throughout the drag, because every branch below
    // keeps it. Example: a press at 500 px moved to 600 px gives d = 51840 - 43200 = 8640, so the
    // range slides 8640 s earlier.
    const double d = std::trunc(double(x - left) * Width() / width - m_pressOffset_s);
    const double savedWidth = m_savedMax - m_savedMin;
    if (d >= 0) {
        // Dragged right: towards earlier times, held at the lower limit.
        if (m_savedMin - d >= double(m_lower))
            SetRange(m_savedMin - d, m_savedMax - d);
        else
            SetRange(double(m_lower), double(m_lower) + savedWidth);
    } else {
        const double bound = double(m_upper);
        if (m_savedMax - d > bound)
            SetRange(bound - savedWidth, bound);
        else
            SetRange(m_savedMin - d, m_savedMax - d);
    }
}

std::optional<double> TimeSpan::ValueAt(int x, int left, int width) const
{
    if (width <= 0)
        return std::nullopt;
    return double(x - left) * Width() / width + m_min;
}

std::optional<qint64> TimeSpan::SecondAt(int x, int left, int width) const
{
    const std::optional<double> v = ValueAt(x, left, width);
    if (!v)
        return std::nullopt;
    // Truncation goes towards zero, so -0.5 s and 0.5 s both become second 0.
    return qint64(std::trunc(*v));
}

bool BarShows(double b, double e, double min, double max)
{
    return (min <= e && e <= max) || (min <= b && b <= max) || (b <= min && e >= max);
}

int PixelOf(double v, double min, double max, int left, int width)
{
    const double range = max - min;
    // Returning early avoids dividing by zero. A reversed range gets scale 0, which puts every
    // value at left.
    if (range == 0)
        return (left + left + width) / 2;
    const double scale = range > 0 ? width / range : 0.0;
    return left + qRound((v - min) * scale);
}

std::optional<PixelRun> BarPixels(double b, double e, double min, double max, int left, int width)
{
    if (!BarShows(b, e, min, max))
        return std::nullopt;
    const int x1 = PixelOf(std::max(min, b), min, max, left, width);
    const int x2 = PixelOf(std::min(max, e), min, max, left, width);
    // Example: a 60 s bar on 1000 px showing 86400 s covers about 0.7 px, and it is still painted
    // one column wide.
    return PixelRun{x1, x1 + std::max(1, x2 - x1)};
}

std::optional<qint64> ClickSecond(const TimeSpan& span, int x, int left, int width, const QList<Projection>& bars)
{
    const std::optional<qint64> s = span.SecondAt(x, left, width);
    if (!s)
        return std::nullopt;
    std::optional<qint64> first;
    for (const Projection& bar : bars) {
        // A recording that holds the second wins straight away, before any column tests.
        if (bar.x1 <= *s && *s < bar.x2)
            return s;
        const std::optional<PixelRun> run =
            BarPixels(double(bar.x1), double(bar.x2), span.Min(), span.Max(), left, width);
        if (!run || x < run->left || x >= run->right)
            continue;
        // The column shows this recording whole or its start (the columns of a longer one hold
        // the second under them): it plays from its start, not from a second after its end.
        if (!first || bar.x1 < *first)
            first = bar.x1;
    }
    return first ? first : s;
}

namespace {

// The clock time at t, and whether t is the end of a day (a positive t at 00:00).
QTime ClockAt(qint64 t, const QDateTime& origin, bool* dayEnd)
{
    if (origin.isValid()) {
        const QTime time = origin.addSecs(t).time();
        *dayEnd = t > 0 && time == QTime(0, 0);
        return time;
    }
    // The double modulo keeps negative values on the clock. Example: -3600 wraps to 82800, which
    // reads 23:00.
    const qint64 wrapped = ((t % 86400) + 86400) % 86400;
    *dayEnd = t > 0 && wrapped == 0;
    return QTime(0, 0).addSecs(int(wrapped));
}

}  // namespace

QList<Tick> AxisTicks(double min, double max, int step_s, const QDateTime& origin)
{
    QList<Tick> ticks;
    if (step_s <= 0 || !(max >= min))
        return ticks;
    // C++ `%` truncates towards zero, so negative values also land on a multiple. Example: min
    // -5000 with step 3600 gives -5000 + 1400 = -3600. Min 5000 gives 3600, which is below min, so
    // it is bumped to 7200.
    double t0 = min - double(qint64(std::trunc(min)) % step_s);
    if (t0 < min)
        t0 += step_s;
    // Among the zoom table's steps, only 43200 gets hour labels.
    const bool hours = step_s > 21600;
    for (qint64 t = qint64(std::trunc(t0)); double(t) <= max; t += step_s) {
        bool dayEnd = false;
        const QTime time = ClockAt(t, origin, &dayEnd);
        QString label;
        if (hours)
            label = dayEnd ? QStringLiteral("24") : QString::number(time.hour());
        else
            label = dayEnd ? QStringLiteral("00:00") : time.toString(QStringLiteral("hh:mm"));
        ticks.append({t, label});
    }
    return ticks;
}

QString ClockText(qint64 t, const QDateTime& origin)
{
    bool dayEnd = false;
    // The day-end flag is ignored here, so the end of a day reads "00:00:00" rather than "24".
    return ClockAt(t, origin, &dayEnd).toString(QStringLiteral("hh:mm:ss"));
}

}  // namespace Timeline
