/*
 * Computes SHA-256 digests as lower-case hex over one reusable OpenSSL context. The constructor
 * starts a digest, add() feeds it any number of pieces, and hex() finishes it and starts the next;
 * the two static helpers run that cycle on a local object.
 */
#include "Sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

struct Sha256::Context
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr);
}

void Sha256::add(const char *data, qsizetype size)
{
    // Skips empty input and keeps a negative size from turning into a huge size_t.
    if (size > 0)
        EVP_DigestUpdate(m_context->ctx, data, size_t(size));
}

QByteArray Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx, digest, &length);
    // A finished context takes no more data until it is initialised again. A second hex() without
    // add() therefore gives the digest of no bytes, not the previous one.
    reset();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray Sha256::hexOf(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

// The caller's buffer can serve many files: it gets 1 MiB only when empty, otherwise its own size
// sets the read size. An empty result means failure, since even an empty file has a 64-character
// digest; *size is written only on success.
QByteArray Sha256::hexOfFile(const QString &path, QByteArray &buffer, qint64 *size, QString *error)
{
    if (buffer.isEmpty())
        buffer.resize(1 << 20);
    // Non-blocking open: a pipe put under a stored name must not hold the reader; a regular
    // file ignores the flag afterwards.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return QByteArray();
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 hash;
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved because close() may change errno before the message is made.
            const int saved = errno;
            ::close(fd);
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(saved));
            return QByteArray();
        }
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
        total += n;
    }
    ::close(fd);
    if (size)
        *size = total;
    return hash.hex();
}
