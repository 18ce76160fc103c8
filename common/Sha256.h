#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// SHA-256 through OpenSSL's libcrypto (which uses the processor's SHA instructions where it
// has them). Fed in pieces; hex() gives the 64 lower-case hexadecimal digits that
// sha256sum writes.
class Sha256 final
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(QByteArrayView bytes) { add(bytes.constData(), bytes.size()); }
    // The digest of everything added since the last reset; starts afresh afterwards.
    QByteArray hex();
    void reset();

    static QByteArray hexOf(QByteArrayView bytes);

    // The digest of a regular file read from its start to its end in blocks of buffer's size
    // (the buffer is the caller's, so a worker keeps one); *size gets the bytes read. Empty
    // with *error (the system's reason) when the file cannot be opened or read.
    static QByteArray hexOfFile(const QString &path, QByteArray &buffer, qint64 *size, QString *error = nullptr);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
