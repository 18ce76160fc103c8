#pragma once

#include <QString>

class CUserSet;

// Finds the USERS row of a login name: the first row, in table order, whose `user` equals the
// name when letter case is ignored. The name is compared in code, never placed in SQL, so
// quotes and the wildcard characters * % _ in it match only themselves; the comparison folds
// case for every alphabet, not only for ASCII as SQLite's NOCASE would.
namespace UserLookup {

// Opens users on the USERS table and positions it on the matching row, or at end-of-file when
// no row matches. false (with users.lastError()) when the table or one of its rows cannot be
// read: the name may then belong to a row that was not reached.
bool find(CUserSet &users, const QString &name);

} // namespace UserLookup
