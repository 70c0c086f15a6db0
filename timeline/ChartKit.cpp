/*
 * Implements the chart kit. On each Draw, CAxisPanel lays out its two axes from its panel
 * rectangle and then has every owned series paint in list order, so later series cover earlier
 * ones. Series turn values into pixels through the axis pointers the panel gives them when they
 * are added. CUpdateBatch merges repaint requests into one posted event. CTimeRectSeries and
 * CTagSeries keep state from their last Draw, which their hit tests read. The Timeline functions
 * at the end build the slider's time texts.
 */
#include "timeline/ChartKit.h"

#include "app/WallClock.h"
#include "timeline/TimelineMath.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <utility>

// ---- Varpen::CUpdateBatch -------------------------------------------------------------------------

void Varpen::CUpdateBatch::Post(QObject* view, int n)
{
    // std::exchange sets the flag and returns its old value, so only the first call after the last
    // Arrived() posts; later calls return until the view clears the flag.
    if (std::exchange(m_posted, true))
        return;
    // Qt's event queue takes ownership of the heap event and deletes it after delivery; n == 0
    // gives type QEvent::User, any other n gives User + n.
    QCoreApplication::postEvent(view, n == 0 ? new CUpdateEvent() : new CUpdateEvent(n));
}

// ---- CChartAxis ---------------------------------------------------------------------------------

void CChartAxis::Layout()
{
    // An axis with no panel keeps its previous layout; hit tests lay such an axis out with
    // LayoutOver instead.
    if (!panel)
        return;
    const QRect r = panel->PanelRect();
    if (horizontal)
        LayoutOver(r.left(), panel->PanelWidth());
    else
        LayoutOver(r.top(), panel->PanelHeight());
}

// Derives every cached field from the pixel span and the current min/max. Example: min 0, max
// 86400, start 100, length 864 gives end 964, centre 532 and scale 0.01 pixels per unit; a range
// of zero or less leaves scale at 0.
void CChartAxis::LayoutOver(int startPixel, int lengthPixels)
{
    start = startPixel;
    end = startPixel + lengthPixels;
    length = end - start;
    centre = (start + end) / 2;
    range = max - min;
    scale = range > 0 ? length / range : 0.0;
}

int CChartAxis::ValueToPixel(double v) const
{
    // With a zero range every value maps to the centre pixel instead of collapsing onto start.
    if (range == 0)
        return centre;
    // Reversed axes put max at start. Example: min 0, max 100, start 0, length 200 gives scale 2,
    // so value 25 maps to 0 + qRound(75 * 2) = 150.
    if (reversed)
        return start + qRound((max - v) * scale);
    return start + qRound((v - min) * scale);
}

double CChartAxis::PixelToValue(int p) const
{
    if (length == 0)
        return min;
    // The direction comes from horizontal, not from reversed: horizontal axes count up from min,
    // vertical ones down from max. Example: start 100, length 864, range 86400, p = 532 gives d =
    // 43200.
    const double d = double(p - start) * range / length;
    return horizontal ? min + d : max - d;
}

// ---- CAxisPanel ---------------------------------------------------------------------------------

CAxisPanel::CAxisPanel()
{
    // The vertical axis is reversed so that larger values land nearer the top of the panel.
    m_yAxis.panel = this;
    m_yAxis.horizontal = false;
    m_yAxis.reversed = true;
    m_xAxis.panel = this;
    m_xAxis.horizontal = true;
    m_xAxis.reversed = false;
}

CAxisPanel::~CAxisPanel()
{
    // The panel owns its series, so destroying it deletes them all.
    ClearSeries();
}

void CAxisPanel::Draw(QPainter* painter)
{
    // Axes are laid out on every draw so that series always map against the current panel
    // rectangle.
    m_yAxis.Layout();
    m_xAxis.Layout();
    for (CChartSeries* s : std::as_const(m_series))
        s->Draw(painter);
}

void CAxisPanel::Adopt(CChartSeries* series)
{
    // The series keeps raw pointers into this panel's axis members, which stay valid only while
    // the panel lives; the panel cannot be copied.
    series->m_panel = this;
    series->m_xAxis = &m_xAxis;
    series->m_yAxis = &m_yAxis;
}

void CAxisPanel::AddSeries(CChartSeries* series)
{
    if (!series)
        return;
    Adopt(series);
    m_series.append(series);
}

void CAxisPanel::InsertSeries(int index, CChartSeries* series)
{
    if (!series)
        return;
    Adopt(series);
    // Out-of-range indexes are clamped: a negative index inserts at the front, a too large one
    // appends.
    m_series.insert(std::clamp(index, 0, int(m_series.size())), series);
}

CChartSeries* CAxisPanel::GetSeries(int index) const
{
    if (index < 0 || index >= m_series.size())
        return nullptr;
    return m_series.at(index);
}

CChartSeries* CAxisPanel::FindSeriesByType(int type) const
{
    // Returns the first match in list order, or null.
    for (CChartSeries* s : m_series)
        if (s->GetType() == type)
            return s;
    return nullptr;
}

void CAxisPanel::FindAllSeriesByType(int type, QVector<CChartSeries*>* out) const
{
    // Appends to out without clearing it first.
    for (CChartSeries* s : m_series)
        if (s->GetType() == type)
            out->append(s);
}

void CAxisPanel::RemoveSeries(int index)
{
    if (index < 0 || index >= m_series.size())
        return;
    // takeAt removes the pointer from the list before delete frees the series.
    delete m_series.takeAt(index);
}

void CAxisPanel::ClearSeries()
{
    // The member list is already empty while the series are being deleted.
    const QVector<CChartSeries*> all = std::exchange(m_series, {});
    qDeleteAll(all);
}

// ---- CChartSeries -------------------------------------------------------------------------------

void CChartSeries::Clear()
{
    m_x.clear();
    m_y.clear();
}

// An out-of-range index is ignored; the series never grows here.
void CChartSeries::SetPoint(int index, double x, double y)
{
    if (index < 0 || index >= m_x.size())
        return;
    m_x[index] = x;
    m_y[index] = y;
}

int CChartSeries::XToPixel(int index) const
{
    // QVector::value yields 0.0 for an out-of-range index, so a bad index maps the value 0.
    return XValueToPixel(m_x.value(index));
}
int CChartSeries::YToPixel(int index) const
{
    return YValueToPixel(m_y.value(index));
}
int CChartSeries::XValueToPixel(double v) const
{
    // A series that was never added to a panel has no axes and maps everything to 0.
    return m_xAxis ? m_xAxis->ValueToPixel(v) : 0;
}
int CChartSeries::YValueToPixel(double v) const
{
    return m_yAxis ? m_yAxis->ValueToPixel(v) : 0;
}
double CChartSeries::XPixelToValue(int p) const
{
    return m_xAxis ? m_xAxis->PixelToValue(p) : 0;
}
double CChartSeries::YPixelToValue(int p) const
{
    return m_yAxis ? m_yAxis->PixelToValue(p) : 0;
}

double CChartSeries::MaxX() const
{
    // An empty series reports 0 for each extreme.
    return m_x.isEmpty() ? 0 : *std::max_element(m_x.begin(), m_x.end());
}
double CChartSeries::MinX() const
{
    return m_x.isEmpty() ? 0 : *std::min_element(m_x.begin(), m_x.end());
}
double CChartSeries::MaxY() const
{
    return m_y.isEmpty() ? 0 : *std::max_element(m_y.begin(), m_y.end());
}
double CChartSeries::MinY() const
{
    return m_y.isEmpty() ? 0 : *std::min_element(m_y.begin(), m_y.end());
}

// ---- CBackGroundSeries --------------------------------------------------------------------------

void CBackGroundSeries::Draw(QPainter* painter)
{
    // Grid lines run 300 pixels past the panel width.
    const int width = m_panel->PanelWidth() + 300;
    const QPen black(QColor(0, 0, 0));
    painter->setPen(black);
    for (int i = 0; i < PointCount(); ++i) {
        const int y = YToPixel(i);
        // Rows whose pixel lies above 28 get no grid line, because the header band covers y 0 to
        // 28; their labels are still drawn and the band is painted over them afterwards.
        if (y >= 28)
            painter->drawLine(1, y, width, y);
        // save/restore confines the grey label pen, so the next grid line is drawn in black again.
        painter->save();
        painter->setPen(QPen(QBrush(QColor(114, 114, 114)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Labels match rows by index; a row with no label gets only its line.
        if (i < m_labels.size())
            painter->drawText(QRect(5, y, 112, 24), Qt::AlignLeft | Qt::AlignVCenter, m_labels.at(i));
        painter->restore();
    }
    painter->setBrush(QColor(0, 0, 0));
    painter->setPen(black);
    painter->drawRect(0, 0, width, 28);
    painter->setPen(QPen(QBrush(QColor(0, 0, 0)), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int h = m_panel->PanelHeight();
    // Vertical separators at x = 72 and at the left edge, over the full panel height.
    painter->drawLine(72, 0, 72, h);
    painter->drawLine(0, 0, 0, h);
}

// ---- CAxisSeries --------------------------------------------------------------------------------

CAxisSeries::CAxisSeries()
{
    m_labelFont.setPointSize(7);
}

void CAxisSeries::Draw(QPainter* painter)
{
    // A step of -1, the default, turns the axis off.
    if (m_step == -1)
        return;
    painter->setPen(m_labelColour);
    const double min = m_xAxis->min;
    const double max = m_xAxis->max;
    const QList<Timeline::Tick> ticks = Timeline::AxisTicks(min, max, m_step, m_origin);
    for (const Timeline::Tick& tick : ticks) {
        int x = XValueToPixel(double(tick.t));
        // A tick at the exact ends of the range is moved one pixel inward, so its 2-pixel mark
        // (drawn from x - 1) stays inside the panel.
        if (double(tick.t) == max)
            x -= 1;
        else if (double(tick.t) == min)
            x += 1;
        // With the default base 42 and height 7, the tick covers rows 19 to 25.
        painter->fillRect(x - 1, m_tickBaseY - 23, m_tickWidth, m_tickHeight, m_tickColour);

        // With the flag off, labels use the 7-point font and a fixed grey pen, which replaces
        // m_labelColour from the first tick on.
        if (!m_styleFlag) {
            painter->setFont(m_labelFont);
            painter->setPen(QColor(81, 81, 81));
        }
        // The label is measured and then centred on the tick. With the flag set, it is also
        // shifted left by half its width and up 6 pixels. Example: a 40-pixel label at x = 200
        // spans 180 to 220, then 160 to 200.
        QRect box = painter->boundingRect(QRect(x, m_labelY, 15, 8), Qt::AlignLeft, tick.label);
        box.moveCenter(QPoint(x, box.center().y()));
        if (m_styleFlag)
            box.adjust(-box.width() / 2, -6, -box.width() / 2, 0);
        if (box.isValid())
            painter->drawText(box, tick.label, QTextOption());
    }
}

// ---- CMouseTextSeries ---------------------------------------------------------------------------

void CMouseTextSeries::Clear()
{
    // The text becomes a single space rather than empty, so Draw's empty check still lets it
    // through.
    m_text = QStringLiteral(" ");
    CChartSeries::Clear();
}

void CMouseTextSeries::Draw(QPainter* painter)
{
    // The text is hidden whenever its value lies outside the visible horizontal range.
    if (m_text.isEmpty() || m_value < m_xAxis->min || m_value > m_xAxis->max)
        return;
    painter->setPen(m_colour);
    const int x = XValueToPixel(m_value);
    const QRect box = painter->boundingRect(QRect(x, 10, 15, 8), Qt::AlignLeft, m_text);
    if (box.isValid())
        painter->drawText(box, m_text, QTextOption());
}

// ---- CTimeRectSeries ----------------------------------------------------------------------------

void CTimeRectSeries::Clear()
{
    m_bars.clear();
    // A filter of {-1} is what Passes reads as "every type".
    m_filter = {-1};
}

void CTimeRectSeries::AddRect(const QPoint& begin, const QPoint& end, const QBrush& brush, int type)
{
    // operator[] creates the list the first time a type is seen.
    m_bars[type].append(TimeRect{begin, end, brush, type});
}

void CTimeRectSeries::Draw(QPainter* painter)
{
    // The band is reset on every draw; if no bar is drawn it stays at -1, and HitTest then matches
    // only y = -1.
    m_bandTop = -1;
    m_bandBottom = -1;
    const double min = m_xAxis->min;
    const double max = m_xAxis->max;

    // Neighbouring bars of one brush that meet or overlap in pixels are filled as one rectangle:
    // at a wide zoom thousands of short recordings fall on a few hundred pixels.
    struct Run {
        int x = 0, right = 0, top = 0, height = 0;
        const QBrush* brush = nullptr;
        bool open = false;
    } run;
    // Paints the pending run once and closes it; it is called before a new run starts and at the
    // end of each type.
    auto flush = [&] {
        if (run.open)
            painter->fillRect(run.x, run.top, run.right - run.x, run.height, *run.brush);
        run.open = false;
    };

    for (auto it = m_bars.cbegin(); it != m_bars.cend(); ++it) {
        if (!Passes(it.key()))
            continue;
        for (const TimeRect& r : it.value()) {
            // The click on a row finds a bar by the same columns (Timeline::ClickSecond).
            const std::optional<Timeline::PixelRun> columns =
                Timeline::BarPixels(r.begin.x(), r.end.x(), min, max, m_xAxis->start, m_xAxis->length);
            // Bars for which BarPixels returns no columns are skipped.
            if (!columns)
                continue;
            const int x1 = columns->left;
            const int w = columns->right - columns->left;
            int top = r.begin.y();
            int bottom = r.end.y();
            // With mapY set, the stored top and bottom are vertical values, mapped to pixels
            // through the vertical axis.
            if (m_mapY) {
                top = YValueToPixel(top);
                bottom = YValueToPixel(bottom);
            }
            // The band is the last drawn bar's top and bottom, not the union of all bars.
            m_bandTop = top;
            m_bandBottom = bottom;
            // The run height uses the stored y values even when top and bottom were mapped.
            const int h = r.end.y() - r.begin.y();
            // A bar joins the open run only if it has the same top and height, starts at or before
            // the run's right edge, uses the same brush and that brush is opaque. Example: run 100
            // to 110 and a bar at 108 with width 6 give a run ending at 114.
            if (run.open && run.top == top && run.height == h && x1 <= run.right &&
                (run.brush == &r.brush || *run.brush == r.brush) && r.brush.isOpaque()) {
                run.right = std::max(run.right, x1 + w);
                continue;
            }
            flush();
            run = Run{x1, x1 + w, top, h, &r.brush, true};
        }
        // Runs are flushed per type, so a run never spans two types.
        flush();
    }
}

bool CTimeRectSeries::HitTest(const QPoint& p) const
{
    // With mapY set, the point's y is taken as an offset from the vertical minimum and mapped;
    // otherwise it is used as a pixel. The answer reflects the band of the last paint.
    const int y = m_mapY ? YValueToPixel(p.y() + m_yAxis->min) : p.y();
    return m_bandTop <= y && y <= m_bandBottom;
}

bool CTimeRectSeries::HasVisibleBar(double min, double max) const
{
    for (auto it = m_bars.cbegin(); it != m_bars.cend(); ++it) {
        if (!Passes(it.key()))
            continue;
        for (const TimeRect& r : it.value())
            if (Timeline::BarShows(r.begin.x(), r.end.x(), min, max))
                return true;
    }
    return false;
}

QList<Timeline::Projection> CTimeRectSeries::ShownSpans() const
{
    QList<Timeline::Projection> spans;
    for (auto it = m_bars.cbegin(); it != m_bars.cend(); ++it) {
        if (!Passes(it.key()))
            continue;
        for (const TimeRect& r : it.value())
            spans.append({r.begin.x(), r.end.x()});
    }
    return spans;
}

int CTimeRectSeries::BarCount() const
{
    int n = 0;
    // Counts every bar, whatever the filter.
    for (const QList<TimeRect>& list : m_bars)
        n += int(list.size());
    return n;
}

// ---- CImageSeries -------------------------------------------------------------------------------

void CImageSeries::Draw(QPainter* painter)
{
    for (const ImageItem& item : std::as_const(m_images)) {
        // x is used as a stored pixel and only y is mapped; images above row 28 are not drawn.
        const int y = YValueToPixel(item.pos.y());
        if (y >= 28)
            painter->drawPixmap(item.pos.x(), y, item.image);
    }
}

bool CImageSeries::HitTest(const QPoint& p, int* index) const
{
    // Returns the first image in list order whose rectangle contains p; index is left untouched on
    // a miss.
    for (int i = 0; i < m_images.size(); ++i) {
        const ImageItem& item = m_images.at(i);
        const QRect r(QPoint(item.pos.x(), YValueToPixel(item.pos.y())), item.image.size());
        if (r.contains(p)) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

// ---- Line, bar and area series ------------------------------------------------------------------

void CLineSeries::Draw(QPainter* painter)
{
    if (PointCount() < 2)
        return;
    painter->setPen(QPen(QBrush(m_colour), m_penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // x values go through the axis while y values are used as raw pixels. With the style flag set,
    // each step first runs horizontally at the previous y, then vertically: points at y 10 and 20
    // give (x1, 10) and then (x1, 20).
    QPainterPath path(QPointF(XToPixel(0), m_y.at(0)));
    for (int i = 1; i < PointCount(); ++i) {
        if (m_styleFlag)
            path.lineTo(XToPixel(i), m_y.at(i - 1));
        path.lineTo(XToPixel(i), m_y.at(i));
    }
    painter->drawPath(path);
}

void CBarSeries::Draw(QPainter* painter)
{
    // Each bar runs from its value pixel to the panel's bottom edge; min/max keep the rectangle
    // ordered either way. A width of 5 at x = 50 fills columns 48 to 52.
    const int bottom = m_panel->PanelRect().top() + m_panel->PanelHeight();
    for (int i = 0; i < PointCount(); ++i) {
        const int x = XToPixel(i);
        const int y = YToPixel(i);
        painter->fillRect(QRect(QPoint(x - m_barWidth / 2, std::min(y, bottom)),
                                QPoint(x - m_barWidth / 2 + m_barWidth - 1, std::max(y, bottom))),
                          m_colour);
    }
}

void CAreaSeries::Draw(QPainter* painter)
{
    if (PointCount() < 2)
        return;
    const int h = m_panel->PanelHeight();
    QPolygon polygon;
    // The polygon closes along y = panel height under the first and last x; with the style flag
    // set, the data points are left out and only these two corners remain.
    polygon << QPoint(XToPixel(0), h);
    if (!m_styleFlag)
        for (int i = 0; i < PointCount(); ++i)
            polygon << QPoint(XToPixel(i), YToPixel(i));
    polygon << QPoint(XToPixel(PointCount() - 1), h);
    painter->setPen(m_colour);
    painter->setBrush(m_colour);
    painter->drawPolygon(polygon);
}

// ---- CGrooveSeries ------------------------------------------------------------------------------

CGrooveSeries::CGrooveSeries()
    : m_left(QStringLiteral(":/images/public/Timeslider/slider-left-bar.png")),
      m_middle(QStringLiteral(":/images/public/Timeslider/slider-bar.png")),
      m_right(QStringLiteral(":/images/public/Timeslider/slider-right-bar.png"))
{
}

void CGrooveSeries::Draw(QPainter* painter)
{
    if (PointCount() < 1)
        return;
    // The groove spans the visible range at the raw y of the first point; the middle image is
    // stretched between the two end caps.
    const int x0 = XValueToPixel(m_xAxis->min);
    const int y = int(m_y.at(0));
    painter->drawPixmap(x0, y, m_left);
    const int mx = x0 + m_left.width();
    const int mw = XValueToPixel(m_xAxis->max) - mx - m_right.width();
    if (mw > 0)
        painter->drawPixmap(QRect(mx, y, mw, m_barHeight), m_middle);
    // When the caps leave no room, mw is clamped to 0 and the right cap sits directly after the
    // left one.
    painter->drawPixmap(mx + std::max(0, mw), y, m_right);
}

// ---- CTagSeries ---------------------------------------------------------------------------------

CTagSeries::CTagSeries(const QPixmap& tagImage) : m_tagImage(tagImage) {}

void CTagSeries::Clear()
{
    m_tags.clear();
    m_hitMap.clear();
    CChartSeries::Clear();
}

void CTagSeries::Draw(QPainter* painter)
{
    // The hit map is rebuilt on every draw, so HitTest reflects the last paint only.
    m_hitMap.clear();
    const double min = m_xAxis->min;
    const double max = m_xAxis->max;
    int lastImageRight = -1;
    for (const TagItem& tag : std::as_const(m_tags)) {
        const double b = tag.begin.x();
        const double e = tag.end.x();
        if (!Timeline::BarShows(b, e, min, max))
            continue;
        // The bar is clipped to the visible range and drawn at least 1 pixel wide.
        const int x1 = XValueToPixel(std::max(min, b));
        const int x2 = XValueToPixel(std::min(max, e));
        painter->fillRect(x1, tag.begin.y(), std::max(1, x2 - x1), tag.end.y() - tag.begin.y(), m_barBrush);
        // A pin image is drawn only past the previous pin's x + 16, so pins never stack. Example:
        // pins at 100 and 110 draw only the first; one at 120 is drawn. Hidden pins get no hit
        // entry.
        if (x1 > lastImageRight) {
            painter->drawPixmap(x1, tag.begin.y() - 20, m_tagImage);
            lastImageRight = x1 + 16;
            // The key is the begin value clipped to the visible minimum and truncated; for a tag
            // that starts inside the range, this equals the begin x that RemoveTag and TagName
            // match. A second pin with the same key replaces the first one's rectangle.
            m_hitMap.insert(int(std::trunc(std::max(min, b))), QRect(x1, tag.begin.y() - 20, 18, 18));
        }
    }
}

void CTagSeries::RemoveTag(int x)
{
    for (int i = 0; i < m_tags.size(); ++i) {
        // Only the first tag with this begin value is removed.
        if (m_tags.at(i).begin.x() == x) {
            m_tags.remove(i);
            return;
        }
    }
}

QString CTagSeries::TagName(int x) const
{
    for (const TagItem& tag : m_tags)
        if (tag.begin.x() == x)
            return tag.name;
    return QString();
}

bool CTagSeries::HitTest(const QPoint& p, int* key) const
{
    for (auto it = m_hitMap.cbegin(); it != m_hitMap.cend(); ++it) {
        // QMap iterates in ascending key order, so overlapping rectangles resolve to the smallest
        // key.
        if (it.value().contains(p)) {
            if (key)
                *key = it.key();
            return true;
        }
    }
    return false;
}

// ---- Slider texts --------------------------------------------------------------------------------

QString Timeline::TimeText(qint64 secs)
{
    return WallDateTime(secs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString Timeline::CentreTimeText(const DayWindow& day, const TimeSpan& span)
{
    // The span's centre is added to the day's origin seconds, and the result is truncated toward
    // zero before formatting.
    return TimeText(qint64(std::trunc(double(day.OriginSecs()) + span.Centre())));
}

void Timeline::ShowMouseText(CMouseTextSeries* text, const QRect& panel, const QPoint& mouse, const DayWindow& day,
                             const TimeSpan& span)
{
    if (!text)
        return;
    // A value exists only when the panel has a width and contains the mouse, and ValueAt also
    // yields one; otherwise the hover text is cleared.
    const std::optional<double> v = panel.width() > 0 && panel.contains(mouse)
                                        ? span.ValueAt(mouse.x(), panel.left(), panel.width())
                                        : std::nullopt;
    if (v)
        text->SetText(*v, ClockText(qint64(std::trunc(*v)), day.Begin()));
    else
        text->Clear();
}
