#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The 1200-byte paths file "COM/pathes.txt" of an installation folder. Each field is a
// code page 1256 text followed by "***" and a zero byte; readers take the bytes up to the
// first '*'. The record keeps its raw bytes, so setting one field leaves every other byte
// exactly as it was read.
class PathsRecord final
{
public:
    static constexpr int Size = 1200;

    // Field offsets; the size of a field is the distance to the next offset.
    enum Field : int {
        DataDir = 0,
        ServerDir = 120,
        ScanDir = 240,
        FaxDir = 360,
        SpareDir = 480,
        Marking = 720,
        StartDate = 1080,
    };

    PathsRecord(); // all zero bytes: "not configured"

    // Reads the file. A missing, short or unreadable file gives an all-zero record
    // (the "not configured" case) and, when error is given, a message saying why.
    static PathsRecord read(const QString &filePath, QString *error = nullptr);
    static PathsRecord fromBytes(const QByteArray &bytes); // wrong size -> all zero

    // Writes exactly 1200 bytes, replacing the file through a temporary file.
    bool write(const QString &filePath, QString *error = nullptr) const;

    // A first byte of zero means the workstation was never configured.
    bool isConfigured() const;

    // Up to the first '*' inside the field; no '*' -> empty. A text that itself holds a '*'
    // therefore reads back only up to it.
    QString field(Field f) const;
    void setField(Field f, const QString &text); // text cut to fit, then "***", zero, zero fill
    static int fieldSize(Field f);
    // Characters a field keeps, leaving room for "***" and the zero: 116 for every folder
    // field (the wider third folder too), 356 for the marking, 116 for the date.
    static int maxChars(Field f);
    // Why text cannot be stored in field f so that field() gives it back unchanged: longer
    // than maxChars(f), holding the '*' that ends a field, or holding characters code page
    // 1256 lacks (they would come back as '?'). Empty when it can; the message names text.
    static QString storableProblem(Field f, const QString &text);

    // The archive start date as day/month/year without leading zeros ("%d/%d/%d").
    static QString formatDate(const QDate &date);
    static QDate parseDate(const QString &text); // invalid date when it does not parse

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
