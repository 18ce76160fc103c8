#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "BasketIndexRecord.h"

// One index record of a basket as a view shows it: where it lies in the index file, the name
// the capture program wrote and the file it names inside the basket folder. A record whose
// name would leave the folder (absolute, "..", a drive or server name, empty) is refused: it
// has no path, only the reason, and nothing is ever opened for it.
struct BasketEntry
{
    qsizetype position = -1; // 0 = the first record of the index file
    qint32 sequence = 0;
    QString fileName;        // as the record holds it, "\" separators and all
    QString path;            // inside the basket folder; empty when refused
    QString refusal;         // why the record was refused, for the user

    bool isRefused() const { return path.isEmpty(); }
    // The part of the record's name after its last "\" (or "/").
    QString shownName() const;
    // What a row shows and a command says in place of a refused record's file.
    QString refusalText() const;
};

// Reads a basket's index file and the text files it names, for the basket view and without
// widgets. Every read opens the files anew: the outside capture program appends to them at
// any time. A file that cannot be opened is tried again a few times (the capture program may
// be creating or replacing it) before the read reports it unavailable; the caller then goes
// on and asks again later.
class BasketReader final
{
public:
    static constexpr int TextLimit = 10000; // bytes of a text file that a text row shows
    static constexpr int DefaultAttempts = 3;
    static constexpr int DefaultRetryDelayMs = 10;

    BasketReader(const QString &folder, const QString &indexName);

    QString folder() const { return m_folder; }
    QString indexPath() const { return m_indexPath; }

    // Opening attempts per read and the pause between them. The defaults keep a read that
    // fails well below a frame on the interface thread.
    void setRetry(int attempts, int delayMs);

    // The number of whole records in the index file; nullopt with *error when the file cannot
    // be opened after the retries.
    std::optional<qsizetype> recordCount(QString *error = nullptr) const;

    // The entries at positions first to first + count - 1 (fewer when the index holds fewer);
    // nullopt with *error when the index cannot be read after the retries.
    std::optional<QList<BasketEntry>> entries(qsizetype first, qsizetype count,
                                              QString *error = nullptr) const;

    // The entry of a record read from this basket's index at position.
    BasketEntry entryOf(const BasketIndexRecord &record, qsizetype position) const;

    // The contents of a text basket's file: its first TextLimit bytes up to the first zero
    // byte. A refused entry is never read (nullopt, *error = its refusal); a file that cannot
    // be opened after the retries gives nullopt and *error.
    std::optional<QString> textOf(const BasketEntry &entry, QString *error = nullptr) const;

    // Text file bytes as text: UTF-8 when they are valid UTF-8 (with or without its mark),
    // otherwise code page 1256, the capture programs' own.
    static QString decodeText(const QByteArray &bytes);

    // Whether a double-click shows the file in the file-information window: the text after
    // the last "." of the name is, exactly as written, one of the image viewer's lower-case
    // picture extensions (so "JPG" is not one).
    static bool isViewerPicture(const QString &path);


private:
    template <class Read>
    auto withRetries(Read read) const -> decltype(read());

    QString m_folder;
    QString m_indexPath;
    int m_attempts = DefaultAttempts;
    int m_retryDelayMs = DefaultRetryDelayMs;
};
