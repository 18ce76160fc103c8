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

    // How much of a register a reading takes at once: every key, or the first page's only (the
    // window shows them at once and reads the rest with readRest()).
    enum class Reading { Whole, FirstPage };

    // Reads the user's rights and the jobs. On failure the grid stays empty and the user has
    // no rights.
    Result open(Reading reading = Reading::Whole);

    // The keys after the first page, read but not yet shown (see showRest).
    struct Rest
    {
        Result result;
        QList<qint64> keys; // every row's, in order
        bool appends = false; // the rows shown stay as they are, the others follow them
    };
    bool hasRestToRead() const { return !m_sheet.isComplete(); }
    // Reads every key of the last reading when only its first page was read. When it cannot
    // be read, the result says why and showRest() keeps the first page as the whole.
    Rest readRest() const;
    void showRest(Rest rest);

    const JobSheet &sheet() const { return m_sheet; }
    JobSheet &sheet() { return m_sheet; }
    const WorkflowAccess &access() const { return m_access; }

    bool isAdding() const { return m_sheet.hasNewRow(); }
    bool canAdd() const { return !isAdding() && m_access.canAdd(); }
    bool canSave() const { return isAdding(); }
    bool canModify() const { return !isAdding() && m_access.canModify(); }
    bool canDelete() const { return m_access.canDelete(); }
    bool canSetUnits() const { return m_access.canSetUnits(); }

    // The ten unit fields for the units window; stores what the user typed over them (each
    // trimmed), refused without the right. New rows offer the units from then on.
    bool unitSlots(QStringList *fields, QString *error) const;
    Result storeUnits(const QStringList &shown, const QStringList &typed);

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
    Result search(const JobCriteria &criteria, Reading reading = Reading::Whole);

    // What the user typed and has not stored, as the question asked before it is dropped
    // (by Search or by closing the window); empty when there is none.
    QString unsavedQuestion() const;

private:
    Result fill(const JobQuery &query, Reading reading);

    QString m_dataDir;
    QString m_userName;
    JobStore m_store;
    JobSheet m_sheet;
    WorkflowAccess m_access;
    int m_proposedNumber = 0;
    JobQuery m_lastQuery; // of the rows shown, for the rest of a reading
};
