#pragma once

#include <QString>
#include <QStringList>

// The rules of a card's class list, with no widgets: at most six classes, no class twice
// (codes compared by their numeric value), and the name under which a stored card's class is
// listed.
namespace ClassListRules {

inline constexpr int MaxClasses = 6;

// "التصنيف موجود": a picked class that the card already has.
QString existsMessage();

enum class AddOutcome {
    Add,    // append the class
    Full,   // six classes already: nothing happens and nothing is shown
    Exists, // a class with the same numeric code is listed: existsMessage()
};

AddOutcome addOutcome(const QStringList &codes, const QString &code);

// The name (`s2`) of the class whose numeric code (`n5`) is that of code; empty when no class
// has it. On a database failure the result is empty and *error says why.
QString className(const QString &dataDir, const QString &code, QString *error = nullptr);

} // namespace ClassListRules
