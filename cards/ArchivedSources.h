#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The files the archive holds copies of, recognised where they still lie: every item row of a
// file keeps the path it was picked from (`s9`, canonical, as this workstation reached it) and
// that file's size and modification time then (`s12`, "size nanoseconds"), written when the
// row is. A file found later at that path with that size and time is the file archived then;
// one rewritten since, or a new file under an old name, is not.
//
// Rows written before these fields were kept, folders, texts and the counter row have an empty
// `s9` and are never found. The rule compares versions, not contents: the same bytes copied
// elsewhere or renamed are not recognised (see find()).
namespace ArchivedSources {

// One version of a file: what `s9` and `s12` keep and what a basket row is compared by.
struct Version
{
    QString path;           // canonical
    qint64 size = -1;       // -1: not a regular file there (missing, a folder, a link out)
    qint64 modifiedNs = 0;  // nanoseconds since the epoch

    bool isValid() const { return !path.isEmpty() && size >= 0; }
    bool operator==(const Version &) const = default;
};

inline size_t qHash(const Version &version, size_t seed = 0)
{
    return qHashMulti(seed, version.path, version.size, version.modifiedNs);
}

// The regular file at path as it is now (links resolved); not valid for anything else.
Version versionOf(const QString &path);

// The text of `s12` for a version, and back (nothing valid from a text not written here).
QString versionText(const Version &version);
Version parse(const QString &path, const QString &text);

// An item that holds a copy of a file.
struct Item
{
    int card = 0; // `n1`
    int item = 0; // `n2`
    bool operator==(const Item &) const = default;
};

// For each version, the items archived from it (cards in increasing order); versions archived
// nowhere are left out. One query on the index of `s9`; false with *error (the database's
// message) when it fails, and nothing is found.
//
// Only the path-and-time rule is applied. A digest of each stored copy, where the archive keeps
// one, is the place for a content rule: a version not found here whose digest equals a stored
// copy's is the same file under another path or time, and would be looked up right after the
// query below, over the versions it leaves unmatched.
bool find(const QString &dataDir, const QList<Version> &versions, QHash<Version, QList<Item>> *found,
          QString *error = nullptr);

// "البطاقة 12" / "البطاقات 12، 15": where the items are, for a mark and a question.
QString cardsText(const QList<Item> &items);

} // namespace ArchivedSources
