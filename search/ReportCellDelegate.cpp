/*
 * Draws grid cells and marks the places in their text that the model gives under FoundRole. A cell
 * without such places is left wholly to the style. Otherwise the style draws the cell with its
 * text removed, and the text is laid out again with QTextLayout, with the found spans as formats.
 * Text that fits the row is placed by its vertical alignment; longer text is cut to the lines that
 * fit, and the spans are shifted to match the shortened last line.
 */
#include "ReportCellDelegate.h"

#include "PageTextMatch.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// Turns spans into formats clipped to length, dropping those that start at or past it: with length
// 10, a span at 8 of length 5 becomes 8 to 10, and one at 12 is left out.
QList<QTextLayout::FormatRange> formatsOf(const TextSpans &found, qsizetype length)
{
    QTextCharFormat marked;
    marked.setBackground(ReportCellDelegate::highlightColour());
    marked.setForeground(Qt::black);
    marked.setFontWeight(QFont::Bold);
    QList<QTextLayout::FormatRange> formats;
    for (const TextSpan &span : found) {
        const qsizetype end = qMin(span.start + span.length, length);
        if (span.start < end)
            formats.append({int(span.start), int(end - span.start), marked});
    }
    return formats;
}

// Lays text out in lines of width; the lines' total height is returned.
qreal layOut(QTextLayout &layout, qreal width)
{
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

void ReportCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int small = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    // Set before the base call, which fits the icon into this size.
    option->decorationSize = QSize(small, small);
    QStyledItemDelegate::initStyleOption(option, index);
}

void ReportCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const TextSpans found = index.data(FoundRole).value<TextSpans>();
    if (found.isEmpty() || opt.text.isEmpty()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // Measured while opt still holds its text, because the style works out the text area from it.
    // The margin below is the one Qt's common style leaves beside item text, so marked and plain
    // cells line up.
    QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    rect.adjust(margin, 0, -margin, 0);
    // Line ends become line separators one for one: the places found keep their offsets.
    QString text = opt.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // With the text gone, the style paints only the rest of the cell, such as background and icon,
    // and the text is not drawn twice.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment & Qt::AlignHorizontal_Mask));
    QTextLayout layout(text, opt.font);
    layout.setTextOption(textOption);
    layout.setFormats(formatsOf(found, text.size()));
    const qreal height = layOut(layout, rect.width());

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group = opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(rect);
    // Colours the text outside the marks; the marked parts bring their own black.
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    if (height <= rect.height()) {
        // Placed as the grid places its texts: centred in the row's height by default.
        qreal top = rect.top();
        if (opt.displayAlignment & Qt::AlignVCenter)
            top += (rect.height() - height) / 2;
        else if (opt.displayAlignment & Qt::AlignBottom)
            top += rect.height() - height;
        layout.draw(painter, QPointF(rect.left(), top));
        painter->restore();
        return;
    }
    // Too long for the row: the lines that fit, the last of them ending with "…".
    int shown = 0;
    qreal used = 0;
    // With a row 40 high and lines of 15, two lines fit (30 used), as a third would need 45.
    while (shown < layout.lineCount() && used + layout.lineAt(shown).height() <= rect.height())
        used += layout.lineAt(shown++).height();
    // A row lower than a single line still shows the first one, cut by the clip rectangle.
    shown = qMax(shown, 1);
    // Each line carries its own y from layOut(), so they all draw from the same corner.
    for (int i = 0; i < shown - 1; ++i)
        layout.lineAt(i).draw(painter, rect.topLeft());
    const QTextLine last = layout.lineAt(shown - 1);
    const int from = last.textStart();
    // Takes everything from the last shown line to the end of the text, not just that line, so
    // that the elision sees there is more; separators become spaces one for one to keep the
    // offsets.
    QString rest = text.mid(from);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString elided = QFontMetrics(opt.font).elidedText(rest, Qt::ElideRight, rect.width());
    TextSpans restFound;
    for (const TextSpan &span : found) {
        // Spans that end before the last line are dropped, and one that crosses into it keeps its
        // tail: with from at 20, a span at 18 of length 6 becomes 0 of length 4.
        if (span.start + span.length > from)
            restFound.append({qMax<qsizetype>(span.start, from) - from, span.start + span.length - qMax<qsizetype>(span.start, from)});
    }
    QTextLayout lastLayout(elided, opt.font);
    QTextOption single = textOption;
    single.setWrapMode(QTextOption::NoWrap);
    lastLayout.setTextOption(single);
    // The "…" ends the kept text: a place found that ran past it is marked up to it.
    lastLayout.setFormats(formatsOf(restFound, elided == rest ? elided.size() : qMax<qsizetype>(0, elided.size() - 1)));
    layOut(lastLayout, rect.width());
    // Drawn at the y the full layout gave this line, so it sits right below the lines already
    // drawn.
    lastLayout.draw(painter, QPointF(rect.left(), rect.top() + last.y()));
    painter->restore();
}
