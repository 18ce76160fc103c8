#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

#include "LoginUser.h"

// The open export of an archive: what a user may search, in forms any program reads, so that
// an office can leave Marqelo with its archive. Into a new (or empty) folder:
//   card-000123/card.json       the card (UTF-8 JSON): number, date, name, notes, editor, its
//                               classes with codes and names, and each item with description,
//                               keywords, kind, stored name, size, SHA-256, typed text, the
//                               text read off a picture;
//   card-000123/<file name>     the card's stored files under their own names (a folder item
//                               as its folder; a name two items share gets the item number);
//   cards.csv                   one row per item for spreadsheets (UTF-8 with BOM, RFC 4180);
//   classes.json                the classes the user may search, with their parent numbers;
//   manifest-sha256.txt         the digest of every file above (sha256sum -c).
// The cards are the rows ArchiveQuery finds for the user over his permitted classes, in the
// date range and class asked for.
class CardExport final
{
public:
    struct Options
    {
        QDate from; // invalid: from the first card
        QDate to;   // invalid: to the last
        QString classCode; // empty: every permitted class
    };
    struct Report
    {
        QString error;
        qint64 cards = 0;
        qint64 items = 0;
        qint64 files = 0;
        qint64 bytes = 0;
        QStringList warnings;
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static Report run(const QString &home, const LoginUser &user, const QString &folder, const Options &options,
                      const Progress &progress = {});

    // A CSV field quoted by RFC 4180 where it must be (a comma, a quote, a line break).
    static QByteArray csvField(const QString &text);
};
