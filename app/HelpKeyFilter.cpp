#include "HelpKeyFilter.h"

#include "HelpTopics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool isHelpKey(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

HelpKeyFilter::HelpKeyFilter(Opener open, QObject *parent)
    : QObject(parent)
    , m_open(std::move(open))
{
}

QString HelpKeyFilter::currentAnchor()
{
    // A modal dialog has the focus whenever one is open; the widget with the focus lies inside
    // the active window, and its parents lead to the window's class.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        focus = QApplication::activeModalWidget();
    if (!focus)
        focus = QApplication::activeWindow();
    return HelpTopics::anchorFor(focus);
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only the events meant for widgets: the same key press also passes through the window's
    // QWindow, which must not open the manual a second time.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (isHelpKey(event)) {
            // Accepted: the key comes as a key press instead of firing a shortcut.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (isHelpKey(event) && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            m_open(currentAnchor());
            return true;
        }
        if (isHelpKey(event))
            return true;
        break;
    default:
        break;
    }
    return false;
}
