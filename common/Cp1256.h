#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Arabic Windows code page 1256, the encoding of every text in the system's fixed-size files.
// Backed by QStringDecoder/QStringEncoder("windows-1256"), which Debian's Qt provides through ICU.
namespace Cp1256 {

// True when the platform can convert code page 1256; checked once at start-up.
bool isAvailable();

// Text -> bytes; a character the code page lacks becomes '?'.
QByteArray encode(const QString &text);

// Bytes -> text (every byte maps to one character).
QString decode(QByteArrayView bytes);

// The text of a zero-terminated field: the bytes before the first zero byte, or the whole
// field when it holds none.
QString decodeZeroTerminated(QByteArrayView field);

// Encodes as many leading characters of text as fit in maxBytes bytes, never splitting a
// character (a surrogate pair counts as one character and encodes to one '?').
QByteArray encodeFitting(const QString &text, int maxBytes);

} // namespace Cp1256
