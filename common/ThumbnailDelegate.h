#pragma once

#include <QStyledItemDelegate>

// A thumbnail column: the cell's picture (its decoration) centred over the cell's background.
// The cell's text (a path) is not drawn over the picture; the grid shows it as the tooltip.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
