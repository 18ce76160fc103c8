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
    return true;
}

} // namespace UserLookup
