/*
 * Makes the folders under USERS that transfers are copied into, for one user or for every row of
 * table USERS. ensure() does the work and reports through an Outcome; ensureAll() reads the names
 * through UserAdmin, calls ensure() for each and sorts the outcomes, and summaryText() joins them
 * into one line. The name and link checks are those of TransferFiles, so a folder is made only
 * where a transfer would look for it. Nothing but the database path is kept, and a call can be
 * repeated: a folder already there gives ok without created.
 */
#include "ReceivedFolders.h"

#include "CFileOps.h"
#include "LeftToRight.h"
#include "TransferFiles.h"
#include "UserAdmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString usersDir(const QString &dataDir)
{
    return QDir::cleanPath(QDir(dataDir).filePath(QStringLiteral("USERS")));
}

// mkdir() that counts a folder already there (made meanwhile by another workstation) as made.
int makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return 0;
    // errno is saved at once, because the QFileInfo calls below may change it. A link does not
    // count as a folder even when it leads to one; EEXIST is then returned as the failure.
    const int code = errno;
    return code == EEXIST && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? 0 : code;
}

} // namespace

ReceivedFolders::ReceivedFolders(const QString &dataDir)
    : m_dataDir(dataDir)
{
}

QString ReceivedFolders::folderOf(const QString &name) const
{
    return QDir::cleanPath(usersDir(m_dataDir) + QLatin1Char('/') + name);
}

ReceivedFolders::Outcome ReceivedFolders::ensure(const QString &name) const
{
    Outcome outcome;
    if (const QString problem = TransferFiles::nameProblem(name); !problem.isEmpty()) {
        outcome.message = QStringLiteral("لم ينشأ مجلد الملفات المستلمة: %1").arg(problem);
        return outcome;
    }
    const QString folder = folderOf(name);
    const auto failed = [&](int code) {
        outcome.message = QStringLiteral("تعذر إنشاء مجلد الملفات المستلمة للمستخدم %1 (%2): %3")
                              .arg(name, shownPath(folder), CFExeption::systemMessage(code));
        return outcome;
    };

    const QString users = usersDir(m_dataDir);
    if (!QFileInfo(users).isDir()) {
        if (const int code = makeFolder(users); code != 0)
            return failed(code);
    }
    const TransferFiles transfers(m_dataDir);
    // Asked once USERS exists, because userFolder() compares with its canonical path. isSymLink()
    // looks at the unresolved path, so a link is refused here whatever it leads to.
    if (transfers.userFolder(name).isEmpty() || QFileInfo(folder).isSymLink()) {
        outcome.message = QStringLiteral("لم ينشأ مجلد الملفات المستلمة للمستخدم %1: يوجد في مكانه %2 "
                                         "ما يشير إلى خارج مجلد المستخدمين")
                              .arg(name, shownPath(folder));
        return outcome;
    }
    if (QFileInfo(folder).isDir()) {
        outcome.ok = true;
        return outcome;
    }
    // A plain file of that name also gets this far: mkdir() fails with EEXIST, and makeFolder()
    // passes the code on because the path is no folder.
    if (const int code = makeFolder(folder); code != 0)
        return failed(code);
    outcome.ok = true;
    outcome.created = true;
    outcome.message = QStringLiteral("أنشئ مجلد الملفات المستلمة %1").arg(shownPath(folder));
    return outcome;
}

ReceivedFolders::Summary ReceivedFolders::ensureAll() const
{
    Summary summary;
    QStringList names;
    if (!UserAdmin(m_dataDir).loadUserNames(&names, &summary.error))
        return summary;
    for (const QString &name : names) {
        // One failure does not stop the loop. A folder that was already there is neither created
        // nor a problem, so it leaves no trace in the summary.
        const Outcome outcome = ensure(name);
        if (outcome.created)
            summary.created.append(name);
        else if (!outcome.ok)
            summary.problems.append(outcome.message);
    }
    return summary;
}

QString ReceivedFolders::summaryText(const Summary &summary)
{
    QStringList parts;
    if (!summary.error.isEmpty())
        parts.append(QStringLiteral("تعذر التحقق من مجلدات الملفات المستلمة: %1").arg(summary.error));
    if (!summary.created.isEmpty())
        parts.append(QStringLiteral("أنشئت مجلدات الملفات المستلمة للمستخدمين: %1")
                         .arg(summary.created.join(QStringLiteral("، "))));
    parts.append(summary.problems);
    return parts.join(QStringLiteral(" — "));
}
