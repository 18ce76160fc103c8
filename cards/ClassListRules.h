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

// Whether the user with this class list (USERS `s3`) may open the class of this code: its
// mark is in the list, the code compared as text as everywhere a mark is (012 is not 12).
bool isUserClass(const QString &userClassList, const QString &code);

// The classes of a card's class list (codes, with their names at the same index) that its
// user may not file the card under: those outside his class list, except the ones in keptCodes
// (a shown card's own classes, kept by an edit so that the card stays where others find it).
// Each is "«name» (code)", or the code alone when the name is empty.
QStringList foreignClasses(const QStringList &codes, const QStringList &names, const QString &userClassList,
                           const QStringList &keptCodes = {});

// The refusal of Add and Save for those classes, naming them.
QString foreignClassesMessage(const QStringList &classes);

// The name (`s2`) of the class whose code is code, else of the first one whose numeric code
// (`n5`) is that of code; empty when no class has it. On a database failure the result is
// empty and *error says why.
QString className(const QString &dataDir, const QString &code, QString *error = nullptr);

} // namespace ClassListRules
