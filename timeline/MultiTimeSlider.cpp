/*
 * Draws the playback time line with one bar row per channel. The constructor builds the view and a
 * fixed stack of series: 16 row bar series, a background with separators and labels, the axis, the
 * mouse text and the menu icons. Segments arrive per row, are kept whole in m_segments, and are
 * projected onto the shown day as rectangles in that row's series; ProjectOntoDay rebuilds every
 * row from that store. Each row's filter pop-up is made on first need and kept in m_popups, and
 * OnTriggered finds the row by looking the sender up there. A left press on a menu icon opens that
 * row's pop-up, and a release in the chart area goes through ClickTarget and is reported as
 * MouseClick.
 */
#include "timeline/MultiTimeSlider.h"

#include "app/WallClock.h"
#include "app/gui/CommonUtilGui.h"
#include "timeline/ChartKit.h"
#include "timeline/MultiChartView.h"
#include "timeline/RecordTypes.h"
#include "timeline/TimeSliderFilterPopup.h"

#include <QMouseEvent>
#include <QPixmap>

namespace Timeline {

// Scans the rows in order, maps each bar top through the laid-out axis to a pixel, and returns the
// first row whose band holds y. For example, with an axis that maps values one to one, row 0
// covers y 34 to 45, y 46 falls in the gap and gives -1, and row 1 starts at 58.
int RowAtPixel(int y, const CChartAxis& yAxis, int rowCount, int chartHeight)
{
    // Rejects pixels in the header band (y below 28) and at or past chartHeight before any row is
    // tried, so a bar scrolled under the header can never be hit.
    if (y < kHeader_px || y >= chartHeight)
        return -1;
    for (int r = 0; r < rowCount; ++r) {
        const int top = yAxis.ValueToPixel(RowBarTop(r));
        // The band is half-open, and its height is kBarHeight pixels whatever the axis scale,
        // because only the top goes through ValueToPixel.
        if (top <= y && y < top + kBarHeight)
            return r;
    }
    return -1;
}

}  // namespace Timeline

namespace {
const char* const kMenuIcon = ":/images/public/Timeslider/Menu.png";
}  // namespace

// The view is attached and its vertical axis set before CreateSeries, so the row series exist
// before the first date and zoom are applied.
CMultiTimeSlider::CMultiTimeSlider(QWidget* parent) : CTimeSliderBase(parent, Timeline::kZoomMultiWidest)
{
    m_view = new CMultiChartView(this);
    AttachView(m_view);
    m_view->VerticalAxis().SetReversed(false);
    m_view->VerticalAxis().SetRange(0, CMultiChartView::kVerticalSpan);
    CreateSeries();
    SetDate(WallNow().date());
    SetZoomLevel(m_zoomLevel);
}

CMultiTimeSlider::~CMultiTimeSlider() = default;

// Adds series in a fixed order: the 16 row series first, then the background, axis, mouse text and
// images. Other methods find the background and images by type, and the rows through m_rowSeries.
void CMultiTimeSlider::CreateSeries()
{
    for (int r = 0; r < Timeline::kRowCount; ++r) {
        auto* series = new CTimeRectSeries;
        // Row rectangles are given in vertical-axis values (RowBarTop/RowBarBottom), so their y
        // goes through the axis mapping.
        series->SetMapY(true);
        m_view->AddSeries(series);
        m_rowSeries.append(series);
    }
    auto* background = new CBackGroundSeries;
    // Adds kRowCount + 1 separators at 28 + 24k, one above each row and one below the last: 28,
    // 52, …, 412, just under row 15's bar bottom at 406.
    for (int k = 0; k <= Timeline::kRowCount; ++k)
        background->AddPoint(0, 28 + 24 * k);
    m_view->AddSeries(background);

    auto* axis = new CAxisSeries;
    axis->SetLabelColour(QColor(114, 114, 114));
    axis->SetTickBaseY(44);
    axis->SetLabelY(10);
    m_view->AddSeries(axis);

    auto* mouseText = new CMouseTextSeries;
    mouseText->SetTextColour(Qt::red);
    m_view->AddSeries(mouseText);

    auto* images = new CImageSeries;
    const QPixmap menu{QLatin1String(kMenuIcon)};
    // Adds one icon per row at y = 24r + 35, so an icon's hit-test index equals its row number,
    // which mousePressEvent relies on.
    for (int r = 0; r < Timeline::kRowCount; ++r)
        images->AddImage(80, 24 * r + 35, menu);
    m_view->AddSeries(images);
}

CTimeRectSeries* CMultiTimeSlider::RowSeries(int row) const
{
    // QList::value gives null for a row outside the list, so callers check for null instead of
    // indexing out of range.
    return m_rowSeries.value(row);
}

// ---- Rows, names, filter entries --------------------------------------------------------------

void CMultiTimeSlider::SetChannelCount(int n)
{
    // Only the view's row count and the pop-up slots follow n; m_rowSeries always holds kRowCount
    // series, so checks against m_popups and against m_rowSeries can accept different rows.
    m_view->SetRowCount(n);
    // Each row's pop-up (a window of its own) is made when the row first gets a filter entry.
    for (int i = 0; i < n; ++i)
        m_popups.append(nullptr);
}

CTimeSliderFilterPopup* CMultiTimeSlider::FilterPopup(int row)
{
    if (row < 0 || row >= m_popups.size())
        return nullptr;
    if (!m_popups.at(row)) {
        // The slider is the pop-up's Qt parent, so the pop-up is deleted with the slider.
        auto* popup = new CTimeSliderFilterPopup(this);
        // OnTriggered has no row argument and finds the row by looking this pop-up up in m_popups.
        connect(popup, &CTimeSliderFilterPopup::SignalFilter, this, &CMultiTimeSlider::OnTriggered);
        m_popups[row] = popup;
    }
    return m_popups.at(row);
}

void CMultiTimeSlider::SetChannelNames(const QStringList& names)
{
    // The background series is found by type and cast to the class CreateSeries added under that
    // type.
    if (auto* bg = static_cast<CBackGroundSeries*>(m_view->FindSeriesByType(CChartSeries::kBackGround)))
        bg->SetLabels(names);
    PostUpdate();
}

void CMultiTimeSlider::AddFilterItem(int row, const QIcon& icon, const QString& text, int id)
{
    // Makes the row's pop-up if needed; a row without a slot is ignored because FilterPopup
    // returns null.
    if (CTimeSliderFilterPopup* popup = FilterPopup(row))
        popup->AddFilterItem(icon, text, id);
}

void CMultiTimeSlider::ClearFilterItems(int row)
{
    // A pop-up not made yet has no entries.
    if (CTimeSliderFilterPopup* popup = m_popups.value(row))
        popup->ClearFilterItems();
}

void CMultiTimeSlider::ClearAllFilterItems()
{
    // Goes over all kRowCount rows. ClearFilterItems reads m_popups through value(), so rows
    // without a slot or pop-up are skipped.
    for (int r = 0; r < m_rowSeries.size(); ++r)
        ClearFilterItems(r);
}

void CMultiTimeSlider::OnTriggered(QList<int> ids)
{
    auto* popup = qobject_cast<CTimeSliderFilterPopup*>(sender());
    const int row = m_popups.indexOf(popup);
    // The null check matters: m_popups holds null slots, and indexOf(nullptr) would return one of
    // them as a valid row.
    if (!popup || row < 0 || row >= m_rowSeries.size())
        return;
    // The filter lives on the row series; ProjectRow saves and restores it, so it survives changes
    // of day.
    m_rowSeries.at(row)->SetFilter(ids);
    PostUpdate();
}

// ---- Day, time, zoom, move -----------------------------------------------------------------------

void CMultiTimeSlider::SetDate(const QDate& date)
{
    // A repaint is requested only when ApplyDate returns true.
    if (ApplyDate(date))
        PostUpdate();
}

void CMultiTimeSlider::SetCurrentTime(const QDateTime& t)
{
    // Ignored while m_moveFlag is set; mouseReleaseEvent clears it. A valid time is turned into
    // wall-clock seconds and handed to the base overload.
    if (m_moveFlag || !t.isValid())
        return;
    SetCurrentTime(time_t(WallSeconds(t)));
}

// ---- Segments ------------------------------------------------------------------------------------

void CMultiTimeSlider::ProjectSegments(const QList<CTimeSegment>& segments, int row)
{
    CTimeRectSeries* series = m_rowSeries.value(row);
    if (!series)
        return;
    for (const CTimeSegment& s : segments) {
        // Project gives the x range a segment covers on m_day, or nothing for a segment off that
        // day, which is then skipped.
        const std::optional<Timeline::Projection> p = Timeline::Project(m_day, s.Begin(), s.End());
        if (!p)
            continue;
        const QVariant brushValue = s.GetData(RecordTypes::kRoleBrush);
        // A segment without a brush under kRoleBrush is drawn solid in the default bar colour.
        const QBrush brush = brushValue.isValid() ? brushValue.value<QBrush>()
                                                  : QBrush(RecordTypes::DefaultBarColour(), Qt::SolidPattern);
        const int type = s.GetData(RecordTypes::kRoleRecordType).toInt();
        // Appends to whatever the series already holds. Horizontally the rectangle spans x1 to x2;
        // vertically it spans the row's bar band, e.g. row 2 from 82 to 94.
        series->AddRect(QPoint(int(p->x1), Timeline::RowBarTop(row)), QPoint(int(p->x2), Timeline::RowBarBottom(row)),
                        brush, type);
    }
}

void CMultiTimeSlider::ProjectOntoDay()
{
    for (int r = 0; r < m_rowSeries.size(); ++r)
        ProjectRow(r);
}

void CMultiTimeSlider::ProjectRow(int row)
{
    CTimeRectSeries* series = m_rowSeries.value(row);
    if (!series)
        return;
    const QList<int> filter = series->Filter();
    // The filter is read before Clear and put back after it, so clearing the bars does not drop
    // the row's filter.
    series->Clear();
    series->SetFilter(filter);
    ProjectSegments(m_segments.value(row), row);
}

void CMultiTimeSlider::SetRecordSegments(const TimeSegmentRows& rows)
{
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const int row = it.key();
        // The loop stops at the first key outside the rows. Keys after it in iteration order are
        // not added either.
        if (row < 0 || row >= m_rowSeries.size())
            break;
        // Kept whole for later days, and also projected now, so the shown day gets the new bars
        // without a full rebuild.
        m_segments[row].append(it.value());
        ProjectSegments(it.value(), row);
    }
    PostUpdate();
}

void CMultiTimeSlider::AddRowSegments(const QList<CTimeSegment>& segments, int row)
{
    if (row < 0 || row >= m_rowSeries.size())
        return;
    m_segments[row].append(segments);
    ProjectSegments(segments, row);
    PostUpdate();
}

void CMultiTimeSlider::AddSegment(const QDateTime& begin, const QDateTime& end, const QBrush& brush, int type)
{
    CTimeSegment segment(begin, end);
    segment.SetData(brush, RecordTypes::kRoleBrush);
    segment.SetData(type, RecordTypes::kRoleRecordType);
    // Always goes to row 1.
    AddRowSegments({segment}, 1);
}

void CMultiTimeSlider::RemoveSegmentType(int type, int row)
{
    CTimeRectSeries* series = m_rowSeries.value(row);
    if (!series)
        return;
    // Removes the drawn bars of that type and the kept segments of that type, so a later change of
    // day does not bring them back.
    series->RemoveType(type);
    auto it = m_segments.find(row);
    if (it != m_segments.end())
        it->removeIf([type](const CTimeSegment& s) { return s.GetData(RecordTypes::kRoleRecordType).toInt() == type; });
    PostUpdate();
}

void CMultiTimeSlider::ClearAllSegments()
{
    // Requests no repaint; a caller that needs one posts it, as Reset does.
    m_segments.clear();
    for (CTimeRectSeries* s : std::as_const(m_rowSeries))
        s->Clear();
}

void CMultiTimeSlider::ClearSegments(int row)
{
    if (row < 0 || row >= m_rowSeries.size())
        return;
    m_segments.remove(row);
    m_rowSeries.at(row)->Clear();
    PostUpdate();
}

void CMultiTimeSlider::Reset()
{
    ClearAllSegments();
    SetDate(WallNow().date());
    // Zoom and day go back to their start values. Filters and pop-ups are left as they are.
    m_zoomLevel = Timeline::kZoomMultiWidest;
    SetZoomLevel(m_zoomLevel);
    PostUpdate();
}

// ---- Mouse -----------------------------------------------------------------------------------------

bool CMultiTimeSlider::ClickTarget(const QPoint& pos, int* row, time_t* t) const
{
    const QRect panel = PanelRect();
    if (panel.width() <= 0 || !panel.contains(pos))
        return false;
    // Row geometry from the current scroll position and size, not from the last paint.
    CChartAxis yAxis = m_view->VerticalAxis();
    // A copy of the axis is laid out over the current panel, so the click uses the present
    // geometry while the view's own axis is not changed.
    yAxis.LayoutOver(panel.top(), panel.height());
    // QRect::bottom is top + height − 1, so bottom() + 1 is the chart's pixel height: a panel at
    // top 0 with height 200 gives 200.
    const int r = Timeline::RowAtPixel(pos.y(), yAxis, int(m_rowSeries.size()), panel.bottom() + 1);
    // A row with no bar visible in the current span reports nothing.
    if (r < 0 || !m_rowSeries.at(r)->HasVisibleBar(m_span.Min(), m_span.Max()))
        return false;
    // A click on a painted bar plays its recording, also where the bar is painted wider than
    // the recording lasts.
    const std::optional<qint64> secs =
        Timeline::ClickSecond(m_span, pos.x(), panel.left(), panel.width(), m_rowSeries.at(r)->ShownSpans());
    if (!secs)
        return false;
    *row = r;
    *t = time_t(m_day.OriginSecs() + *secs);
    return true;
}

void CMultiTimeSlider::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is handled; other presses never reach the base class, so they start no
    // drag.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    int index = -1;
    auto* images = static_cast<CImageSeries*>(m_view->FindSeriesByType(CChartSeries::kImage));
    // Menu icons scrolled under the header band are not there for the operator.
    if (images && pos.y() >= Timeline::kHeader_px && images->HitTest(pos, &index)) {
        CTimeSliderFilterPopup* popup = m_popups.value(index);
        if (popup && !popup->IsEmpty()) {
            // The size is recomputed for the current entries before the screen-clamped rectangle
            // at the cursor is built.
            popup->adjustSize();
            const QRect wanted(event->globalPosition().toPoint(), popup->size());
            popup->move(CCommonUtil::AdjustRectToScreen(wanted, this).topLeft());
            popup->show();
        }
        // Returns even when there is no pop-up or it is empty, so a click on an icon never starts
        // a drag.
        return;
    }
    CTimeSliderBase::mousePressEvent(event);  // elsewhere in the chart area a drag begins
}

void CMultiTimeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // The move flag and the drag end for every button and position before any checks, so a drag
    // released outside the panel still ends.
    m_moveFlag = false;
    EndDrag();
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !PanelRect().contains(pos))
        return;
    ClearMouseText();
    int row = -1;
    time_t t = 0;
    // MouseClick is emitted only when ClickTarget finds a row with a bar under the pointer.
    if (ClickTarget(pos, &row, &t))
        emit MouseClick(row, t);
    PostUpdate();
}

// The slider learns of the mouse entering and leaving through its own events.
void CMultiTimeSlider::enterEvent(QEnterEvent* event)
{
    // The base handler runs first, then the slider's own entry handling.
    CTimeSliderBase::enterEvent(event);
    MouseEntered();
}

void CMultiTimeSlider::leaveEvent(QEvent* event)
{
    CTimeSliderBase::leaveEvent(event);
    MouseLeft();
}
