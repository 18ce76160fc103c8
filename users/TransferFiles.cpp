/*
 * Copies files into the folders of chosen users under USERS and reports each copy as a result
 * instead of stopping at the first problem. transfer() walks the users and files, pauses, and
 * calls copy(), which tests the name, the folder, the source and the target in that order before
 * it writes. The results then go to summary(), which builds the text for the sender. Nothing is
 * kept between calls except the data folder and the pause function.
 */
#include "TransferFiles.h"

#include "CFileOps.h"
#include "UserAdmin.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace {

// Cleaned because userFolder() compares this text with the parent path of another cleaned path; a
// stray "/./" would make every name fail there.
QString usersDir(const QString &dataDir)
{
    return QDir::cleanPath(QDir(dataDir).filePath(QStringLiteral("USERS")));
}

} // namespace

TransferFiles::TransferFiles(const QString &dataDir)
    : m_dataDir(dataDir)
    , m_pause([](int milliseconds) { QThread::msleep(milliseconds); })
{
}

bool TransferFiles::loadUserNames(QStringList *names, QString *error) const
{
    return UserAdmin(m_dataDir).loadUserNames(names, error);
}

QString TransferFiles::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("اسم المستخدم فارغ");
    if (name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("اسم المستخدم %1 يشير إلى خارج مجلد المستخدمين").arg(name);
    // Control characters are found by Unicode category, so tab and line feed are refused as well
    // as the invisible ones.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("اسم المستخدم %1 يحتوي على رموز تحكم").arg(name);
    }
    return {};
}

QString TransferFiles::userFolder(const QString &name) const
{
    if (!nameProblem(name).isEmpty())
        return {};
    // With base "/db/USERS", the name "ALI" gives "/db/USERS/ALI", whose parent is the base. A
    // name like ".." would clean to "/db", whose parent is "/", and be refused.
    const QString base = usersDir(m_dataDir);
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + name);
    // Whatever the checks above missed, the folder must be a direct child of USERS.
    return QFileInfo(folder).path() == base ? folder : QString();
}

TransferResult TransferFiles::copy(const QString &file, const QString &user) const
{
    TransferResult result{user, file, TransferResult::Outcome::Failed, {}};
    const QFileInfo source(file);
    const QString name = source.fileName();
    // Fills in the outcome and text of the one result; user and file are already set, so each
    // early return still says which copy it concerns.
    const auto done = [&](TransferResult::Outcome outcome, const QString &message) {
        result.outcome = outcome;
        result.message = message;
        return result;
    };

    // Asked here although userFolder() asks again: that method returns only an empty path, and the
    // sender needs the reason.
    if (const QString problem = nameProblem(user); !problem.isEmpty())
        return done(TransferResult::Outcome::RefusedName, problem);
    const QString folder = userFolder(user);
    if (folder.isEmpty())
        return done(TransferResult::Outcome::RefusedName,
                    QStringLiteral("اسم المستخدم %1 يشير إلى خارج مجلد المستخدمين").arg(user));
    if (!QFileInfo(folder).isDir())
        return done(TransferResult::Outcome::NoFolder,
                    QStringLiteral("لا يوجد مجلد الملفات المستلمة للمستخدم %1").arg(user));
    if (!source.isFile())
        return done(TransferResult::Outcome::SourceMissing,
                    QStringLiteral("الملف %1 غير موجود").arg(file));

    // This comparison has to precede the test for an existing target, or a file sent to its own
    // folder would be reported as AlreadyThere.
    const QString target = QDir(folder).filePath(name);
    // The folder may be on a share that ignores letter case, so the names are compared so.
    if (QDir::cleanPath(source.absoluteFilePath()).compare(target, Qt::CaseInsensitive) == 0)
        return done(TransferResult::Outcome::SameFile,
                    QStringLiteral("الملف %1 موجود أصلاً في مجلد %2").arg(name, user));
    // Both values go into one arg() call, so a file name that itself contains "%1" or "%2" is not
    // substituted again.
    const QString alreadyThere =
        QStringLiteral("لدى %1 ملف باسم %2، فبقي كما هو ولم يُنسخ فوقه").arg(user, name);
    // exists() follows links and is false for a link whose target is gone; isSymLink() makes such
    // a link count as an occupied name.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return done(TransferResult::Outcome::AlreadyThere, alreadyThere);

    CFileOps ops;
    // The test above can be outdated by the time of the copy, so overwriting is switched off here
    // too.
    ops.setOverwriteMode(false);
    if (ops.Copy(source.absoluteFilePath(), folder))
        return done(TransferResult::Outcome::Copied,
                    QStringLiteral("نُسخ الملف %1 إلى %2").arg(name, user));
    // Another workstation may have put a file of that name there a moment ago.
    if (ops.errorCode() == EEXIST)
        return done(TransferResult::Outcome::AlreadyThere, alreadyThere);
    return done(TransferResult::Outcome::Failed,
                QStringLiteral("تعذر نسخ الملف %1 إلى %2: %3").arg(name, user, ops.errorString()));
}

QList<TransferResult> TransferFiles::transfer(const QStringList &files, const QStringList &users) const
{
    QList<TransferResult> results;
    for (const QString &user : users) {
        for (const QString &file : files) {
            // The pause also precedes the first copy: 2 users and 3 files make 6 pauses, 300 ms in
            // all. An empty function means no waiting.
            if (m_pause)
                m_pause(PauseMs);
            results.append(copy(file, user));
        }
    }
    return results;
}

QString TransferFiles::summary(const QList<TransferResult> &results)
{
    qsizetype copied = 0;
    QStringList problems;
    for (const TransferResult &result : results) {
        if (result.copied())
            ++copied;
        else
            problems.append(result.message);
    }
    QStringList lines{QStringLiteral("عدد النسخ المحولة: %1 من %2").arg(copied).arg(results.size())};
    lines.append(problems);
    return lines.join(QLatin1Char('\n'));
}
