#pragma once

#include <QByteArray>
#include <QString>

// File names as this platform keeps them, bytes, and as the finder shows them, text. Names are
// UTF-8 here, but a name may come in other bytes: an archive unpacked by unzip keeps the code
// page 1256 names the office's Windows machines wrote. Such a name is shown in code page 1256
// (every byte is a character of it), and the bytes are kept beside the text to reach the file.
namespace FileNameBytes {

// The text of a name or path: UTF-8 when the bytes are valid UTF-8, otherwise code page 1256.
QString toText(const QByteArray &bytes);

// Whether the bytes are valid UTF-8: their text (toText) then names the file (its bytes are
// QFile::encodeName of that text).
bool isUtf8(const QByteArray &bytes);

// Whether text names the file of these bytes (QFile::encodeName gives them back).
bool isExact(const QString &text, const QByteArray &bytes);

// The bytes that name the file: localPath when there are any, otherwise those of text.
QByteArray localPath(const QString &text, const QByteArray &localPath);

} // namespace FileNameBytes
