#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Plain text of a document, for the text extractor wrindo. The kind is told by the content,
// not by the name (the card dialog hands the document over as "1.tmp"):
// - RTF ("{\rtf"): our own reader, since the Debian converters mangle Arabic code-page text;
// - DOCX (a zip archive with word/document.xml): the paragraphs' text runs;
// - ODT (a zip archive with content.xml and no word/document.xml): the text of the body;
// - DOC (an OLE compound file): through the Debian programs antiword, then catdoc;
// - anything else is a plain text file: UTF-8 or UTF-16 by their byte order mark, else UTF-8
//   when the bytes are valid UTF-8, else code page 1256.
// Paragraphs end with "\n". Every function returns no value and sets *error (a sentence for
// the user) when the document cannot be read.
namespace DocumentText {

std::optional<QString> fromFile(const QString &path, QString *error);

QString fromPlainBytes(const QByteArray &bytes);
QString fromRtf(const QByteArray &rtf);
std::optional<QString> fromDocx(const QString &path, QString *error);
std::optional<QString> fromDocumentXml(const QByteArray &xml, QString *error);
std::optional<QString> fromOdt(const QString &path, QString *error);
std::optional<QString> fromContentXml(const QByteArray &xml, QString *error);
std::optional<QString> fromDoc(const QString &path, QString *error);

} // namespace DocumentText
