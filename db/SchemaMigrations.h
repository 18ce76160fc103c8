#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

#include "Database.h"

// Versioned schema of the database files. Every file carries its version in the table
// marqelo_schema(version INTEGER); step n of a file's list brings it from version n-1 to n
// (step 1 creates the tables and their first rows). Released steps never change: a later
// release appends steps.
class SchemaMigrations final
{
public:
    using Step = QStringList; // SQL statements run in order
    using Steps = QList<Step>;

    static Steps steps(DbFile file);

    // The full-text index over the text fields that the archive search reads in FILESERVER
    // (the card's name, notes and editor s2, s3, s4 and the item's s5, s6, m3, m1; versions 3
    // to 14 held the item's four only): an FTS5 table with the trigram tokenizer, ignoring
    // ASCII letter case like LIKE does, kept in step with FILESERVER by triggers. Arch.db
    // version 3 creates it empty, version 15 anew with the card's fields; completeTextIndex()
    // then indexes the rows that were already there. Every
    // workstation writing Arch.db needs FTS5 with the trigram tokenizer (SQLite 3.34 or later),
    // since the triggers fire on every write.
    static QString textIndexTable() { return QStringLiteral("FILESERVER_fts"); }
    static bool textIndexSupported();
    // The same index over the folded texts (ArabicFolding::fold, through the SQL function
    // FoldSqlFunction) for the flexible Arabic search: contentless, made by Arch.db version 5,
    // kept in step by triggers and completed by completeTextIndex() like the one above.
    // Version 8 makes whatever of either index a file lacks (a build once held only a
    // placeholder for version 5) and leaves it to the fill; version 10 empties it for the fill
    // again when the folding changed; version 15 makes it anew over the same seven fields as
    // the one above. Since version 17 its triggers call no function of the program: the index
    // follows the waiting table FoldedIndexCatchUp::itemTable(), and rows written by other
    // SQLite clients are folded when the program catches up.
    static QString foldedIndexTable() { return QStringLiteral("FILESERVER_fold"); }
    // The same two indexes over the text read off pictures (OCRTEXT.text), by OCRTEXT.id;
    // Arch.db version 7 makes and fills them.
    static QString pictureTextIndexTable() { return QStringLiteral("OCRTEXT_fts"); }
    static QString foldedPictureTextIndexTable() { return QStringLiteral("OCRTEXT_fold"); }
    // The index of the forgiving page-text search: OCRTEXT.text folded, without the spaces
    // between Arabic letters (PageTextPattern::squeezed), by OCRTEXT.id; Arch.db version 11.
    static QString squeezedPictureTextIndexTable() { return QStringLiteral("OCRTEXT_squeezed"); }
    // Lets a test play a workstation whose SQLite lacks (false) or has (true) the tokenizer;
    // nullopt goes back to the probe of this process's SQLite.
    static void assumeTextIndexSupport(std::optional<bool> supported);
    // Why this process's SQLite cannot use file (Arch.db needs the trigram tokenizer), for
    // the user and naming the SQLite it needs; empty when it can.
    static QString engineProblem(DbFile file);
    // Indexes the rows of Arch.db that were there before the indexes (both of them, each over
    // the columns its file gave it), batchRows rows per short
    // write transaction, until none is left. Resumes where an interrupted run stopped; other
    // processes may write, or run the same fill, between batches. A complete index is seen by
    // a read alone: the write lock is asked for only while rows are left, so that opening an
    // archive never waits for another workstation's write. False and *error when a batch fails
    // (that batch is undone; the ones before stay). Then folds the rows that wait for it
    // (FoldedIndexCatchUp::run), those another SQLite client wrote or the upgrade that made
    // the waiting tables marked.
    // Then merges the indexes listed for it (by a fill, by the steps that list indexes made
    // anew, or by a catch-up of many rows) into one segment each, batchRows pages of merged
    // data per short write transaction: a search probes every segment of an index for every
    // trigram of its phrase.
    static bool completeTextIndex(const QSqlDatabase &db, int batchRows = 1000, QString *error = nullptr);
    // The five trigram indexes above.
    static QStringList mergedIndexTables();
    // The table of the indexes waiting for the merge (Arch.db version 16), by name.
    static QString indexMergeTable() { return QStringLiteral("marqelo_index_merge"); }
    // How many segments (b-trees) index, one of them, holds; -1 when it cannot be read.
    static int indexSegments(const QSqlDatabase &db, const QString &index);
    static int latestVersion(DbFile file) { return int(steps(file).size()); }

    // The file's version; 0 for a file without the version table. -1 and *error on failure.
    static int version(const QSqlDatabase &db, QString *error = nullptr);

    // Runs the steps after the file's version, all in one transaction that takes the write
    // lock at once (two processes never both migrate), and records the new version. On any
    // failure the file stays as it was. A file newer than the steps is refused.
    static bool migrate(const QSqlDatabase &db, const Steps &steps, QString *error = nullptr);
};
