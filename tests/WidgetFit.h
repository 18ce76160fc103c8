#pragma once

// "Nothing is cut": the visible texts of a window that do not fit the width they were given.
// Labels, buttons, group-box titles, tab captions and header sections are measured with their
// own font; an elided caption counts as cut unless its whole text is in the tooltip.

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

namespace WidgetFit {

inline QString plain(QString text)
{
    // Mnemonic ampersands take no room.
    text.remove(QLatin1Char('&'));
    return text;
}

inline int textWidth(const QWidget *widget, const QString &text)
{
    int widest = 0;
    for (const QString &line : plain(text).split(QLatin1Char('\n')))
        widest = qMax(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Whether a right-to-left reader meets label before its field: the label on the field's
// right, or above the field with its text at the right edge.
inline bool labelLeadsField(const QLabel *label, const QWidget *field, const QWidget *window)
{
    const QRect l(label->mapTo(window, QPoint()), label->size());
    const QRect f(field->mapTo(window, QPoint()), field->size());
    if (l.left() >= f.right())
        return true;
    const Qt::Alignment shown = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    return l.bottom() <= f.top() && l.right() >= f.right() && shown.testFlag(Qt::AlignRight);
}

// One line per visible text that does not fit: "<class> '<text>' needs N px, has M px".
inline QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *w, const QString &text, int needs, int has) {
        if (needs > has)
            cut << QStringLiteral("%1 '%2' needs %3 px, has %4 px")
                       .arg(QString::fromLatin1(w->metaObject()->className()), text)
                       .arg(needs)
                       .arg(has);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->textFormat() == Qt::RichText || label->wordWrap() || label->text().isEmpty()
                || !label->pixmap().isNull())
                continue;
            report(label, label->text(), textWidth(label, label->text()), label->contentsRect().width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            // A tool button showing only its icon shows no text to cut.
            if (auto *tool = qobject_cast<QToolButton *>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            // A check box or radio button also needs room for its indicator beside the text.
            int room = button->width();
            if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
                room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                    + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            report(button, button->text(), textWidth(button, button->text()), room);
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (!box->title().isEmpty())
                report(box, box->title(), textWidth(box, box->title()), box->width());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = tabs->tabText(i);
                if (text.isEmpty() || tabs->tabToolTip(i) == text)
                    continue;
                // The tab's rectangle holds padding and perhaps a close button: the text must
                // fit the rectangle less its icon. Only the part of the tab inside the bar is
                // seen; a tab that runs past the bar's edge is cut there.
                const int icon = tabs->tabIcon(i).isNull() ? 0 : tabs->iconSize().width() + 4;
                const int shown = tabs->tabRect(i).intersected(tabs->rect()).width();
                report(tabs, text, textWidth(tabs, text), shown - icon);
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                if (text.isEmpty())
                    continue;
                report(header, text, textWidth(header, text) + 8, header->sectionSize(i));
            }
        }
    }
    return cut;
}

// One line per visible cell of a table whose text does not fit: "cell (row, column) '<text>'
// needs N px, has M px". A word-wrapping view must hold the wrapped text in the cell's height
// (and each word in its width), any other view the text in the cell's width. A cell whose
// whole text is in its tooltip counts as fitting.
inline QStringList cutCells(QTableView *view)
{
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    if (!model || !view->isVisible())
        return cut;
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (view->isRowHidden(row) || view->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QRect rect = view->visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || rect.isEmpty() || !view->viewport()->rect().intersects(rect)
                || index.data(Qt::ToolTipRole).toString() == text)
                continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
            int width = rect.width() - margin;
            if (!index.data(Qt::DecorationRole).isNull())
                width -= view->iconSize().width() + 4;
            const QString where = QStringLiteral("cell (%1, %2) '%3'").arg(row).arg(column).arg(text);
            if (view->wordWrap()) {
                const QRect wrapped = metrics.boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::TextWordWrap, text);
                if (wrapped.width() > width)
                    cut << QStringLiteral("%1 needs %2 px wide, has %3 px").arg(where).arg(wrapped.width()).arg(width);
                else if (wrapped.height() > rect.height())
                    cut << QStringLiteral("%1 needs %2 px high, has %3 px").arg(where).arg(wrapped.height()).arg(rect.height());
            } else if (metrics.horizontalAdvance(text) > width) {
                cut << QStringLiteral("%1 needs %2 px, has %3 px").arg(where).arg(metrics.horizontalAdvance(text)).arg(width);
            }
        }
    }
    return cut;
}

} // namespace WidgetFit
