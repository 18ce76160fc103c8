#pragma once

#include <QStyledItemDelegate>

// The text cells of the report's grids. The places where the search found what it looked for
// (FoundRole: TextSpans of the cell's text) are drawn highlighted, as the page text's tooltip
// marks them; the rest of the text wraps and ends with "…" where the row is too short, as the
// grid's other cells do. A cell's own mark (the page-text sign) is drawn at the small icon
// size, not at the thumbnails' size that the grid's icon size is set to.
class ReportCellDelegate final : public QStyledItemDelegate
{
public:
    static constexpr int FoundRole = Qt::UserRole + 3;
    // The highlight of a place found: the colour of the page text's tooltip.
    static QColor highlightColour() { return QColor(0xff, 0xe6, 0x80); }

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
