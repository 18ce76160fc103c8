#pragma once

#include <QDate>
#include <QString>

#include "JobSearch.h"
#include "JobSheet.h"
#include "JobStore.h"
#include "WorkflowAccess.h"

// The workflow window without its widgets: the grid's rows, the user's rights, the two editing
// states (browsing; adding after New until Save or Search) and the six actions. Every action
// returns what to tell the user; nothing here shows a window.
class JobRegister final
{
public:
    // userName is the logged-in user's name, whose rights are read from USERS.
    JobRegister(const QString &dataDir, const QString &userName);

    struct Result
    {
        bool ok = true;
        QString message; // for the user: why it failed, or what to know about what was done
    };

    // Reads the user's rights and every job. On failure the grid stays empty and the user
    // has no rights.
    Result open();

    const JobSheet &sheet() const { return m_sheet; }
    JobSheet &sheet() { return m_sheet; }
    const WorkflowAccess &access() const { return m_access; }

    bool isAdding() const { return m_sheet.hasNewRow(); }
    bool canAdd() const { return !isAdding() && m_access.canAdd(); }
    bool canSave() const { return isAdding(); }
    bool canModify() const { return !isAdding() && m_access.canModify(); }
    bool canDelete() const { return m_access.canDelete(); }

    // New: appends a row with the next number (a proposal: Save takes the number) and the
    // default unit, agency and machine.
    Result addNew();
    // Save: stores the new row as a job under the next number. When that is not the number
    // New proposed (another workstation saved a job meanwhile) the message says which number
    // the job got.
    Result save();
    // Modify: stores the cells of row that the user changed into its job.
    Result modify(int row);
    // Delete, once the user confirmed it: removes the job of row from the table and the grid.
    // On the unsaved new row it only drops that row.
    Result remove(int row);
    static QString deleteQuestion();  // "متأكد من الحذف"
    static QString deleteCaption();   // "تأكيد"
    static QString deletedMessage();  // "تم الحذف"
    // Search: the grid shows the jobs matching criteria (an unsaved new row is dropped).
    Result search(const JobCriteria &criteria);

private:
    Result fill(const JobQuery &query);

    QString m_dataDir;
    QString m_userName;
    JobStore m_store;
    JobSheet m_sheet;
    WorkflowAccess m_access;
    int m_proposedNumber = 0;
};
