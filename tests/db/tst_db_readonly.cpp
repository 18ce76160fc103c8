// Helper process of tst_Database's read-only case: run by a user who may not write the
// folders (tst_Database starts it as "nobody" when the tests run as root, since root writes
// into any folder). It checks what that user sees and prints the first failure.
// Usage: tst_db_readonly <empty read-only folder> <read-only folder with the databases>
//        tst_db_readonly --unreadable <folder whose Users database only its owner may read>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "CUserSet.h"
#include "Database.h"

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--unreadable")) {
        // Another account's owner-only file: refused with a message that names the lack of
        // rights, not a missing folder or a damaged file.
        CUserSet users(args.at(2));
        if (users.open())
            return fail(QStringLiteral("another account's owner-only database opened"));
        const QString expected = Database::noPermissionMessage(Database::filePath(args.at(2), DbFile::Users));
        if (users.lastError() != expected)
            return fail(QStringLiteral("unclear message for an unreadable database: ") + users.lastError());
        return 0;
    }
    if (args.size() != 3)
        return 2;
    const QString emptyDir = args.at(1);
    const QString dataDir = args.at(2);

    // No database can be made in a folder this user may not write; nothing is left there.
    QString error;
    if (Database::create(emptyDir, &error))
        return fail(QStringLiteral("creating databases in a read-only folder succeeded"));
    if (!error.contains(QStringLiteral("لا يمكن الكتابة")))
        return fail(QStringLiteral("unclear message for a read-only folder: ") + error);
    if (!QDir(emptyDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        return fail(QStringLiteral("files were left in the read-only folder"));

    // Reading works; a write fails with a clear message (the caller checks the file).
    CUserSet users(dataDir);
    if (!users.open())
        return fail(QStringLiteral("reading a read-only database failed: ") + users.lastError());
    if (users.m_user != QLatin1String("MASTER"))
        return fail(QStringLiteral("first user read as ") + users.m_user);
    if (!users.edit())
        return fail(QStringLiteral("edit refused: ") + users.lastError());
    users.m_password = QStringLiteral("x");
    if (users.update())
        return fail(QStringLiteral("a write into a read-only database succeeded"));
    if (!users.lastError().contains(QStringLiteral("للقراءة فقط")))
        return fail(QStringLiteral("unclear message for a read-only database: ") + users.lastError());
    return 0;
}
