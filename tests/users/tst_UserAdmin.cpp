/*
 * Drives UserAdmin over a real database and checks the effect from outside it as well: by logging
 * in, by reading the stored password or by querying the table. init gives each test and each data
 * row a new fixture that holds only MASTER. A test builds a UserEntry with newEntry or entryOf,
 * passes it to addUser or modifyUser, and compares the message that comes back. modifyUser also
 * takes the StoredUser that was on show before the edit; it decides from that snapshot what was
 * changed, so the moment it is loaded matters.
 */
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include "CClaSet.h"
#include "CUserSet.h"
#include "Database.h"
#include "LoginService.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "UserAdmin.h"
#include "UserFixture.h"

// Adding and changing users as the users dialog does, over a real USERS table.
class tst_UserAdmin final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before each data row too, so a row that adds CLERK does not meet the CLERK of
        // the row before.
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    }

    void nameProblem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("latin") << "CLERK" << true;
        QTest::newRow("arabic with inner space") << QStringLiteral("أحمد علي") << true;
        // Characters with a meaning in SQL text or patterns must reach the table as plain data;
        // the name is looked up again after the insert.
        QTest::newRow("quote and asterisk") << "O'NEIL*" << true;
        QTest::newRow("inner dots") << "A..B" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("slash") << "A/B" << false;
        QTest::newRow("backslash") << "A\\B" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        // Inner dots pass but a final one does not. Windows drops a trailing dot or space from a
        // folder name, so there this name would coincide with ALI.
        QTest::newRow("trailing dot") << "ALI." << false;
        QTest::newRow("leading space") << " ALI" << false;
        QTest::newRow("trailing space") << "ALI " << false;
        QTest::newRow("newline") << "A\nB" << false;
        QTest::newRow("tab") << "A\tB" << false;
        // Escape is a control character but not white space, so a check for white space alone
        // would let it through.
        QTest::newRow("escape") << QStringLiteral("A\x1b") << false;
    }

    void nameProblem()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(UserAdmin::nameProblem(name).isEmpty(), usable);

        // An unusable name is refused before anything is written.
        UserEntry entry;
        entry.name = name;
        entry.password = QStringLiteral("pw");
        QString error;
        QCOMPARE(admin().addUser(entry, &error), usable);
        // One comparison covers both cases: a refusal gives nameProblem's own text, and a
        // successful add leaves the error empty just as nameProblem does.
        QCOMPARE(error, UserAdmin::nameProblem(name));
        // The table itself is read back, so a refused name that was written anyway would be found.
        QCOMPARE(userNames().contains(name), usable);
    }

    // Each grid row lands in its own field, and login grants exactly what was marked.
    void permissionRowWritesItsField_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("permission"); // -1: no check reads it
        // The order is part of the test: a position here is the index into permissionRows() and
        // into UserEntry's permissions.
        const QStringList fields = {"ScanneBask", "FaxBask", "FilesBask", "constant",
                                    "classes", "docser", "fileser", "docadd",
                                    "docmod", "docdel", "docnew", "printjob"};
        // Runs parallel to fields. The field name does not always suggest the right: FilesBask at
        // index 2 gives Users and fileser at index 6 gives Search, while docser at index 5 gives
        // none that is checked.
        const QList<int> checked = {-1, -1, int(Permission::Users), int(Permission::Constant),
                                    int(Permission::Classes), -1, int(Permission::Search),
                                    int(Permission::Add), int(Permission::Modify),
                                    int(Permission::Delete), -1, int(Permission::Print)};
        // Row labels count from 1 but the data from 0, so index 2 is reported as "3 FilesBask".
        for (int row = 0; row < fields.size(); ++row)
            QTest::addRow("%d %s", row + 1, qPrintable(fields.at(row)))
                << row << fields.at(row) << checked.at(row);
    }

    void permissionRowWritesItsField()
    {
        QFETCH(int, row);
        QFETCH(QString, field);
        QFETCH(int, permission);
        QCOMPARE(UserAdmin::permissionRows().at(row).field, field);

        UserEntry entry = newEntry(QStringLiteral("CLERK"), QStringLiteral("pw"));
        // Only one flag is set, so a value that lands in a neighbouring field shows up below.
        entry.permissions[row] = true;
        QString error;
        QVERIFY2(admin().addUser(entry, &error), qPrintable(error));

        // The row is read with plain SQL and not through loadUser, where the same mistake in
        // writing and reading would cancel out.
        QSqlQuery query(Database::connection(m_fixture->dataDir(), DbFile::Users));
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM USERS WHERE \"user\" = 'CLERK'")));
        QVERIFY(query.next());
        // A marked right is stored as 7 and the others must read as 0. toInt also turns NULL into
        // 0, so this does not tell the two apart.
        for (const PermissionRow &other : UserAdmin::permissionRows())
            QCOMPARE(query.value(other.field).toInt(), other.field == field ? 7 : 0);

        // The user was added as CLERK and logs in as clerk: letter case does not count in names.
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "clerk", "pw");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        // Every permission is compared, not just the expected one, so a right granted by accident
        // fails too. In a row with -1, none of the eight may be granted.
        for (Permission p : {Permission::Constant, Permission::Users, Permission::Classes,
                             Permission::Search, Permission::Print, Permission::Add,
                             Permission::Delete, Permission::Modify})
            QCOMPARE(login.user.isGranted(p), int(p) == permission);
    }

    void newUserLogsInWithItsPasswordAndClasses_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("classList");
        // With no class the list is a single mark, not an empty text.
        QTest::newRow("no class") << QStringList() << "@";
        // Each code is followed by a mark, and the given order is kept: 12 stays ahead of 3 and is
        // not sorted by number.
        QTest::newRow("two classes in grid order") << QStringList{"12", "3"} << "@12@3@";
    }

    void newUserLogsInWithItsPasswordAndClasses()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, classList);
        UserEntry entry = newEntry(QStringLiteral("أحمد"), QStringLiteral("sécret"));
        entry.classCodes = codes;
        // The pattern is uneven so that flags stored shifted or in reverse order would not compare
        // equal.
        entry.workflow = {true, false, true, false, false, false, true, true};
        QString error;
        QVERIFY2(admin().addUser(entry, &error), qPrintable(error));

        const QString stored = m_fixture->storedPassword(entry.name);
        QVERIFY(PasswordHash::isHashed(stored));
        QVERIFY(!stored.contains(entry.password));

        // Passwords, unlike names, depend on letter case, and for é against É as well as for plain
        // Latin letters.
        QCOMPARE(LoginService::check(m_fixture->dataDir(), entry.name, "SÉCRET").status,
                 LoginResult::Status::WrongPassword);
        const LoginResult login = LoginService::check(m_fixture->dataDir(), entry.name, "sécret");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QCOMPARE(login.user.classList, classList);

        StoredUser user;
        bool found = false;
        // The return value tells whether the read worked and found tells whether the user exists,
        // so both are checked.
        QVERIFY(admin().loadUser(entry.name, &user, &found, &error));
        QVERIFY(found);
        QCOMPARE(user.workflow, entry.workflow);
        QCOMPARE(user.classList, classList);
        // Code 1 is not granted but is the beginning of 12. In @12@3@ there is no @1@, so hasClass
        // has to match a whole code between marks.
        for (const QString &code : {QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("1")})
            QCOMPARE(user.hasClass(code), codes.contains(code));
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("same name") << "MASTER" << "pw" << UserAdmin::duplicateNameMessage();
        // Names that differ only in letter case count as the same user, so a second one cannot be
        // added.
        QTest::newRow("same name in another case") << "master" << "pw" << UserAdmin::duplicateNameMessage();
        QTest::newRow("no password") << "CLERK" << "" << UserAdmin::emptyPasswordMessage();
    }

    void addRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Pins the exact message, whose leading space is part of the text.
        QCOMPARE(UserAdmin::duplicateNameMessage(), QStringLiteral(" يوجد مستخدم بنفس الاسم"));
        QString error;
        QVERIFY(!admin().addUser(newEntry(name, password), &error));
        QCOMPARE(error, message);
        // After a refusal the table must still hold MASTER alone.
        QCOMPARE(userNames(), QStringList{"MASTER"});
    }

    void modifyPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty keeps the stored one") << "";
        QTest::newRow("typed replaces it") << "new-pw";
    }

    void modifyPassword()
    {
        QFETCH(QString, typed);
        // The user starts without the Users right, so the grant seen at login must come from the
        // modify call. It is stored as clerk and addressed as CLERK to show that the lookup
        // ignores letter case.
        QVERIFY(m_fixture->addUser({QStringLiteral("clerk"), PasswordHash::hash("old-pw"), 0}));
        const QString before = m_fixture->storedPassword("clerk");

        UserEntry entry = newEntry(QStringLiteral("clerk"), typed);
        entry.permissions[2] = true; // users
        QString error;
        QVERIFY2(modify(QStringLiteral("CLERK"), entry, &error), qPrintable(error));

        const QString after = m_fixture->storedPassword("clerk");
        QVERIFY(PasswordHash::isHashed(after));
        // Hashes are salted, so hashing even the same password again would change the text. Equal
        // texts therefore mean that the stored value was left alone.
        QCOMPARE(after == before, typed.isEmpty());
        // Exactly one of the two passwords may work: old-pw when nothing was typed, new-pw when it
        // was. Checking the other one catches a login that accepts anything.
        const QString works = typed.isEmpty() ? QStringLiteral("old-pw") : typed;
        const QString fails = typed.isEmpty() ? QStringLiteral("new-pw") : QStringLiteral("old-pw");
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "clerk", works);
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QVERIFY(login.user.isGranted(Permission::Users));
        QCOMPARE(LoginService::check(m_fixture->dataDir(), "clerk", fails).status,
                 LoginResult::Status::WrongPassword);
    }

    void modifyRenames()
    {
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 7, "@3@"}));
        // The empty password keeps pw, but unmarked rights are a real change: CLERK was shown with
        // Users, newEntry marks nothing, and so the right is taken away.
        UserEntry entry = newEntry(QStringLiteral("SALEM"), QString());
        entry.classCodes = {"5"};
        QString error;
        QVERIFY2(modify(QStringLiteral("clerk"), entry, &error), qPrintable(error));
        // Still two users: the row was renamed in place and no second one was added.
        QCOMPARE(userNames(), (QStringList{"MASTER", "SALEM"}));
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "SALEM", "pw");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QCOMPARE(login.user.classList, QStringLiteral("@5@"));
        QVERIFY(!login.user.isGranted(Permission::Users));

        // A change of letter case only is the same user, not a clash with itself.
        QVERIFY2(modify(QStringLiteral("SALEM"), newEntry("Salem", ""), &error),
                 qPrintable(error));
        // Letter case is ignored when names are compared but kept when they are stored.
        QCOMPARE(userNames(), (QStringList{"MASTER", "Salem"}));
    }

    // Two administrators have the same user open; each Modify writes only what its own
    // dialog changed, and a value both changed is not overwritten by the second.
    void modifyKeepsWhatOthersChanged()
    {
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 0, "@3@"}));
        // Both snapshots have to be taken before either write. Loaded after the first write, the
        // second would already contain that change and no conflict could arise.
        const StoredUser shownToFirst = shownUser("CLERK");
        const StoredUser shownToSecond = shownUser("CLERK");
        // Indexes into permissionRows(): 2 is FilesBask, which gives the Users right, and 4 is
        // classes.
        constexpr int UsersRow = 2;
        constexpr int ClassesRow = 4;

        // entryOf takes the class codes separately, so code 3 restates the @3@ on show and the
        // class list counts as unchanged.
        UserEntry first = entryOf("CLERK", shownToFirst, {"3"});
        first.permissions[ClassesRow] = true;
        QString error;
        QVERIFY2(admin().modifyUser("CLERK", shownToFirst, first, &error), qPrintable(error));

        // This snapshot still shows Classes unmarked. Writing the whole entry would clear the
        // right the first administrator just gave; only Users differs from the snapshot, so only
        // that may be written.
        UserEntry second = entryOf("CLERK", shownToSecond, {"3"});
        second.permissions[UsersRow] = true;
        QVERIFY2(admin().modifyUser("CLERK", shownToSecond, second, &error), qPrintable(error));
        LoginUser clerk = LoginService::check(m_fixture->dataDir(), "CLERK", "pw").user;
        QVERIFY(clerk.isGranted(Permission::Classes));
        QVERIFY(clerk.isGranted(Permission::Users));

        // Both change the class list from what they were shown: the second is told, and the
        // first one's list stays.
        first = entryOf("CLERK", shownToFirst, {"7"});
        // Accepted although the snapshot is older than both grants. The unmarked rights equal what
        // was shown, so they are no change, and the table still holds the @3@ from which the list
        // is being changed.
        QVERIFY2(admin().modifyUser("CLERK", shownToFirst, first, &error), qPrintable(error));
        second = entryOf("CLERK", shownToSecond, {"12"});
        second.password = QStringLiteral("other");
        // The second was shown @3@ and wants 12, but the table now holds @7@, so the change is
        // refused.
        QVERIFY(!admin().modifyUser("CLERK", shownToSecond, second, &error));
        QCOMPARE(error, CUserSet::conflictMessage());
        // Logging in with pw also proves that the new password in the refused entry was not
        // written: one conflict holds back the whole entry.
        clerk = LoginService::check(m_fixture->dataDir(), "CLERK", "pw").user;
        QCOMPARE(clerk.classList, QStringLiteral("@7@"));
        QVERIFY(clerk.isGranted(Permission::Classes));
    }

    void modifyRefusals_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("message");
        // CLERK may change the case of his own name, but a name that matches another user in any
        // case is taken.
        QTest::newRow("name of another user") << "CLERK" << "master" << UserAdmin::duplicateNameMessage();
        QTest::newRow("unusable new name") << "CLERK" << "../X" << UserAdmin::nameProblem("../X");
        // shownUser finds nobody and returns a default StoredUser; modifyUser must then report the
        // unknown user and not insert one.
        QTest::newRow("user gone") << "NOBODY" << "NOBODY" << LoginService::unknownUserMessage();
    }

    void modifyRefusals()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, message);
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 7, "@3@"}));
        QString error;
        // The entry differs in password, rights and classes too, so a partial write before the
        // refusal would show in the login below.
        QVERIFY(!modify(oldName, newEntry(newName, "other"), &error));
        QCOMPARE(error, message);
        QCOMPARE(userNames(), (QStringList{"MASTER", "CLERK"}));
        QCOMPARE(LoginService::check(m_fixture->dataDir(), "CLERK", "pw").user.classList,
                 QStringLiteral("@3@"));
    }

    // A write the engine refuses for another reason than a repeated name gives the engine's
    // own text and leaves the table as it was.
    void refusedWriteGivesEngineText()
    {
        // Added before the triggers exist, since the insert trigger would refuse this row as well.
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 7, "@3@"}));
        QSqlQuery query(Database::connection(m_fixture->dataDir(), DbFile::Users));
        // Triggers are kept in the database itself, so they also act on statements that UserAdmin
        // issues. RAISE(ABORT) undoes the statement and hands its text back as the engine's error.
        QVERIFY(query.exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON USERS "
                           "BEGIN SELECT RAISE(ABORT, 'writes are refused here'); END"));
        QVERIFY(query.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON USERS "
                           "BEGIN SELECT RAISE(ABORT, 'writes are refused here'); END"));

        QString error;
        QVERIFY(!modify("CLERK", newEntry("CLERK", "new"), &error));
        QVERIFY2(error.contains("writes are refused here"), qPrintable(error));
        QVERIFY(!admin().addUser(newEntry("SALEM", "pw"), &error));
        QVERIFY2(error.contains("writes are refused here"), qPrintable(error));

        QCOMPARE(userNames(), (QStringList{"MASTER", "CLERK"}));
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "CLERK", "pw");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        // CLERK had the Users right and the refused entry left it unmarked, so finding it still
        // granted shows that nothing was applied.
        QVERIFY(login.user.isGranted(Permission::Users));
    }

    // A class added in the classification dialog joins the adding user's stored list: only
    // the mark is added, his rights and the other users stay.
    void grantClassAddsTheMark_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The list already ends in a mark, so only the code and a closing mark are added: @3@ and
        // 12@ make @3@12@.
        QTest::newRow("appended") << "@3@" << "@3@12@";
        QTest::newRow("fresh list") << "@" << "@12@";
        // Without any mark to build on, the opening one has to be written as well.
        QTest::newRow("empty list") << "" << "@12@";
        // Granting again is a success that changes nothing, neither by doubling the code nor by
        // moving it.
        QTest::newRow("already granted") << "@12@3@" << "@12@3@";
        // @112@ contains 12@ but not @12@, so the search must include the marks on both sides.
        QTest::newRow("only a look-alike") << "@112@" << "@112@12@";
    }
    void grantClassAddsTheMark()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 7, before}));
        // OMAR is the bystander: an update that is not limited to the named user would change his
        // list too.
        QVERIFY(m_fixture->addUser({QStringLiteral("OMAR"), PasswordHash::hash("pw"), 0, "@3@"}));
        QString error;
        QVERIFY2(admin().grantClass(QStringLiteral("clerk"), QStringLiteral("12"), &error), qPrintable(error));
        const LoginUser clerk = LoginService::check(m_fixture->dataDir(), "CLERK", "pw").user;
        QCOMPARE(clerk.classList, after);
        QVERIFY(clerk.isGranted(Permission::Users));
        QCOMPARE(LoginService::check(m_fixture->dataDir(), "OMAR", "pw").user.classList, QStringLiteral("@3@"));
        // Read through loadUser, which needs no password, unlike the logins used for the other
        // two.
        QCOMPARE(shownUser("MASTER").classList, QStringLiteral("@"));
    }

    void grantClassRefusals()
    {
        QString error;
        QVERIFY(!admin().grantClass(QStringLiteral("NOBODY"), QStringLiteral("12"), &error));
        QCOMPARE(error, LoginService::unknownUserMessage());

        QSqlQuery query(Database::connection(m_fixture->dataDir(), DbFile::Users));
        QVERIFY(query.exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON USERS "
                           "BEGIN SELECT RAISE(ABORT, 'writes are refused here'); END"));
        // MASTER exists, so this call gets past the unknown-user check and fails at the update
        // itself.
        QVERIFY(!admin().grantClass(QStringLiteral("MASTER"), QStringLiteral("12"), &error));
        QVERIFY2(error.contains("writes are refused here"), qPrintable(error));
        QCOMPARE(shownUser("MASTER").classList, QStringLiteral("@"));
    }

    void listsInTableOrder()
    {
        // ZED goes in before ALI, so a list sorted by name would fail the comparison.
        QVERIFY(m_fixture->addUser({QStringLiteral("ZED"), {}, 0}));
        QVERIFY(m_fixture->addUser({QStringLiteral("ALI"), {}, 0}));
        QCOMPARE(userNames(), (QStringList{"MASTER", "ZED", "ALI"}));

        // The codes are added as 12 and then 3, so sorting by number would swap them. Each class
        // takes its own record set through open, addNew, filling the fields and update; the row is
        // written by the last step.
        for (const auto &[code, name] : {std::pair{"12", "عقود"}, std::pair{"3", "مراسلات"}}) {
            CClaSet classes(m_fixture->dataDir());
            QVERIFY(classes.open() && classes.addNew());
            classes.m_s1 = QString::fromUtf8(code);
            classes.m_s2 = QString::fromUtf8(name);
            QVERIFY2(classes.update(), qPrintable(classes.lastError()));
        }
        QList<ClassRow> rows;
        QString error;
        QVERIFY2(admin().loadClasses(&rows, &error), qPrintable(error));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).code, QStringLiteral("12"));
        QCOMPARE(rows.at(0).name, QStringLiteral("عقود"));
        QCOMPARE(rows.at(1).code, QStringLiteral("3"));

        StoredUser user;
        // Starts as true so that the check proves loadUser clears it. A user who does not exist is
        // no error: the call succeeds and reports him through found.
        bool found = true;
        QVERIFY(admin().loadUser(QStringLiteral("NOBODY"), &user, &found, &error));
        QVERIFY(!found);
    }

    void unusableDatabaseFolder_data()
    {
        QTest::addColumn<bool>("notADatabase");
        QTest::newRow("missing folder") << false;
        QTest::newRow("file that is not a database") << true;
    }

    void unusableDatabaseFolder()
    {
        QFETCH(bool, notADatabase);
        QTemporaryDir dir;
        // This subfolder is never created, so there is no place for a database file.
        QString dataDir = dir.filePath("missing");
        if (notADatabase) {
            // Here the folder exists and a file lies at the database's path, but its contents are
            // no database. The QFile goes out of scope with this block, which closes and flushes
            // it before UserAdmin reads the path.
            dataDir = dir.path();
            QFile file(Database::filePath(dataDir, DbFile::Users));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        const UserAdmin broken(dataDir);
        QStringList names;
        QString error;
        QVERIFY(!broken.loadUserNames(&names, &error));
        QVERIFY(!error.isEmpty());
        // Cleared so that the next check cannot pass on the text left by loadUserNames.
        error.clear();
        QVERIFY(!broken.addUser(newEntry("CLERK", "pw"), &error));
        QVERIFY(!error.isEmpty());
        if (notADatabase) {
            QFile file(Database::filePath(dataDir, DbFile::Users));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The failed add must leave a file it cannot read byte for byte as it was, and not
            // replace it with a new database.
            QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
        }
    }

private:
    // Each call makes a new object, so whatever one call sees of an earlier one has come through
    // the database.
    UserAdmin admin() const { return UserAdmin(m_fixture->dataDir()); }

    // Modify as the users dialog does it: from the rights shown when the user was selected.
    bool modify(const QString &oldName, const UserEntry &entry, QString *error) const
    {
        // The snapshot is read immediately before the write, so no conflict arises here. Tests of
        // conflicts call modifyUser directly with an older snapshot.
        return admin().modifyUser(oldName, shownUser(oldName), entry, error);
    }

    StoredUser shownUser(const QString &name) const
    {
        StoredUser user;
        bool found = false;
        QString error;
        // QVERIFY leaves by a plain return, which a function with a result cannot use, so a failed
        // read is only logged. A user who is not found logs nothing and gives a default
        // StoredUser.
        if (!admin().loadUser(name, &user, &found, &error))
            qWarning() << error;
        return user;
    }

    // The entry the dialog builds from a shown user when nothing is changed.
    static UserEntry entryOf(const QString &name, const StoredUser &user, const QStringList &classCodes)
    {
        // The password stays empty, which modifyUser takes as keeping the stored one.
        UserEntry entry;
        entry.name = name;
        entry.permissions = user.permissions;
        entry.workflow = user.workflow;
        entry.classCodes = classCodes;
        return entry;
    }

    static UserEntry newEntry(const QString &name, const QString &password)
    {
        // Rights, workflow and classes keep their defaults. For an add this is a user without
        // rights; for a modify it means taking away whatever was shown as marked.
        UserEntry entry;
        entry.name = name;
        entry.password = password;
        return entry;
    }

    QStringList userNames() const
    {
        QStringList names;
        QString error;
        // After a failed read the list is returned as it stands, and the caller's comparison with
        // the expected names reports the failure.
        if (!admin().loadUserNames(&names, &error))
            qWarning() << error;
        return names;
    }

    // Owns the database folder that admin() points to, so it has to stay alive while a test uses
    // UserAdmin.
    std::unique_ptr<UserFixture> m_fixture;
};

QTEST_GUILESS_MAIN(tst_UserAdmin)
#include "tst_UserAdmin.moc"
