/*
 * Collects typed characters in m_typed while m_typing is set and turns them into a date in one
 * step, instead of letting QDateEdit edit section by section. Other keys, a mouse press, the wheel
 * and loss of focus go through takeTyped before the base class handler, which then acts on the
 * updated date. Taking and cancelling both end in dropTyped, which shows the field's real date
 * again.
 */
#include "DateField.h"

#include "DateText.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

bool isDateCharacter(const QString &text)
{
    // Arrows and similar keys carry no text and fail here, so they never start an entry.
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return c.category() == QChar::Number_DecimalDigit || c == QLatin1Char('/') || c == QLatin1Char('-')
        || c == QLatin1Char('.');
}

} // namespace

DateField::DateField(QWidget *parent)
    : QDateEdit(parent)
{
    setUp();
}

DateField::DateField(const QDate &date, QWidget *parent)
    : QDateEdit(date, parent)
{
    setUp();
}

void DateField::setUp()
{
    // Before the format: a right-to-left date edit reverses the order of its sections.
    setLayoutDirection(Qt::LeftToRight);
    setDisplayFormat(QStringLiteral("d/M/yyyy"));
    setCalendarPopup(true);
    auto *calendar = new QCalendarWidget(this);
    calendar->setLayoutDirection(Qt::RightToLeft);
    setCalendarWidget(calendar);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plainKey && isDateCharacter(event->text()) && !isReadOnly()) {
        if (!m_typing) {
            m_typing = true;
            m_typed.clear();
        }
        m_typed += event->text();
        showTyped();
        event->accept();
        return;
    }
    if (m_typing) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            // Backspace on an empty entry changes nothing, and the entry stays open until it is
            // taken or dropped.
            m_typed.chop(1);
            showTyped();
            event->accept();
            return;
        case Qt::Key_Escape:
            dropTyped();
            event->accept();
            return;
        default:
            // Return, Tab, arrows: the entry is taken, then the key does what it always does.
            takeTyped();
            break;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    if (m_typing)
        takeTyped();
    QDateEdit::focusOutEvent(event);
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    if (m_typing)
        takeTyped();
    QDateEdit::mousePressEvent(event);
}

void DateField::wheelEvent(QWheelEvent *event)
{
    if (m_typing)
        takeTyped();
    QDateEdit::wheelEvent(event);
}

void DateField::showTyped()
{
    // The edit shows the entry as typed; the date edit must not read it section by section.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(m_typed.size());
}

void DateField::takeTyped()
{
    // Cleared before setDate, so that listeners to its change signals do not find isTyping still
    // true.
    m_typing = false;
    // Parts left out come from the date still held: with 31/1/2026 in the field, "5/3" gives
    // 5/3/2026.
    const QDate typed = DateText::parse(m_typed, date());
    const bool accepted = typed.isValid() && typed >= minimumDate() && typed <= maximumDate();
    if (accepted)
        setDate(typed);
    dropTyped();
    if (!accepted)
        QToolTip::showText(mapToGlobal(QPoint(0, height())), DateText::invalidMessage(), this);
}

void DateField::dropTyped()
{
    m_typing = false;
    m_typed.clear();
    const QSignalBlocker blocker(lineEdit());
    // The text is rebuilt from the stored value, so an accepted "05-03-2026" appears as
    // "5/3/2026".
    lineEdit()->setText(textFromDateTime(dateTime()));
}
