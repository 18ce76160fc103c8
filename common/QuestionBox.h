#pragma once

#include <QString>

class QWidget;

// The program's question boxes, modal over their window: a Yes/No question that defaults to
// No, and the Yes/No/Cancel question a read-only file raises when it is to be deleted.
namespace QuestionBox {

enum class Answer { Yes, No, Cancel };

bool confirm(QWidget *parent, const QString &caption, const QString &question);
Answer yesNoCancel(QWidget *parent, const QString &caption, const QString &question);
void inform(QWidget *parent, const QString &caption, const QString &text);

} // namespace QuestionBox
