#include "ViewerIcons.h"

#include "ImageCommands.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QtMath>

#include <cmath>

using namespace ImageCommandId;

namespace {

// Toolbar icons drawn from a short text of the interface's own font, so that every button can
// be told apart.
QIcon glyphIcon(const QString &glyph)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(glyph.size() > 2 ? 10 : 16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 60, 110));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// An arrow head at tip, pointing along the angle (degrees, counter-clockwise from +x).
void arrowHead(QPainter &painter, QPointF tip, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF back(-std::cos(a) * 5, std::sin(a) * 5);
    const QPointF side(std::sin(a) * 3.5, std::cos(a) * 3.5);
    painter.drawPolyline(QPolygonF({tip + back + side, tip, tip + back - side}));
}

// Small drawn icons. Symbols drawn from a font would need the fonts that carry them, which
// costs the start of the program a search through the system's fonts.
QIcon drawnIcon(int id)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    painter.setPen(QPen(ink, 2));
    switch (id) {
    case Copy:
        painter.drawRect(QRectF(4, 4, 11, 12));
        painter.fillRect(QRectF(9, 9, 11, 12), Qt::white);
        painter.drawRect(QRectF(9, 9, 11, 12));
        break;
    case Undo:
    case Redo: {
        // A half turn over the top, the arrow at its end.
        const bool undo = id == Undo;
        painter.drawArc(QRectF(5, 6, 14, 13), undo ? 0 * 16 : 180 * 16, undo ? 180 * 16 : -180 * 16);
        arrowHead(painter, undo ? QPointF(5, 13) : QPointF(19, 13), -90);
        break;
    }
    case ZoomIn:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case ZoomOut:
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case ToolMove:
        painter.drawLine(QPointF(12, 3), QPointF(12, 21));
        painter.drawLine(QPointF(3, 12), QPointF(21, 12));
        arrowHead(painter, QPointF(12, 3), 90);
        arrowHead(painter, QPointF(12, 21), -90);
        arrowHead(painter, QPointF(3, 12), 180);
        arrowHead(painter, QPointF(21, 12), 0);
        break;
    case ToolSelect:
        painter.setPen(QPen(ink, 2, Qt::DashLine));
        painter.drawRect(QRectF(4, 5, 16, 14));
        break;
    case ToolTracker:
        painter.drawRect(QRectF(3, 7, 18, 10));
        break;
    case ToolZoom:
        painter.drawEllipse(QRectF(4, 4, 11, 11));
        painter.drawLine(QPointF(14, 14), QPointF(20, 20));
        break;
    case Paste:
        painter.drawRect(QRectF(5, 5, 14, 16));
        painter.fillRect(QRectF(9, 3, 6, 4), QColor(40, 60, 110));
        break;
    case Print:
        painter.drawRect(QRectF(3, 9, 18, 9));
        painter.drawRect(QRectF(7, 4, 10, 5));
        painter.drawRect(QRectF(7, 15, 10, 6));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

namespace ViewerIcons {

QIcon forCommand(int id)
{
    QStyle *style = QApplication::style();
    switch (id) {
    case Open: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case SaveAs: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Print: return drawnIcon(id);
    case Copy:
    case Paste:
    case Undo:
    case Redo:
    case ZoomIn:
    case ZoomOut:
    case ToolMove:
    case ToolSelect:
    case ToolTracker:
    case ToolZoom: return drawnIcon(id);
    case ZoomNormal: return glyphIcon(QStringLiteral("1:1"));
    case ToolText: return glyphIcon(QStringLiteral("T"));
    case About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return {};
    }
}

} // namespace ViewerIcons
