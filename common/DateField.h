#pragma once

#include <QDateEdit>

// The date field of every window: shows day/month/year ("31/1/2026") and takes a whole date
// typed from the keyboard as well as the arrow keys and the calendar.
//
// Dates are numbers written left to right even in a right-to-left window; a date edit laid
// out right to left reverses its sections and would show year/month/day, so the field itself
// is left to right while its calendar stays right to left.
//
// Typing a digit starts a free entry that replaces the shown date; Return, Tab, an arrow key
// or leaving the field takes it (see DateText::parse), Escape drops it. A text that is not a
// date leaves the previous date and tells the user why in a tooltip.
class DateField final : public QDateEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateField)

public:
    explicit DateField(QWidget *parent = nullptr);
    explicit DateField(const QDate &date, QWidget *parent = nullptr);

    // True while a typed entry is waiting to be taken.
    bool isTyping() const { return m_typing; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The calendar, the step buttons and the wheel act on the date the entry gives.
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setUp();
    void showTyped();
    void takeTyped();
    void dropTyped();

    bool m_typing = false;
    QString m_typed;
};
