#include "UserLookup.h"

#include "CUserSet.h"

namespace UserLookup {

bool find(CUserSet &users, const QString &name)
{
    // The table holds one row per person of the office, so reading it whole is cheap.
    if (!users.open(QStringLiteral("SELECT * FROM USERS ORDER BY \"رقم معرف\"")))
        return false;
    while (!users.isEOF() && QString::compare(users.m_user, name, Qt::CaseInsensitive) != 0)
        users.moveNext();
    // A row that could not be read (a lock held too long, ...) ends the walk early; that is
    // an error, not a sign that the user does not exist.
    return users.lastError().isEmpty();
}

} // namespace UserLookup
