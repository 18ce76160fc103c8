#pragma once

// "Nothing is cut": the visible texts of a window that do not fit the width they were given.
// Labels, buttons, group-box titles, tab captions and header sections are measured with their
// own font; an elided caption counts as cut unless its whole text is in the tooltip.

#include <QAbstractButton>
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
            report(button, button->text(), textWidth(button, button->text()), button->width());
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

} // namespace WidgetFit
