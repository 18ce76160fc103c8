/*
 * Decides whether a class code may join a card's list and which codes block a save, and looks up
 * class names. Codes are compared by their ClassMarks::codeValue number, not their spelling. The
 * labels foreignClasses returns are what foreignClassesMessage joins into the refusal.
 */
#include "ClassListRules.h"

#include <algorithm>

#include "CClaSet.h"
#include "ClassMarks.h"

namespace ClassListRules {

QString existsMessage()
{
    return QStringLiteral("التصنيف موجود");
}

AddOutcome addOutcome(const QStringList &codes, const QString &code)
{
    // Tested before the duplicate check, so a full list gives Full even for a code it already
    // holds.
    if (codes.size() >= MaxClasses)
        return AddOutcome::Full;
    const qint32 value = ClassMarks::codeValue(code);
    const bool listed = std::any_of(codes.cbegin(), codes.cend(), [value](const QString &listedCode) {
        return ClassMarks::codeValue(listedCode) == value;
    });
    return listed ? AddOutcome::Exists : AddOutcome::Add;
}

bool isUserClass(const QString &userClassList, const QString &code)
{
    // A code whose value is zero or less is refused whatever the list holds.
    return ClassMarks::codeValue(code) > 0 && ClassMarks::contains(userClassList, code);
}

QStringList foreignClasses(const QStringList &codes, const QStringList &names, const QString &userClassList,
                           const QStringList &keptCodes)
{
    QStringList foreign;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &code = codes.at(i);
        const qint32 value = ClassMarks::codeValue(code);
        const bool kept = std::any_of(keptCodes.cbegin(), keptCodes.cend(), [value](const QString &keptCode) {
            return ClassMarks::codeValue(keptCode) == value;
        });
        if (kept || isUserClass(userClassList, code))
            continue;
        // value() gives an empty name when names is shorter than codes; the bare code is then the
        // label.
        const QString name = names.value(i);
        foreign.append(name.isEmpty() ? code : QStringLiteral("«%1» (%2)").arg(name, code));
    }
    return foreign;
}

QString foreignClassesMessage(const QStringList &classes)
{
    return QStringLiteral("لا يمكن حفظ البطاقة: التصنيف %1 ليس من تصنيفات هذا المستخدم، فلن يستطيع عرض البطاقة. "
                          "احذفه من تصنيفات البطاقة، أو اطلب من مدير النظام إضافته إلى تصنيفاتك. لم يحفظ شيء.")
        .arg(classes.join(QStringLiteral("، ")));
}

QString className(const QString &dataDir, const QString &code, QString *error)
{
    const std::optional<qint32> value = ClassMarks::lookupValue(code);
    if (!value)
        return QString(); // a code that does not begin with a digit names no class
    // The class of that code as stored first: "012" of an older release is not "12".
    CClaSet set(dataDir);
    // s1 <> ? is 0 for the exact spelling, so for "12" a row "12" with sn 7 precedes "012" with sn
    // 3; sn breaks ties.
    if (!set.open(QStringLiteral("SELECT * FROM Class WHERE n5=? ORDER BY s1 <> ?, sn"), {*value, code})) {
        if (error)
            *error = set.lastError();
        return QString();
    }
    // No match leaves *error untouched, unlike a failed query.
    return set.isEOF() ? QString() : set.m_s2;
}

} // namespace ClassListRules
