#pragma once

#include <QString>

#include <optional>

class PageTextPattern;

// The trigram index over FILESERVER's s2, s3, s4, s5, s6, m3 and m1 (made by the Arch.db
// schema, see SchemaMigrations::textIndexTable()). It answers "which rows hold every trigram
// of this text in one of the fields": a superset of the rows whose field contains the text, since
// the index folds letter case at least as widely as LIKE does. A query therefore uses it only
// to narrow the rows that its own LIKE conditions then decide.
class SearchTextIndex final
{
public:
    // Whether the Arch.db of dataDir has the indexes (of the texts as stored and as folded, of
    // the cards' fields and of the text of pictures) and this process's SQLite can read them.
    static bool isUsable(const QString &dataDir);

    // The FTS5 query for the rows that may contain text: every distinct trigram of it, quoted,
    // joined by AND. None for a text of fewer than three characters, which the index cannot
    // narrow.
    static std::optional<QString> matchExpression(const QString &text);

    // The condition that keeps only the rows the index offers for one bound match expression:
    // "sn IN (SELECT rowid FROM FILESERVER_fts WHERE FILESERVER_fts MATCH ?)". folded: the
    // index of the folded texts (SchemaMigrations::foldedIndexTable()), for a match expression
    // made of a folded text.
    static QString condition(bool folded = false);
    // The same over the text read off pictures: "<id> IN (SELECT rowid FROM OCRTEXT_fts …)",
    // id naming OCRTEXT's key in the query.
    static QString pictureTextCondition(const QString &id, bool folded = false);

    // The FTS5 query for the page texts that may match a forgiving pattern, over the index of
    // squeezed page texts: every trigram of the squeezed phrase, or, where a letter may be
    // misread, for each such letter the trigrams that do not hold it, joined by OR. None when
    // the pattern is not forgiving or the index cannot narrow it (a phrase too short).
    static std::optional<QString> forgivingExpression(const PageTextPattern &pattern);
    // "<id> IN (SELECT rowid FROM OCRTEXT_squeezed WHERE … MATCH ?)".
    static QString squeezedPictureTextCondition(const QString &id);
};
