#pragma once

#include <QString>

// Stored form of user passwords: libsodium's Argon2id text ("$argon2id$v=19$m=...,t=...,p=1$
// salt$hash", ASCII, under 128 characters). Older user tables hold passwords as plain text;
// verify() still accepts those so that such tables keep working until they are re-stored.
namespace PasswordHash {

// Initialises libsodium once per process; false when the library cannot be used.
// hash() and verify() call it themselves.
bool init();

// The Argon2id text of password with a fresh salt (interactive cost); empty on failure
// (libsodium unusable or out of memory).
QString hash(const QString &password);

// True when stored is in the hash form written by hash().
bool isHashed(const QString &stored);

// Hashed stored value: Argon2id verification with the parameters the text carries.
// Anything else is a legacy plain password, compared exactly and case-sensitively.
bool verify(const QString &stored, const QString &typed);

// Lets tests hash with libsodium's minimum cost instead of the interactive one (64 MiB per
// hash). Verification is unaffected: it reads its parameters from the stored text.
void useMinimumCost(bool on);

} // namespace PasswordHash
