/*
 * Turns passwords into Argon2id text and checks typed ones against it; a stored value without the
 * hash prefix is compared directly instead. hash() and verify() go through init() before they use
 * libsodium, so callers need no set-up call. The cost switch is atomic and is read by hash()
 * alone.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <atomic>

namespace PasswordHash {

namespace {

std::atomic_bool s_minimumCost{false};

const QLatin1StringView HashPrefix("$argon2id$");

} // namespace

bool init()
{
    // sodium_init() is itself safe to call repeatedly and from several threads: 0 the first
    // time, 1 when already initialised, -1 on failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hash(const QString &password)
{
    if (!init())
        return {};
    // Read once, so both limits come from the same setting even if another thread switches it
    // meanwhile.
    const bool minimum = s_minimumCost.load();
    const unsigned long long ops =
        minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;

    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              ops, mem, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHashed(const QString &stored)
{
    return stored.startsWith(HashPrefix);
}

bool verify(const QString &stored, const QString &typed)
{
    if (!isHashed(stored))
        return stored == typed;
    if (!init())
        return false;
    const QByteArray text = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    // A damaged hash text also gives a non-zero result, so it is answered like a wrong password.
    return crypto_pwhash_str_verify(text.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
        == 0;
}

void useMinimumCost(bool on)
{
    s_minimumCost.store(on);
}

} // namespace PasswordHash
