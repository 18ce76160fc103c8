#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "FlowJob.h"
#include "JobCells.h"
#include "JobSearch.h"

// The print-job register in table FLOW of Arch.db. Row sn = 1 holds the settings: n9 the last
// job number handed out, s1..s10 the units offered for a job. Every other row is a job.
//
// Several workstations use the table at once. A new job's number is taken while the job is
// stored, in one transaction that holds the write lock from its first read, so two
// workstations never store the same number. A change writes only the fields the user changed,
// and only while each of them still holds the value the user saw; a delete removes only the
// row the user saw. Every failure comes back as a text for the window to show.
class JobStore final
{
public:
    explicit JobStore(const QString &dataDir);

    // The jobs a query selects, ordered by number. false and *error when they cannot be read.
    bool load(const JobQuery &query, QList<FlowJob> *jobs, QString *error) const;
    // Only the keys of those jobs, in the same order: what a large register opens with. With
    // a limit, the first limit keys only.
    bool keys(const JobQuery &query, QList<qint64> *keys, QString *error, int limit = -1) const;
    // The jobs with these keys, in any order; keys of deleted jobs are left out.
    bool read(const QList<qint64> &keys, QList<FlowJob> *jobs, QString *error) const;
    std::optional<FlowJob> job(qint64 sn, QString *error) const;

    // The non-empty units s1..s10 of the settings row, in order (s1 is the default).
    bool units(QStringList *units, QString *error) const;
    static constexpr int UnitSlots = 10;
    // The ten unit fields s1..s10 as they are, an empty one as an empty text.
    bool unitSlots(QStringList *fields, QString *error) const;
    // Writes the unit fields that differ between shown (as unitSlots gave them) and typed
    // (ten texts), only while each still holds what was shown; when another workstation
    // changed one meanwhile nothing is written and *error says so.
    bool storeUnits(const QStringList &shown, const QStringList &typed, QString *error) const;
    // The number New proposes: one more than the last number handed out (or than the
    // highest stored number, should a job carry a higher one).
    std::optional<int> proposedNumber(QString *error) const;

    // Stores a new job with the given fields (n2 is ignored) under the next number, which is
    // taken from the settings row in the same transaction; *stored receives the job as
    // stored, with its key and number. Nothing is changed when it fails.
    bool add(const QList<JobCells::FieldValue> &fields, FlowJob *stored, QString *error) const;

    struct Change
    {
        JobCells::FieldValue shown; // as the user saw it
        JobCells::FieldValue typed; // as the user left it
    };
    // Writes the changed fields of the job with key sn and number n2. When the job is gone,
    // or one of the fields no longer holds the value shown (another workstation changed it),
    // nothing is written and *error says so.
    bool modify(qint64 sn, int n2, const QList<Change> &changes, QString *error) const;

    // Deletes the job with key sn and number n2; *error when it is no longer there.
    bool remove(qint64 sn, int n2, QString *error) const;

    static QString missingJobMessage();
    static QString changedMeanwhileMessage();
    static QString unitsChangedMeanwhileMessage();

private:
    QString m_dataDir;
};
