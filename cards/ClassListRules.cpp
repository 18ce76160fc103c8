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
    if (codes.size() >= MaxClasses)
        return AddOutcome::Full;
    const qint32 value = ClassMarks::codeValue(code);
    const bool listed = std::any_of(codes.cbegin(), codes.cend(), [value](const QString &listedCode) {
        return ClassMarks::codeValue(listedCode) == value;
    });
    return listed ? AddOutcome::Exists : AddOutcome::Add;
}

QString className(const QString &dataDir, const QString &code, QString *error)
{
    const std::optional<qint32> value = ClassMarks::lookupValue(code);
    if (!value)
        return QString(); // a code that does not begin with a digit names no class
    CClaSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM Class WHERE n5=?"), {*value})) {
        if (error)
            *error = set.lastError();
        return QString();
    }
    return set.isEOF() ? QString() : set.m_s2;
}

} // namespace ClassListRules
