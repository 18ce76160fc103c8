#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// Class marks tie cards and users to classifications: the mark of class code C is "@C@".
// A card belongs to every class whose mark occurs in its FILESERVER `s1`; a user may open
// every class whose mark occurs in his class list (USERS `s3`). The at signs delimit the
// code, so the mark of 12 does not occur in "@112@".
namespace ClassMarks {

// The grid cell background of granted permissions and of the user's classes.
inline const QColor MarkColour{169, 186, 214};

QString markOf(const QString &code);

// Whether the class with this code is in the marks text (plain, case-sensitive substring).
bool contains(const QString &marks, const QString &code);

// Whether a new or changed class code may be stored, and if not, why: one or more ASCII
// digits whose value fits the numeric field n5 (any other text would make marks that name
// other classes: "3@12" gives "@3@12@"), with no leading zero and not 0 itself ("012" would be
// another class than "12" for its marks, and the same one for every numeric lookup; 0 is the
// root). Codes stored earlier in another form are still read as they are.
enum class CodeCheck { Valid, NotDigits, Zero };
CodeCheck checkCode(const QString &code);
bool isValidCode(const QString &code);

// The class codes of a card's marks text as stored, as the card reads them: after the first
// "@", the text up to each next "@", six parts at most; only the codes whose numeric value is
// greater than 0. "@3@012@" gives "3" and "012": codes compare as text everywhere, as marks do.
QStringList cardCodes(const QString &marks, int maxCodes = 6);

// Whether a user with this class list (USERS s3) may see a card with these codes: one of
// them is in the list, as text.
bool anyGranted(const QStringList &codes, const QString &classList);

// The SQL condition "marksColumn holds the mark of a class", compared as exact text:
// case-sensitive, no wildcard characters. Bind markOf(code) to its one placeholder.
QString markCondition(const QString &marksColumn);

// The numeric value of a class code: the value of its leading decimal digits, 0 when it
// does not begin with a digit (or the digits overflow a 32-bit value).
qint32 codeValue(const QString &code);

// The value by which a code is looked up in a numeric field: none when the code does not
// begin with a digit (or its digits overflow), since such a code matches no row.
std::optional<qint32> lookupValue(const QString &code);

// The codes named in a marks text such as "@3@12@", in order, at most maxCodes of them.
QStringList codesOf(const QString &marks, int maxCodes = 6);

// "@" + each code + "@": the marks text of a card or a user's class list ("@" when empty).
QString marksOf(const QStringList &codes);

// The marks text with the class's mark added at its end, unchanged when the mark is in it
// already. An empty text becomes "@" + code + "@".
QString withCode(const QString &marks, const QString &code);

} // namespace ClassMarks
