#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class CDemoDoc;
class QTimer;

// A view of an image document: the picture at the document's zoom (or stretched to the
// window), the mouse tools, and the animated outline of the selection. The view owns its
// document. Pictures are laid out left to right whatever the window's direction: a scan is
// not mirrored for Arabic. A picture smaller than the window stands in its middle.
class CDemoView final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDemoView)

public:
    // Around the picture: a dark surround, the page's edge and its shadow.
    static constexpr QColor SurroundColour{72, 74, 78};
    static constexpr QColor EdgeColour{24, 24, 24};
    static constexpr int ShadowOffset = 3;

    explicit CDemoView(CDemoDoc *doc, QWidget *parent = nullptr);

    CDemoDoc *document() const { return m_doc; }
    const QImage &picture() const { return m_picture; }

    // Zoom steps; each updates pane 2 through zoomShown().
    void zoomIn();
    void zoomOut();
    void zoomNormal();

    // Widget position <-> picture pixel (y counted from the top).
    QPoint toImage(const QPoint &viewportPos) const;
    QPoint toViewport(const QPoint &imagePos) const;
    // The rectangle the picture is drawn in, in viewport coordinates.
    QRect drawnRect() const;

    // The selection's phase of the outline animation, 0 … 7.
    int selectionPhase() const { return m_phase; }
    // A selection with an area: a rectangle (five points, the last closing it) or a polygon.
    bool hasSelection() const;

Q_SIGNALS:
    void pixelMessage(const QString &text);         // the frame's message line
    void zoomShown(const QString &percent);          // pane 2
    void textRequested(const QPoint &imagePos);      // the text tool was clicked there
    void transparencyPicked(const QPoint &imagePos); // the click after "Set Transparency"
    void escapePressed();
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void refreshPicture();
    void updateScrollBars();
    void setZoom(double factor);
    void updateCursor();
    QSize scaledSize() const;

    CDemoDoc *m_doc;
    QImage m_picture;
    QTimer *m_animation;
    int m_phase = 0;

    enum class Drag { None, Scroll, Lasso, Rectangle, Tracker, MoveSelection, RotateSelection };
    Drag m_drag = Drag::None;
    QPoint m_dragOrigin;      // viewport position where the drag began
    QPoint m_scrollOrigin;    // scroll bar values then
    QPoint m_imageOrigin;     // picture pixel where the drag began
    QList<QPoint> m_selectionOrigin; // the selection then (moving, rotating)
    QRect m_tracker;          // rubber band in picture pixels
};
