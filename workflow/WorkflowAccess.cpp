/*
 * Loads a user's workflow rights and turns the missing ones into grid columns to hide. read resets
 * the result before the lookup, so a failed load or an unknown user leaves nothing granted.
 */
#include "WorkflowAccess.h"

#include "JobColumns.h"
#include "UserAdmin.h"

QList<int> WorkflowAccess::hiddenColumns() const
{
    using namespace JobColumns;
    QList<int> hidden;
    if (!rights[0])
        hidden << Agency << Machine << AgencyNotes;
    if (!rights[1])
        hidden << Printing << Transfer << PrintingNotes;
    if (!rights[2])
        hidden << Binding << Receipt << BindingNotes;
    if (!rights[3])
        hidden << Warehouse << WarehouseNotes;
    return hidden;
}

bool WorkflowAccess::read(const QString &dataDir, const QString &userName, WorkflowAccess *access,
                          QString *error)
{
    *access = WorkflowAccess();
    StoredUser user;
    bool found = false;
    if (!UserAdmin(dataDir).loadUser(userName, &user, &found, error))
        return false;
    if (found) {
        for (std::size_t i = 0; i < access->rights.size(); ++i)
            access->rights[i] = user.workflow[i];
        const QList<PermissionRow> &permissions = UserAdmin::permissionRows();
        // A row's position in permissionRows is also its index in user.permissions, so the entry
        // is looked up by field name and not by a fixed number.
        for (qsizetype i = 0; i < permissions.size(); ++i) {
            if (permissions.at(i).field == QLatin1String("constant"))
                access->constants = user.permissions[std::size_t(i)];
        }
    }
    return true;
}
