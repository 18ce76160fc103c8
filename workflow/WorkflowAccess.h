#pragma once

#include <QList>
#include <QString>

#include <array>

// What the logged-in user may see and do in the workflow window, from his print-job rights
// ex1..ex8 in table USERS (a right is granted when its field holds 7):
// ex1 the agency columns, ex2 the printing columns, ex3 the binding columns, ex4 the warehouse
// columns are shown; ex5 New, ex6 Modify and ex8 Delete are enabled. ex7 governs nothing here.
// The units offered for a job are the administrator's: whoever holds the "constants"
// permission (`constant`, the system settings) sets them.
struct WorkflowAccess
{
    std::array<bool, 8> rights{}; // ex1..ex8
    bool constants = false;       // `constant`

    // The stage columns the user does not see.
    QList<int> hiddenColumns() const;
    bool canAdd() const { return rights[4]; }
    bool canModify() const { return rights[5]; }
    bool canDelete() const { return rights[7]; }
    bool canSetUnits() const { return constants; }

    // The rights of the user with this login name (letter case ignored, as at login). A user
    // who is not found has no right. false and *error when USERS cannot be read; the access
    // then grants nothing.
    static bool read(const QString &dataDir, const QString &userName, WorkflowAccess *access,
                     QString *error);
};
