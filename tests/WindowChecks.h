#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

// Checks of what a user sees in a shown window, shared by the widget tests.
namespace WindowChecks {

inline int textWidth(const QWidget *widget, QString text)
{
    text.remove(QLatin1Char('&')); // mnemonic markers are not drawn
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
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

// The visible labels, buttons, check boxes, group-box titles and tabs of window whose text is
// wider than the room they have, so that part of it is cut off on the screen; one entry per
// cut text ("object name: text"). Word-wrapped labels wrap instead and are left out.
inline QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    const auto add = [&cut](const QObject *object, const QString &text) {
        cut.append(object->objectName() + QStringLiteral(": ") + text);
    };
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (!label->wordWrap() && !label->text().isEmpty() && label->textFormat() != Qt::RichText
                && textWidth(label, label->text()) > label->contentsRect().width() - 2 * label->margin())
                add(label, label->text());
        } else if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
            if (textWidth(box, box->title()) > box->width())
                add(box, box->title());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            // A check box or radio button also needs room for its indicator beside the text.
            int room = button->width();
            if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button))
                room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                    + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            if (textWidth(button, button->text()) > room)
                add(button, button->text());
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (textWidth(tabs, tabs->tabText(i)) > tabs->tabRect(i).width())
                    add(tabs, tabs->tabText(i));
            }
        }
    }
    return cut;
}

} // namespace WindowChecks
