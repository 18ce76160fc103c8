#pragma once

#include <QString>

// How a job that can last for seconds tells its progress to whoever shows it, and learns that
// the user asked it to stop. The job calls it on the thread that owns the indication (the
// interface thread): a job on the interface thread itself reports between its steps, and the
// indication may take the pending events there, so a Cancel is seen at the next step. The
// texts come from the job, in the user's language. Null where nobody watches.
class WorkProgress
{
public:
    virtual ~WorkProgress() = default;

    // The job starts: what it does and how many steps it has (0 when that is not known yet).
    virtual void begin(const QString &text, qint64 total) = 0;
    // Steps done so far (at most the total), and what is being done now (empty: the text stays).
    virtual void advance(qint64 done, const QString &text = QString()) = 0;
    // The job has ended, cancelled or not: the indication goes away.
    virtual void end() = 0;
    // Whether the user asked the job to stop. A job asks between its steps and stops where what
    // it leaves is whole.
    virtual bool isCancelled() const = 0;
};
