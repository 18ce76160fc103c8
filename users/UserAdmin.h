#pragma once

#include "ClassificationStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class CUserSet;

// One of the twelve general permissions: its text in the permissions grid and its USERS field.
struct PermissionRow
{
    QString text;
    QString field;
    int CUserSet::*member;
};

inline constexpr int PermissionCount = 12;
inline constexpr int WorkflowRightCount = 8;

using PermissionMarks = std::array<bool, PermissionCount>;  // in permissionRows() order
using WorkflowRights = std::array<bool, WorkflowRightCount>; // ex1..ex8

// The rights of a USERS row as the users dialog shows them; a field grants when it holds 7.
struct StoredUser
{
    PermissionMarks permissions{};
    WorkflowRights workflow{};
    QString classList; // `s3`

    bool hasClass(const QString &code) const;
};

// What the users dialog writes for a user.
struct UserEntry
{
    QString name;
    QString password; // as typed; on modify an empty one keeps the stored password
    PermissionMarks permissions{};
    QStringList classCodes; // codes of the marked classes, top to bottom
    WorkflowRights workflow{};
};

// Maintenance of table USERS for the users dialog: lists users and classes, reads a user's
// rights, adds users and changes them. Users are looked up as at login (letter case ignored,
// the name taken literally); passwords are stored as their hash. A user name also names the
// user's received-files folder, so names that would not make a plain folder name are refused.
// Every failure comes back as a text for the dialog to show; nothing is half written.
class UserAdmin final
{
public:
    explicit UserAdmin(const QString &dataDir);

    // The twelve general permissions in the order of the permissions grid.
    static const QList<PermissionRow> &permissionRows();
    // Texts of the eight print-job workflow rights, ex1..ex8.
    static QStringList workflowRightTexts();

    // Why name cannot be a user name, or an empty text when it can.
    static QString nameProblem(const QString &name);

    static QString duplicateNameMessage(); // " يوجد مستخدم بنفس الاسم"
    // What the users dialog says once a user was stored: his name, how many permissions and
    // classes he holds.
    static QString savedMessage(const UserEntry &entry);
    static QString modifiedMessage(const QString &oldName, const UserEntry &entry);
    static QString emptyPasswordMessage();

    // Names of all users in table order.
    bool loadUserNames(QStringList *names, QString *error) const;
    // All classes in `sn` order.
    bool loadClasses(QList<ClassRow> *classes, QString *error) const;

    // The rights of the user named name. true with *found false when there is no such user.
    bool loadUser(const QString &name, StoredUser *user, bool *found, QString *error) const;

    // Appends a user. A name already in use (as login sees it), an unusable name or an empty
    // password is refused with its message.
    bool addUser(const UserEntry &entry, QString *error) const;

    // Changes the user now named oldName from shown (his rights as loadUser() gave them when
    // the dialog showed him) to entry, writing only what differs between the two, so that
    // what another administrator changed meanwhile in other rights stays. A right (or the
    // class list) changed here that was also changed elsewhere since shown is not overwritten:
    // nothing is written and *error says so. A new name must be usable and not in use by
    // another user; the old name, even one that would be refused today, may be kept. An empty
    // entry.password keeps the stored password. A refused write leaves the row as it was and
    // gives the engine's text.
    bool modifyUser(const QString &oldName, const StoredUser &shown, const UserEntry &entry,
                    QString *error) const;

    // Adds the class with this code to the class list of the user named name, as stored now:
    // only `s3` is written, and only the mark is added, so what another workstation changed
    // in that row (the class list included) stays. true when the mark is stored (or was there
    // already); false with *error when there is no such user or the row cannot be written.
    bool grantClass(const QString &name, const QString &code, QString *error) const;

private:
    bool fill(CUserSet &users, const UserEntry &entry, QString *error) const;
    static StoredUser storedUserOf(const CUserSet &users);

    QString m_dataDir;
};
