/*
 * Wraps QMessageBox in blocking calls that return once the user has answered, reducing the button
 * pressed to a bool or an Answer.
 */
#include "QuestionBox.h"

#include <QMessageBox>

namespace QuestionBox {

bool confirm(QWidget *parent, const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter pressed without looking answers No; closing the box does too, so only a deliberate Yes
    // gives true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Answer yesNoCancel(QWidget *parent, const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Escape and closing the window arrive here as Cancel.
    default:
        return Answer::Cancel;
    }
}

void inform(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace QuestionBox
