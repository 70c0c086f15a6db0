/*
 * Provides the drawing surface shared by both time sliders. PostUpdate marks the surface stale and
 * posts an event. customEvent renders it only if it is still stale, and Redraw paints the
 * background and the panel's series into a back buffer sized for the device pixel ratio before
 * scheduling a repaint.
 */
#include "timeline/TimeChartView.h"

#include "widgets/CPushButton.h"

#include <QPainter>

CTimeChartView::CTimeChartView(QWidget* parent) : QFrame(parent)
{
    setMouseTracking(true);
    // Measured once in the font the view has at construction, using a full date-time text, so it
    // gives the room a time text needs.
    m_timeTextRect = fontMetrics().boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("2010-07-29 00:00:00"));
}

CTimeChartView::~CTimeChartView() = default;

void CTimeChartView::SetButtons(CDelayButton* moveLeft, CDelayButton* moveRight, CPushButton* zoomIn,
                                CPushButton* zoomOut)
{
    m_moveLeft = moveLeft;
    m_moveRight = moveRight;
    m_zoomIn = zoomIn;
    m_zoomOut = zoomOut;
    connect(m_zoomIn, &QPushButton::pressed, this, &CTimeChartView::SignalZoomIn);
    connect(m_zoomOut, &QPushButton::pressed, this, &CTimeChartView::SignalZoomOut);
    connect(m_moveRight, &QPushButton::pressed, this, &CTimeChartView::SignalMoveRight);
    connect(m_moveLeft, &QPushButton::pressed, this, &CTimeChartView::SignalMoveLeft);
    connect(m_moveLeft, &CDelayButton::SignalDelayRelease, this, &CTimeChartView::SignalDelayRelease);
    connect(m_moveRight, &CDelayButton::SignalDelayRelease, this, &CTimeChartView::SignalDelayRelease);
}

QAbstractButton* CTimeChartView::MoveLeftButton() const
{
    return m_moveLeft;
}
QAbstractButton* CTimeChartView::MoveRightButton() const
{
    return m_moveRight;
}
QAbstractButton* CTimeChartView::ZoomInButton() const
{
    return m_zoomIn;
}
QAbstractButton* CTimeChartView::ZoomOutButton() const
{
    return m_zoomOut;
}

void CTimeChartView::SetTimeText(const QString& text)
{
    m_timeText = text;
    update();
}

void CTimeChartView::Redraw()
{
    // Nothing is rendered at an empty size; m_stale stays set, so a later event still renders.
    if (size().isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    // The buffer is allocated in device pixels and tagged with the ratio: a 400×60 view at ratio 2
    // gets an 800×120 pixmap that is drawn at 400×60.
    m_backBuffer = QPixmap(size() * dpr);
    m_backBuffer.setDevicePixelRatio(dpr);
    // The panel rectangle is updated before drawing, so the series lay out over the current chart
    // area.
    SetPanelRect(ChartRect());
    {
        QPainter painter(&m_backBuffer);
        painter.setFont(font());
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setPen(Qt::NoPen);
        PaintBackground(painter);
        CAxisPanel::Draw(&painter);
    }
    ++m_redraws;
    m_stale = false;
    update();
}

void CTimeChartView::customEvent(QEvent*)
{
    // A burst of posted updates finds m_stale already cleared after the first render, so the later
    // ones do nothing.
    m_updates.Arrived();
    if (m_stale)
        Redraw();
}
