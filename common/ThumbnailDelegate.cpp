/*
 * Paints a cell in two passes: the style draws it without text or icon, then the picture goes on
 * top.
 */
#include "ThumbnailDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Fills in the cell's text and icon, so they can only be cleared after this call.
    initStyleOption(&opt, index);
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!picture.isNull())
        painter->drawPixmap(QStyle::alignedRect(opt.direction, Qt::AlignCenter,
                                                picture.deviceIndependentSize().toSize(), opt.rect),
                            picture);
}
