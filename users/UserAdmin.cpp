/*
 * Translates between rows of table USERS and the plain structures StoredUser and UserEntry, and
 * applies the rules for names, passwords and simultaneous changes. A write looks the name up with
 * UserLookup::find(), opens the row with addNew() or edit(), sets the members of the CUserSet and
 * stores them with update(). Each operation opens a CUserSet of its own, so only the database path
 * lasts from one call to the next. Methods that can fail return false and leave the reason in the
 * caller's error text; the texts for the status line are built here as well.
 */
#include "UserAdmin.h"

#include "CClaSet.h"
#include "CUserSet.h"
#include "ClassMarks.h"
#include "LoginService.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "UserLookup.h"

#include <algorithm>

namespace {

// Returns false so that a caller can store the reason and leave in one statement. error may be
// null; the text is then dropped.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

int permissionValue(bool granted)
{
    return granted ? PermissionGranted : 0;
}

// The position in this array is the index into WorkflowRights: storedUserOf(), fill() and
// modifyUser() all pair workflow[i] with entry i. Changing the order would silently give users
// each other's kind of right.
const std::array<int CUserSet::*, WorkflowRightCount> workflowMembers = {
    &CUserSet::m_ex1, &CUserSet::m_ex2, &CUserSet::m_ex3, &CUserSet::m_ex4,
    &CUserSet::m_ex5, &CUserSet::m_ex6, &CUserSet::m_ex7, &CUserSet::m_ex8,
};

} // namespace

bool StoredUser::hasClass(const QString &code) const
{
    return ClassMarks::contains(classList, code);
}

UserAdmin::UserAdmin(const QString &dataDir)
    : m_dataDir(dataDir)
{
}

const QList<PermissionRow> &UserAdmin::permissionRows()
{
    // The position of a row is the index into the permissions of StoredUser and UserEntry;
    // permissions[2], for example, is FilesBask. Moving a row therefore changes what an index
    // means everywhere, and the loops that run to PermissionCount need at least that many rows
    // here.
    static const QList<PermissionRow> rows = {
        {QStringLiteral("السكانر"), QStringLiteral("ScanneBask"), &CUserSet::m_ScanneBask},
        {QStringLiteral("فتح محتوى المعلومات"), QStringLiteral("FaxBask"), &CUserSet::m_FaxBask},
        {QStringLiteral("المستخدمين"), QStringLiteral("FilesBask"), &CUserSet::m_FilesBask},
        {QStringLiteral("الثوابت"), QStringLiteral("constant"), &CUserSet::m_constant},
        {QStringLiteral("التصنيفات"), QStringLiteral("classes"), &CUserSet::m_classes},
        {QStringLiteral("بحث عن وثائق"), QStringLiteral("docser"), &CUserSet::m_docser},
        {QStringLiteral("بحث عن ملفات"), QStringLiteral("fileser"), &CUserSet::m_fileser},
        {QStringLiteral("اضافة وثيقة"), QStringLiteral("docadd"), &CUserSet::m_docadd},
        {QStringLiteral("تعديل وثيقة"), QStringLiteral("docmod"), &CUserSet::m_docmod},
        {QStringLiteral("حذف وثيقة"), QStringLiteral("docdel"), &CUserSet::m_docdel},
        {QStringLiteral("وثيقة جديدة"), QStringLiteral("docnew"), &CUserSet::m_docnew},
        {QStringLiteral("تمكين الطباعة"), QStringLiteral("printjob"), &CUserSet::m_printjob},
    };
    return rows;
}

QStringList UserAdmin::workflowRightTexts()
{
    return {QStringLiteral("الجهة"), QStringLiteral("الطبع"), QStringLiteral("التجليد"),
            QStringLiteral("المستودع"), QStringLiteral("جديد"), QStringLiteral("تعديل"),
            QStringLiteral("انهاء"), QStringLiteral("حذف")};
}

QString UserAdmin::nameProblem(const QString &name)
{
    // The name becomes a folder under the database folder, which is often a share on a
    // Windows or Samba server: besides separators and control characters, such servers drop
    // a trailing dot or space, so "ALI." would land in the folder of "ALI".
    if (name.trimmed().isEmpty())
        return QStringLiteral("اكتب اسم المستخدم");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("اسم المستخدم يصبح اسم مجلد ملفاته المستلمة، فلا يجوز أن يحتوي على / أو \\");
    for (const QChar c : name) {
        // The line and paragraph separators are named one by one because Unicode does not class
        // them as control characters, so the category test alone would let them through.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return QStringLiteral("لا يجوز أن يحتوي اسم المستخدم على رموز تحكم");
    }
    // The first check has already refused an empty name, so front() and back() have a character to
    // return.
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("لا يجوز أن يبدأ اسم المستخدم أو ينتهي بمسافة");
    // This also catches "." and "..", which would otherwise name USERS itself or the folder above
    // it.
    if (name.endsWith(QLatin1Char('.')))
        return QStringLiteral("اسم المستخدم يصبح اسم مجلد ملفاته المستلمة، فلا يجوز أن ينتهي بنقطة");
    return {};
}

QString UserAdmin::duplicateNameMessage()
{
    return QStringLiteral(" يوجد مستخدم بنفس الاسم");
}

namespace {

QString rightsText(const UserEntry &entry)
{
    const auto granted = std::count(entry.permissions.begin(), entry.permissions.end(), true);
    return QStringLiteral("الصلاحيات الممنوحة: %1 من %2، التصنيفات: %3")
        .arg(granted)
        .arg(PermissionCount)
        .arg(entry.classCodes.size());
}

} // namespace

QString UserAdmin::savedMessage(const UserEntry &entry)
{
    // Both texts go in through a single arg() call, which replaces the markers in one pass: a user
    // name that happens to contain %2 is stored in the text as it stands.
    return QStringLiteral("حُفظ المستخدم الجديد %1 (%2).").arg(entry.name, rightsText(entry));
}

QString UserAdmin::modifiedMessage(const QString &oldName, const UserEntry &entry)
{
    // A rename shows both names, the old one first, since that is the name the administrator
    // selected.
    const QString who = entry.name == oldName
        ? entry.name
        : QStringLiteral("%1 (باسمه الجديد %2)").arg(oldName, entry.name);
    const QString password = entry.password.isEmpty() ? QStringLiteral("كلمة المرور كما هي")
                                                      : QStringLiteral("كلمة مرور جديدة");
    return QStringLiteral("حُفظت تعديلات المستخدم %1 (%2، %3). تسري عند دخوله التالي.")
        .arg(who, rightsText(entry), password);
}

QString UserAdmin::emptyPasswordMessage()
{
    return QStringLiteral("اكتب كلمة المرور للمستخدم الجديد");
}

bool UserAdmin::loadUserNames(QStringList *names, QString *error) const
{
    CUserSet users(m_dataDir);
    if (!users.open(QStringLiteral("SELECT * FROM USERS ORDER BY \"رقم معرف\"")))
        return fail(error, users.lastError());
    names->clear();
    for (; !users.isEOF(); users.moveNext())
        names->append(users.m_user);
    // Asked again after the loop, so that a read that broke off midway is a failure and not a
    // short list. names then holds the rows read until that point.
    return users.lastError().isEmpty() || fail(error, users.lastError());
}

bool UserAdmin::loadClasses(QList<ClassRow> *classes, QString *error) const
{
    QString reason;
    *classes = ClassificationStore(m_dataDir).loadAll(&reason);
    // Success is told by the empty reason, not by the list: a table without classes gives an empty
    // list and true.
    return reason.isEmpty() || fail(error, reason);
}

// A name that is not in the table is no error: the result is true, *found is false and *user is
// reset to an empty StoredUser. When the lookup itself fails, neither is touched. Only error may
// be null.
bool UserAdmin::loadUser(const QString &name, StoredUser *user, bool *found, QString *error) const
{
    CUserSet users(m_dataDir);
    if (!UserLookup::find(users, name))
        return fail(error, users.lastError());
    *found = !users.isEOF();
    *user = *found ? storedUserOf(users) : StoredUser();
    return true;
}

// Only the exact value PermissionGranted (7) reads as granted. A row holding 3 shows as not
// granted, and modifyUser() leaves the 3 in place as long as that mark is not changed.
StoredUser UserAdmin::storedUserOf(const CUserSet &users)
{
    StoredUser user;
    const QList<PermissionRow> &rows = permissionRows();
    for (int i = 0; i < PermissionCount; ++i)
        user.permissions[i] = users.*(rows.at(i).member) == PermissionGranted;
    for (int i = 0; i < WorkflowRightCount; ++i)
        user.workflow[i] = users.*workflowMembers[i] == PermissionGranted;
    user.classList = users.m_s3;
    return user;
}

bool UserAdmin::fill(CUserSet &users, const UserEntry &entry, QString *error) const
{
    // Hashing comes first because it is the one step that can fail; the members are then still as
    // addNew() left them. An empty password leaves m_password alone.
    if (!entry.password.isEmpty()) {
        const QString hashed = PasswordHash::hash(entry.password);
        if (hashed.isEmpty())
            return fail(error, LoginService::hashFailedMessage());
        users.m_password = hashed;
    }
    users.m_user = entry.name;
    const QList<PermissionRow> &rows = permissionRows();
    for (int i = 0; i < PermissionCount; ++i)
        users.*(rows.at(i).member) = permissionValue(entry.permissions[i]);
    for (int i = 0; i < WorkflowRightCount; ++i)
        users.*workflowMembers[i] = permissionValue(entry.workflow[i]);
    users.m_s3 = ClassMarks::marksOf(entry.classCodes);
    return true;
}

bool UserAdmin::addUser(const UserEntry &entry, QString *error) const
{
    if (const QString problem = nameProblem(entry.name); !problem.isEmpty())
        return fail(error, problem);
    // LoginService never lets a user with an empty stored password in, so an account without one
    // would be of no use.
    if (entry.password.isEmpty())
        return fail(error, emptyPasswordMessage());

    // Login finds a user by name ignoring case in every alphabet, which is wider than the
    // table's own uniqueness rule; a second user that login could never reach is refused here.
    CUserSet users(m_dataDir);
    if (!UserLookup::find(users, entry.name))
        return fail(error, users.lastError());
    if (!users.isEOF())
        return fail(error, duplicateNameMessage());

    if (!users.addNew())
        return fail(error, users.lastError());
    if (!fill(users, entry, error))
        return false;
    if (users.update())
        return true;

    // Refused: most often another workstation added the same name meanwhile.
    const QString refusal = users.lastError();
    // The second lookup uses a set of its own, and the text of the refusal was kept before it.
    // That text is what the caller gets when the name is still free or when this lookup fails too.
    CUserSet check(m_dataDir);
    if (UserLookup::find(check, entry.name) && !check.isEOF())
        return fail(error, duplicateNameMessage());
    return fail(error, refusal);
}

// Three states of the user meet here: shown is what the dialog read, current is what the row holds
// now, and entry is what the administrator wants. Comparing them lets changes by two
// administrators to different permissions both survive. A clash gives up the whole change, never
// just a part of it.
bool UserAdmin::modifyUser(const QString &oldName, const StoredUser &shown, const UserEntry &entry,
                           QString *error) const
{
    // An unchanged name is not checked, so a user whose existing name breaks the present rules can
    // still be given other rights or a password.
    if (entry.name != oldName) {
        if (const QString problem = nameProblem(entry.name); !problem.isEmpty())
            return fail(error, problem);
        CUserSet other(m_dataDir);
        if (!UserLookup::find(other, entry.name))
            return fail(error, other.lastError());
        // Another row of that name, not merely the same user renamed in another case.
        if (!other.isEOF() && QString::compare(other.m_user, oldName, Qt::CaseInsensitive) != 0)
            return fail(error, duplicateNameMessage());
    }

    // Hashing takes a noticeable moment: done before the row is read for the change.
    QString hashed;
    if (!entry.password.isEmpty()) {
        hashed = PasswordHash::hash(entry.password);
        if (hashed.isEmpty())
            return fail(error, LoginService::hashFailedMessage());
    }

    CUserSet users(m_dataDir);
    if (!UserLookup::find(users, oldName))
        return fail(error, users.lastError());
    // The user was deleted or renamed after the dialog showed him.
    if (users.isEOF())
        return fail(error, LoginService::unknownUserMessage());
    if (!users.edit())
        return fail(error, users.lastError());

    // Each value is written only when this dialog changed it, and then only when nobody else
    // changed it since the dialog showed it (unless to the same value).
    const StoredUser current = storedUserOf(users);
    bool clash = false;
    // The early return is what keeps another administrator's work: with before false, now true and
    // wanted false, nothing is written and the permission granted meanwhile stays. With before
    // false and wanted true, 7 is written.
    const auto take = [&clash](int &member, bool before, bool now, bool wanted) {
        if (wanted == before)
            return;
        clash = clash || (now != before && now != wanted);
        member = permissionValue(wanted);
    };
    const QList<PermissionRow> &rows = permissionRows();
    for (int i = 0; i < PermissionCount; ++i)
        take(users.*(rows.at(i).member), shown.permissions[i], current.permissions[i], entry.permissions[i]);
    for (int i = 0; i < WorkflowRightCount; ++i)
        take(users.*workflowMembers[i], shown.workflow[i], current.workflow[i], entry.workflow[i]);
    const QString classList = ClassMarks::marksOf(entry.classCodes);
    // The class list is compared as one text, unlike the permissions. If the dialog showed class
    // 1, another workstation has since added 2 and this one adds 3, the texts all differ and the
    // change is refused. The same classes in another order also count as a change.
    if (classList != shown.classList) {
        clash = clash || (current.classList != shown.classList && current.classList != classList);
        users.m_s3 = classList;
    }
    // take() may already have set some members by now; leaving without update() means that none of
    // them reaches the table.
    if (clash) {
        users.cancelUpdate();
        return fail(error, CUserSet::conflictMessage());
    }
    if (entry.name != oldName)
        users.m_user = entry.name;
    // An empty hash means that no new password was typed, and the stored one stays.
    if (!hashed.isEmpty())
        users.m_password = hashed;
    return users.update() || fail(error, users.lastError());
}

// Adds one class to the user's list and leaves his other columns as they are. It works from the
// row as it is now, not from what a dialog showed, so a simultaneous change is merged and not
// refused.
bool UserAdmin::grantClass(const QString &name, const QString &code, QString *error) const
{
    // The edit writes s3 only while it still holds what was read; when another workstation
    // changed it in between, read it again and add the mark to that.
    constexpr int Attempts = 3;
    QString refusal;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // A new set for each attempt, so that the row is read afresh. If the first attempt loses
        // to a workstation that added class 2, the second reads the list with 2 in it and adds its
        // own code to that.
        CUserSet users(m_dataDir);
        if (!UserLookup::find(users, name))
            return fail(error, users.lastError());
        if (users.isEOF())
            return fail(error, LoginService::unknownUserMessage());
        if (!users.edit())
            return fail(error, users.lastError());
        const QString granted = ClassMarks::withCode(users.m_s3, code);
        // An unchanged text leaves nothing to write, so granting the same class twice succeeds
        // without an update.
        if (granted == users.m_s3)
            return true;
        users.m_s3 = granted;
        if (users.update())
            return true;
        refusal = users.lastError();
        // Only a conflict can be cured by reading again; any other refusal would come back, so it
        // ends the loop at once. After three conflicts the last refusal is reported.
        if (!users.lastWriteConflicted())
            break;
    }
    return fail(error, refusal);
}
