/*
 * Shows the document's picture in a scrollable viewport and turns mouse gestures into scrolling,
 * zooming, selections and signals. Tool, zoom, stretch and selection live in the document; the
 * view keeps its own picture, the scroll bars and the state of the current drag. drawnRect()
 * decides where the picture lies, and toImage() and toViewport() convert through it, so painting
 * and mouse handling agree. A press records where the drag began and sets m_drag, moves act on it,
 * and the release finishes the selection and resets it.
 */
#include "CDemoView.h"

#include "CDemoDoc.h"
#include "ImageStatus.h"
#include "ZoomSteps.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

CDemoView::CDemoView(CDemoDoc *doc, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_doc(doc)
    , m_animation(new QTimer(this))
{
    // As a QObject child the document is deleted with the view; doc must not be null.
    m_doc->setParent(this);
    setObjectName(QStringLiteral("imageView"));
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(QStringLiteral("عرض الصورة"));
    // Moves arrive even with no button down, which the pixel readout in mouseMoveEvent() depends
    // on.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false); // paintEvent() fills the surround
    setFocusPolicy(Qt::StrongFocus);
    connect(m_doc, &CDemoDoc::imageChanged, this, &CDemoView::refreshPicture);
    connect(m_animation, &QTimer::timeout, this, [this] {
        // The outline's dash pattern is 4 on and 4 off, so it repeats after 8 steps and the wrap
        // to 0 causes no jump.
        m_phase = (m_phase + 1) % 8;
        if (hasSelection())
            viewport()->update();
    });
    m_animation->start(150);
    refreshPicture();
}

void CDemoView::refreshPicture()
{
    m_picture = m_doc->picture();
    updateScrollBars();
    updateCursor();
    viewport()->update();
}

QSize CDemoView::scaledSize() const
{
    if (m_picture.isNull())
        return {};
    return QSize(int(std::lround(m_picture.width() * m_doc->zoom)), int(std::lround(m_picture.height() * m_doc->zoom)));
}

QRect CDemoView::drawnRect() const
{
    if (m_picture.isNull())
        return {};
    if (m_doc->stretch)
        return viewport()->rect();
    // A picture smaller than the window stands in its middle (a page is not pushed into a
    // corner of a right-to-left window); a larger one scrolls.
    const QSize size = scaledSize();
    const QSize area = viewport()->size();
    // A 400 wide picture in a 1000 wide viewport starts at (1000 - 400) / 2 = 300; a 1500 wide one
    // scrolled by 200 starts at -200.
    const int x = size.width() < area.width() ? (area.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int y = size.height() < area.height() ? (area.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), size);
}

QPoint CDemoView::toImage(const QPoint &viewportPos) const
{
    const QRect drawn = drawnRect();
    if (drawn.isEmpty())
        return {-1, -1};
    const double sx = double(m_picture.width()) / drawn.width();
    const double sy = double(m_picture.height()) / drawn.height();
    // floor() keeps points left of or above the picture negative: at zoom 2, one pixel before the
    // edge gives -0.5 and so -1, where a plain cast would give 0. The result is not limited to the
    // picture, so a caller that needs a real pixel has to check it.
    return QPoint(int(std::floor((viewportPos.x() - drawn.x()) * sx)), int(std::floor((viewportPos.y() - drawn.y()) * sy)));
}

QPoint CDemoView::toViewport(const QPoint &imagePos) const
{
    const QRect drawn = drawnRect();
    if (drawn.isEmpty() || m_picture.isNull())
        return {};
    return QPoint(drawn.x() + int(std::lround(imagePos.x() * double(drawn.width()) / m_picture.width())),
                  drawn.y() + int(std::lround(imagePos.y() * double(drawn.height()) / m_picture.height())));
}

bool CDemoView::hasSelection() const
{
    if (m_doc->selection.size() < 3)
        return false;
    // boundingRect() counts the end points inclusively, so a width of 1 means that all points
    // share one column. Such lines and single points have no area.
    return QPolygon(m_doc->selection).boundingRect().width() > 1 && QPolygon(m_doc->selection).boundingRect().height() > 1;
}

void CDemoView::updateScrollBars()
{
    // An empty QSize is -1 by -1, so stretching brings both ranges down to 0 and with them the
    // scroll offset.
    const QSize size = m_doc->stretch ? QSize() : scaledSize();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void CDemoView::setZoom(double factor)
{
    // Read before the zoom changes, because toImage() works with the current one.
    const QPoint centre = toImage(viewport()->rect().center());
    m_doc->zoom = factor;
    // The new ranges must be in place first, as setValue() clips to them.
    updateScrollBars();
    // Keep the middle of the window on the same part of the picture.
    horizontalScrollBar()->setValue(int(centre.x() * factor) - viewport()->width() / 2);
    verticalScrollBar()->setValue(int(centre.y() * factor) - viewport()->height() / 2);
    viewport()->update();
}

void CDemoView::zoomIn()
{
    if (m_doc->zoom >= ZoomSteps::Largest)
        return;
    setZoom(ZoomSteps::in(m_doc->zoom));
    emit zoomShown(ImageStatus::zoomIn(m_doc->zoom));
}

void CDemoView::zoomOut()
{
    if (m_doc->zoom <= ZoomSteps::Smallest)
        return;
    setZoom(ZoomSteps::out(m_doc->zoom));
    emit zoomShown(ImageStatus::zoomOut(m_doc->zoom));
}

void CDemoView::zoomNormal()
{
    setZoom(1.0);
    emit zoomShown(ImageStatus::zoomIn(1.0));
}

void CDemoView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // A dark surround and the page's edge with its shadow, as picture viewers show a page:
    // a white scan on a light window would have no edge at all.
    painter.fillRect(viewport()->rect(), SurroundColour);
    if (m_picture.isNull())
        return;
    const QRect drawn = drawnRect();
    if (!m_doc->stretch) {
        painter.fillRect(drawn.translated(ShadowOffset, ShadowOffset), QColor(0, 0, 0, 110));
        painter.setPen(EdgeColour);
        // drawRect() with a one-pixel pen reaches one past the width, so the lines fall just
        // outside the picture: for columns 300 to 699 they stand at 299 and 700.
        painter.drawRect(drawn.adjusted(-1, -1, 0, 0));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_doc->smooth);
    painter.drawImage(drawn, m_picture);
    if (hasSelection()) {
        QPolygon outline;
        for (const QPoint &p : std::as_const(m_doc->selection))
            outline << toViewport(p);
        // A solid white line under black dashes keeps the outline visible on light and dark
        // pictures alike.
        QPen white(Qt::white, 1, Qt::SolidLine);
        painter.setPen(white);
        painter.drawPolygon(outline);
        QPen dashes(Qt::black, 1, Qt::CustomDashLine);
        dashes.setDashPattern({4, 4});
        dashes.setDashOffset(m_phase);
        painter.setPen(dashes);
        painter.drawPolygon(outline);
    }
    if (m_drag == Drag::Tracker && !m_tracker.isNull()) {
        painter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        painter.drawRect(QRect(toViewport(m_tracker.topLeft()), toViewport(m_tracker.bottomRight())));
    }
}

void CDemoView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void CDemoView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CDemoView::updateCursor()
{
    switch (m_doc->tool) {
    case ImageTool::Move: viewport()->setCursor(Qt::OpenHandCursor); break;
    case ImageTool::Zoom: viewport()->setCursor(Qt::PointingHandCursor); break;
    case ImageTool::Text: viewport()->setCursor(Qt::IBeamCursor); break;
    default: viewport()->setCursor(Qt::CrossCursor); break;
    }
    if (m_doc->pickTransparent)
        viewport()->setCursor(Qt::WhatsThisCursor);
}

namespace {
// Returns the outline along pixel edges, with the start repeated at the end. Pixels (10,20) to
// (12,21) give (10,20), (13,20), (13,22), (10,22), (10,20). ImageCommands::crop() recognises a
// rectangle by this count and order of points.
QList<QPoint> rectangleSelection(const QPoint &a, const QPoint &b)
{
    const QRect r = QRect(a, b).normalized();
    return {r.topLeft(), QPoint(r.right() + 1, r.top()), QPoint(r.right() + 1, r.bottom() + 1),
            QPoint(r.left(), r.bottom() + 1), r.topLeft()};
}
} // namespace

void CDemoView::mousePressEvent(QMouseEvent *event)
{
    updateCursor();
    if (m_picture.isNull())
        return;
    const QPoint pos = event->position().toPoint();
    const QPoint pixel = toImage(pos);
    // Scrolling measures in viewport pixels, since the picture moves under the mouse; the
    // selection drags measure in picture pixels.
    m_dragOrigin = pos;
    m_imageOrigin = pixel;
    m_scrollOrigin = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    if (left && m_doc->pickTransparent) {
        // One left click ends the picking, even outside the picture, where nothing is emitted.
        m_doc->pickTransparent = false;
        updateCursor();
        if (QRect(QPoint(), m_picture.size()).contains(pixel))
            emit transparencyPicked(pixel);
        return;
    }
    switch (m_doc->tool) {
    case ImageTool::Move:
        if (left) {
            m_drag = Drag::Scroll;
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        break;
    case ImageTool::Zoom:
        if (left)
            zoomIn();
        else if (right)
            zoomOut();
        break;
    case ImageTool::Text:
        if (left) {
            emit textRequested(pixel);
            m_doc->tool = ImageTool::Move;
            updateCursor();
        }
        break;
    case ImageTool::Tracker:
        if (left) {
            m_drag = Drag::Tracker;
            m_tracker = QRect(pixel, pixel);
        }
        break;
    case ImageTool::Select:
        if (left) {
            m_drag = event->modifiers() & Qt::ShiftModifier ? Drag::Rectangle : Drag::Lasso;
            // Drops the old selection and starts with one point, which the lasso's constLast()
            // relies on.
            m_doc->selection = {pixel};
        } else if (right && hasSelection()) {
            m_drag = event->modifiers() & Qt::ControlModifier ? Drag::MoveSelection : Drag::RotateSelection;
            // Moving and rotating start from this copy at every mouse move, so rounding does not
            // build up.
            m_selectionOrigin = m_doc->selection;
        }
        break;
    }
    viewport()->update();
}

void CDemoView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint pixel = toImage(pos);
    if (m_doc->hasImage())
        emit pixelMessage(m_doc->pixelText(pixel.x(), pixel.y()));
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Scroll:
        horizontalScrollBar()->setValue(m_scrollOrigin.x() - (pos.x() - m_dragOrigin.x()));
        verticalScrollBar()->setValue(m_scrollOrigin.y() - (pos.y() - m_dragOrigin.y()));
        break;
    case Drag::Lasso:
        // Mouse moves within one pixel, frequent at high zoom, add no points.
        if (m_doc->selection.constLast() != pixel)
            m_doc->selection.append(pixel);
        break;
    case Drag::Rectangle:
        m_doc->selection = rectangleSelection(m_imageOrigin, pixel);
        break;
    case Drag::Tracker:
        m_tracker = QRect(m_imageOrigin, pixel).normalized();
        break;
    case Drag::MoveSelection: {
        const QPoint delta = pixel - m_imageOrigin;
        m_doc->selection = m_selectionOrigin;
        for (QPoint &p : m_doc->selection)
            p += delta;
        break;
    }
    case Drag::RotateSelection: {
        // Turns the selection about its centre by the angle the mouse swept round it.
        const QPointF centre = QPolygonF(QPolygon(m_selectionOrigin)).boundingRect().center();
        // With the centre at (50,50), a drag from (60,50) to (50,60) sweeps from 0 to 90 degrees,
        // so c = 0 and s = 1, and a point at (60,50) turns to (50,60).
        const double a0 = std::atan2(m_imageOrigin.y() - centre.y(), m_imageOrigin.x() - centre.x());
        const double a1 = std::atan2(pixel.y() - centre.y(), pixel.x() - centre.x());
        const double c = std::cos(a1 - a0), s = std::sin(a1 - a0);
        m_doc->selection.clear();
        for (const QPoint &p : std::as_const(m_selectionOrigin)) {
            const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
            m_doc->selection.append(QPointF(centre.x() + dx * c - dy * s, centre.y() + dx * s + dy * c).toPoint());
        }
        break;
    }
    }
    viewport()->update();
}

void CDemoView::mouseReleaseEvent(QMouseEvent *)
{
    if (m_drag == Drag::Tracker) {
        // A press without a move leaves a band of one pixel, which becomes a selection of that
        // pixel.
        m_doc->selection = m_tracker.width() > 0 && m_tracker.height() > 0
                               ? rectangleSelection(m_tracker.topLeft(), m_tracker.bottomRight())
                               : QList<QPoint>();
        m_tracker = QRect();
    } else if (m_drag == Drag::Lasso && m_doc->selection.size() > 2) {
        m_doc->selection.append(m_doc->selection.constFirst());
    }
    // A plain click or a flat stroke therefore removes the selection.
    if (!hasSelection() && (m_drag == Drag::Lasso || m_drag == Drag::Rectangle))
        m_doc->selection.clear();
    m_drag = Drag::None;
    // Turns the closed hand of a scroll back into the open one.
    updateCursor();
    viewport()->update();
}

void CDemoView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CDemoView::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button belongs to the tools while one of them uses it.
    if (m_doc->tool == ImageTool::Zoom || (m_doc->tool == ImageTool::Select && hasSelection()))
        return;
    emit contextMenuRequested(event->globalPos());
}
