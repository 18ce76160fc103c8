#include "ViewerIcons.h"

#include "ImageCommands.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

using namespace ImageCommandId;

namespace {

// Toolbar icons drawn from a short glyph, so that every button can be told apart.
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

// Small drawn icons for the commands no font glyph shows reliably.
QIcon drawnIcon(int id)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 110), 2));
    switch (id) {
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
    case Copy: return glyphIcon(QStringLiteral("⧉"));
    case Paste: return drawnIcon(id);
    case Undo: return glyphIcon(QStringLiteral("↶"));
    case Redo: return glyphIcon(QStringLiteral("↷"));
    case ZoomIn: return glyphIcon(QStringLiteral("+"));
    case ZoomOut: return glyphIcon(QStringLiteral("−"));
    case ZoomNormal: return glyphIcon(QStringLiteral("1:1"));
    case ToolMove: return glyphIcon(QStringLiteral("✥"));
    case ToolSelect: return glyphIcon(QStringLiteral("⬚"));
    case ToolTracker: return glyphIcon(QStringLiteral("▭"));
    case ToolZoom: return drawnIcon(id);
    case ToolText: return glyphIcon(QStringLiteral("T"));
    case About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return {};
    }
}

} // namespace ViewerIcons
