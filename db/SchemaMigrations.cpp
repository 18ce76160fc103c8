#include "SchemaMigrations.h"

#include "LeftToRight.h"

#include <QDir>
#include <QRegularExpression>
#include <optional>
#include <QSqlError>
#include <QSqlQuery>

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "FoldSqlFunction.h"
#include "FoldedIndexCatchUp.h"
#include "ServerSchema.h"
#include "SqlDialect.h"

namespace {

const QString versionTable = QStringLiteral("marqelo_schema");

QString quote(const QString &name)
{
    return SqlDialect::current().quoteIdentifier(name);
}

// CREATE TABLE for columns (key first). specialTypes may give a column its own type and
// constraints; every other column gets its kind's type and the empty value as default (no
// default for dates: NULL is "no date").
QString createTable(const QString &table, const TableColumns &columns,
                    const QHash<QString, QString> &specialTypes = {})
{
    const SqlDialect &dialect = SqlDialect::current();
    QStringList definitions{dialect.autoIncrementKey(quote(columns.constFirst().name))};
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const TableColumn &column = columns.at(i);
        QString type = specialTypes.value(column.name, dialect.columnType(column.kind));
        switch (column.kind) {
        case ColumnKind::Text:
            type += QLatin1String(" DEFAULT ''");
            break;
        case ColumnKind::Date:
            break;
        default:
            type += QLatin1String(" DEFAULT 0");
            break;
        }
        definitions.append(quote(column.name) + QLatin1Char(' ') + type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), definitions.join(QLatin1String(", ")));
}

// Version 1: the tables as the first release made them. The record sets' descriptions may
// grow in later releases, so step 1 takes only the columns it had.
SchemaMigrations::Step classesVersion1()
{
    const QString uniqueText = SqlDialect::current().columnType(ColumnKind::Text) + QLatin1String(" UNIQUE");
    return {createTable(QStringLiteral("Class"), CClaSet::tableColumns().first(36),
                        {{QStringLiteral("s1"), uniqueText}})};
}

SchemaMigrations::Step archVersion1()
{
    return {
        createTable(QStringLiteral("FILESERVER"), CDFSet::tableColumns().first(36)),
        createTable(QStringLiteral("FLOW"), CFLOWSET::tableColumns().first(64)),
        // The counter rows: the last card number and the last job number handed out.
        QStringLiteral("INSERT INTO \"FILESERVER\" (\"sn\", \"n1\", \"n9\") VALUES (1, 0, 0)"),
        QStringLiteral("INSERT INTO \"FLOW\" (\"sn\", \"n9\") VALUES (1, 0)"),
    };
}

const QString textIndexFillTable = QStringLiteral("marqelo_text_index_fill");

// Version 2 once made the trigram index only where the workstation's SQLite offered it, so
// files at version 2 differ; it does nothing now, and version 3 makes every file alike.
SchemaMigrations::Step archVersion2()
{
    return {};
}

// Version 3: the trigram index of the archive search, in every file. External content (the
// texts stay only in FILESERVER) and detail=none keep it small: the search asks it for the
// rows holding every trigram of a text and then checks the texts themselves with LIKE.
//
// The rows already in the file are indexed afterwards in short transactions
// (completeTextIndex), so that a large archive never holds the write lock for long. The fill
// table records how far that got: rows with done < sn <= last wait for it; every other row
// is indexed, and the triggers keep exactly those in step, handing the index the values it
// indexed, which is what an external-content index needs.
SchemaMigrations::Step archVersion3()
{
    const QString index = quote(SchemaMigrations::textIndexTable());
    const QString fill = quote(textIndexFillTable);
    const QString columns = QStringLiteral("s5, s6, m3, m1");
    const auto indexed = [&](const QString &sn) {
        return QStringLiteral("(%1 <= (SELECT done FROM %2) OR %1 > (SELECT last FROM %2))").arg(sn, fill);
    };
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT new.sn, new.s5, new.s6, new.m3, new.m1 WHERE %3")
                                  .arg(index, columns, indexed(QStringLiteral("new.sn")));
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', old.sn, old.s5, old.s6, old.m3, old.m1 WHERE %3")
                                  .arg(index, columns, indexed(QStringLiteral("old.sn")));
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS \"FILESERVER_fts_insert\""),
        QStringLiteral("DROP TRIGGER IF EXISTS \"FILESERVER_fts_delete\""),
        QStringLiteral("DROP TRIGGER IF EXISTS \"FILESERVER_fts_update\""),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(index),
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='FILESERVER', content_rowid='sn', "
                       "tokenize='trigram case_sensitive 0', detail='none', columnsize=0)")
            .arg(index, columns),
        QStringLiteral("CREATE TABLE %1 (done INTEGER NOT NULL, last INTEGER NOT NULL)").arg(fill),
        QStringLiteral("INSERT INTO %1 (done, last) SELECT 0, IFNULL(MAX(sn), 0) FROM \"FILESERVER\"").arg(fill),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fts_insert\" AFTER INSERT ON \"FILESERVER\" BEGIN %1; END")
            .arg(insertNew),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fts_delete\" AFTER DELETE ON \"FILESERVER\" BEGIN %1; END")
            .arg(deleteOld),
        // The record sets write every column on update; only a changed text is indexed again.
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fts_update\" AFTER UPDATE OF sn, s5, s6, m3, m1 ON \"FILESERVER\" "
                       "WHEN old.sn IS NOT new.sn OR old.s5 IS NOT new.s5 OR old.s6 IS NOT new.s6 "
                       "OR old.m3 IS NOT new.m3 OR old.m1 IS NOT new.m1 BEGIN %1; %2; END")
            .arg(deleteOld, insertNew),
    };
}

// Version 4: indexes of the print-job register, which may hold a hundred thousand jobs: the
// job number (the grid's order, the next number, a job's own row) and the delivery date (the
// search by date range).
SchemaMigrations::Step archVersion4()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"FLOW_n2\" ON \"FLOW\" (\"n2\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"FLOW_d6\" ON \"FLOW\" (\"d6\")"),
    };
}

const QString foldedIndexFillTable = QStringLiteral("marqelo_folded_index_fill");

// Version 5: the trigram index of the flexible Arabic search, over the folded texts
// (ArabicFolding) of s5, s6, m3 and m1. Contentless (the folded texts are stored nowhere):
// the triggers fold the values with the SQL function marqelo_fold, and remove a row by
// handing the index the folded old values, which the function gives again since it is
// deterministic. Existing rows are indexed afterwards in batches, as for version 3.
SchemaMigrations::Step archVersion5()
{
    const QString index = quote(SchemaMigrations::foldedIndexTable());
    const QString fill = quote(foldedIndexFillTable);
    const QString columns = QStringLiteral("s5, s6, m3, m1");
    const auto folded = [](const QString &row) {
        QStringList values;
        for (const QString &column : {QStringLiteral("s5"), QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1")})
            values.append(QStringLiteral("%1(%2.%3)").arg(FoldSqlFunction::name(), row, column));
        return values.join(QLatin1String(", "));
    };
    const auto indexed = [&](const QString &sn) {
        return QStringLiteral("(%1 <= (SELECT done FROM %2) OR %1 > (SELECT last FROM %2))").arg(sn, fill);
    };
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT new.sn, %3 WHERE %4")
                                  .arg(index, columns, folded(QStringLiteral("new")), indexed(QStringLiteral("new.sn")));
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', old.sn, %3 WHERE %4")
                                  .arg(index, columns, folded(QStringLiteral("old")), indexed(QStringLiteral("old.sn")));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', "
                       "tokenize='trigram case_sensitive 0', detail='none', columnsize=0)")
            .arg(index, columns),
        QStringLiteral("CREATE TABLE %1 (done INTEGER NOT NULL, last INTEGER NOT NULL)").arg(fill),
        QStringLiteral("INSERT INTO %1 (done, last) SELECT 0, IFNULL(MAX(sn), 0) FROM \"FILESERVER\"").arg(fill),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_insert\" AFTER INSERT ON \"FILESERVER\" BEGIN %1; END")
            .arg(insertNew),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_delete\" AFTER DELETE ON \"FILESERVER\" BEGIN %1; END")
            .arg(deleteOld),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_update\" AFTER UPDATE OF sn, s5, s6, m3, m1 ON \"FILESERVER\" "
                       "WHEN old.sn IS NOT new.sn OR old.s5 IS NOT new.s5 OR old.s6 IS NOT new.s6 "
                       "OR old.m3 IS NOT new.m3 OR old.m1 IS NOT new.m1 BEGIN %1; %2; END")
            .arg(deleteOld, insertNew),
    };
}

// Version 6: the text read off archived pictures, one row per picture item (card n1, item
// n2), which is also the queue of pictures still to read: state 0 pending, 1 read, 2
// unreadable (reason says why). A worker claims a pending row by writing its name and the
// time into claimed_by / claimed_at in a short write transaction; tries counts the times a
// picture whose stored copy was not there yet was put back.
SchemaMigrations::Step archVersion6()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"OCRTEXT\" ("
                       "\"n1\" INTEGER NOT NULL, \"n2\" INTEGER NOT NULL, "
                       "\"state\" INTEGER NOT NULL DEFAULT 0, \"text\" TEXT NOT NULL DEFAULT '', "
                       "\"reason\" TEXT NOT NULL DEFAULT '', \"claimed_by\" TEXT NOT NULL DEFAULT '', "
                       "\"claimed_at\" INTEGER NOT NULL DEFAULT 0, \"tries\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"n1\", \"n2\"))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"OCRTEXT_state\" ON \"OCRTEXT\" (\"state\")"),
    };
}

// Version 7: searching the text of pictures through trigram indexes, as the cards' own texts
// are searched (FILESERVER_fts, FILESERVER_fold).
// - FILESERVER gets an index on (card, item): a match in OCRTEXT finds its item row through
//   it, and so do the card and the queue, which looked items up by a full scan before.
// - OCRTEXT is made again with an explicit INTEGER PRIMARY KEY: the index refers to rows by
//   rowid, and VACUUM may renumber the implicit rowids of a table without one. Its rows, and
//   the uniqueness of (n1, n2) the queue's INSERT OR IGNORE relies on, are kept.
// - OCRTEXT_fts indexes the text as stored, OCRTEXT_fold the text folded (contentless, kept by
//   triggers through marqelo_fold like FILESERVER_fold). The rows already read are indexed
//   here at once: the table is as young as the reading of pictures, a few thousand pages at
//   most, where FILESERVER's indexes are filled in batches afterwards.
SchemaMigrations::Step archVersion7()
{
    const QString text = quote(SchemaMigrations::pictureTextIndexTable());
    const QString folded = quote(SchemaMigrations::foldedPictureTextIndexTable());
    const QString f = FoldSqlFunction::name();
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, text) VALUES (new.id, new.text); "
                                             "INSERT INTO %2 (rowid, text) VALUES (new.id, %3(new.text))")
                                  .arg(text, folded, f);
    const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, text) VALUES ('delete', old.id, old.text); "
                                             "INSERT INTO %2 (%2, rowid, text) VALUES ('delete', old.id, %3(old.text))")
                                  .arg(text, folded, f);
    const QString fts = QStringLiteral("tokenize='trigram case_sensitive 0', detail='none', columnsize=0");
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"FILESERVER_card\" ON \"FILESERVER\" (\"n1\", \"n2\")"),
        QStringLiteral("CREATE TABLE \"OCRTEXT_new\" ("
                       "\"id\" INTEGER PRIMARY KEY, "
                       "\"n1\" INTEGER NOT NULL, \"n2\" INTEGER NOT NULL, "
                       "\"state\" INTEGER NOT NULL DEFAULT 0, \"text\" TEXT NOT NULL DEFAULT '', "
                       "\"reason\" TEXT NOT NULL DEFAULT '', \"claimed_by\" TEXT NOT NULL DEFAULT '', "
                       "\"claimed_at\" INTEGER NOT NULL DEFAULT 0, \"tries\" INTEGER NOT NULL DEFAULT 0, "
                       "UNIQUE (\"n1\", \"n2\"))"),
        QStringLiteral("INSERT INTO \"OCRTEXT_new\" (n1, n2, state, text, reason, claimed_by, claimed_at, tries) "
                       "SELECT n1, n2, state, text, reason, claimed_by, claimed_at, tries FROM \"OCRTEXT\" ORDER BY n1, n2"),
        QStringLiteral("DROP TABLE \"OCRTEXT\""),
        QStringLiteral("ALTER TABLE \"OCRTEXT_new\" RENAME TO \"OCRTEXT\""),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"OCRTEXT_state\" ON \"OCRTEXT\" (\"state\")"),
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(text, content='OCRTEXT', content_rowid='id', %2)").arg(text, fts),
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(text, content='', %2)").arg(folded, fts),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(text),
        QStringLiteral("INSERT INTO %1 (rowid, text) SELECT id, %2(text) FROM \"OCRTEXT\"").arg(folded, f),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_insert\" AFTER INSERT ON \"OCRTEXT\" BEGIN %1; END").arg(insertNew),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_delete\" AFTER DELETE ON \"OCRTEXT\" BEGIN %1; END").arg(deleteOld),
        // The queue's claims rewrite the row often; only a changed text is indexed again.
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_update\" AFTER UPDATE OF id, text ON \"OCRTEXT\" "
                       "WHEN old.id IS NOT new.id OR old.text IS NOT new.text BEGIN %1; %2; END")
            .arg(deleteOld, insertNew),
    };
}

// The statements of a released step that make a table, a virtual table or a trigger, turned
// into ones that make it only where it is missing: the definitions stay exactly those of the
// step that first made them.
QStringList creationsIfMissing(const SchemaMigrations::Step &step)
{
    static const QRegularExpression create(QStringLiteral("^CREATE (VIRTUAL TABLE|TABLE|TRIGGER) "));
    QStringList creations;
    for (const QString &statement : step) {
        const QRegularExpressionMatch match = create.match(statement);
        if (match.hasMatch()) {
            creations.append(statement.left(match.capturedEnd()) + QLatin1String("IF NOT EXISTS ")
                             + statement.mid(match.capturedEnd()));
        }
    }
    return creations;
}

// Brings back whatever is missing of one trigram index over FILESERVER: the index, its fill
// table and its three triggers, made by the step made (3 or 5). When anything was missing, the
// index cannot be trusted (rows were written while a trigger was not there), so it is emptied
// and every row waits for the fill (completeTextIndex) again; a whole index is left as it is,
// an interrupted fill included.
QStringList repairTextIndex(const QString &index, const QString &fillTable, const SchemaMigrations::Step &made)
{
    const QString table = quote(index);
    const QString fill = quote(fillTable);
    // A literal name of ours, not a value from outside.
    const QString whole = QStringLiteral("(SELECT whole FROM temp.marqelo_index_repair WHERE name = '%1')").arg(index);
    QStringList parts{index, fillTable, index + QLatin1String("_insert"), index + QLatin1String("_delete"),
                      index + QLatin1String("_update")};
    for (QString &part : parts)
        part = QLatin1Char('\'') + part + QLatin1Char('\'');
    QStringList statements{
        QStringLiteral("INSERT INTO temp.marqelo_index_repair (name, whole) SELECT '%1', COUNT(*) = %2 "
                       "FROM main.sqlite_master WHERE name IN (%3)")
            .arg(index)
            .arg(parts.size())
            .arg(parts.join(QLatin1String(", "))),
    };
    statements += creationsIfMissing(made);
    statements += {
        QStringLiteral("INSERT INTO %1 (%1) SELECT 'delete-all' WHERE %2 = 0").arg(table, whole),
        QStringLiteral("DELETE FROM %1 WHERE %2 = 0").arg(fill, whole),
        QStringLiteral("INSERT INTO %1 (done, last) SELECT 0, IFNULL(MAX(sn), 0) FROM \"FILESERVER\" "
                       "WHERE NOT EXISTS (SELECT 1 FROM %1)")
            .arg(fill),
    };
    return statements;
}

// Version 8: the trigram indexes of FILESERVER in every file again. A build whose version 5
// held only a placeholder brought files to versions 6 and 7 without the index of folded texts,
// where every flexible search through it failed; whatever of either index is missing is made
// now and filled afterwards in batches, as for versions 3 and 5.
SchemaMigrations::Step archVersion8()
{
    QStringList statements{
        QStringLiteral("DROP TABLE IF EXISTS temp.marqelo_index_repair"),
        QStringLiteral("CREATE TEMP TABLE marqelo_index_repair (name TEXT NOT NULL, whole INTEGER NOT NULL)"),
    };
    statements += repairTextIndex(SchemaMigrations::textIndexTable(), textIndexFillTable, archVersion3());
    statements += repairTextIndex(SchemaMigrations::foldedIndexTable(), foldedIndexFillTable, archVersion5());
    statements.append(QStringLiteral("DROP TABLE temp.marqelo_index_repair"));
    return statements;
}

// Version 9: the text read off a picture belongs to that picture, not to its item number. A
// card gives a removed item's number to the next item added, and the queue knew pictures by
// number only: a new picture took over the removed one's text and was never read.
// - item_sn: the FILESERVER row (its sn is never given twice) whose picture the row is about.
//   Queueing an item whose row has another sn starts the queue row afresh, and the search
//   joins a text to that row only. Rows kept from before get the sn of the picture item that
//   has their number now, 0 when none has.
// - read_size, read_mtime: the stored copy as the worker found it when it read it (-1 and 0
//   until then), so that a copy that changed afterwards is read again.
// - A picture item's row goes with the item: when it is deleted (with its card, or removed from
//   it), or stops being that picture.
SchemaMigrations::Step archVersion9()
{
    const QString removeText = QStringLiteral("DELETE FROM \"OCRTEXT\" WHERE n1 = old.n1 AND n2 = old.n2 "
                                              "AND item_sn IN (old.sn, 0)");
    return {
        QStringLiteral("ALTER TABLE \"OCRTEXT\" ADD COLUMN \"item_sn\" INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE \"OCRTEXT\" ADD COLUMN \"read_size\" INTEGER NOT NULL DEFAULT -1"),
        QStringLiteral("ALTER TABLE \"OCRTEXT\" ADD COLUMN \"read_mtime\" INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("UPDATE \"OCRTEXT\" SET item_sn = IFNULL((SELECT MAX(f.sn) FROM \"FILESERVER\" f "
                       "WHERE f.n1 = \"OCRTEXT\".n1 AND f.n2 = \"OCRTEXT\".n2 AND f.n3 = 2 AND f.sn <> 1), 0)"),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_item_delete\" AFTER DELETE ON \"FILESERVER\" WHEN old.n3 = 2 "
                       "BEGIN %1; END")
            .arg(removeText),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_item_update\" AFTER UPDATE OF sn, n1, n2, n3 ON \"FILESERVER\" "
                       "WHEN old.n3 = 2 AND (old.sn IS NOT new.sn OR old.n1 IS NOT new.n1 OR old.n2 IS NOT new.n2 "
                       "OR new.n3 IS NOT 2) BEGIN %1; END")
            .arg(removeText),
    };
}

// Version 10: the folding changed (invisible marks, no-break spaces and Arabic presentation
// forms fold away, the small high signs U+0610 to U+061A are dropped), so the two indexes of
// folded texts hold the old folding. Both are contentless: a row is removed by handing the
// index the values it was given, which the new folding no longer gives, so every row goes at
// once ('delete-all') and comes back folded anew: the page texts here, FILESERVER's rows in
// batches afterwards (completeTextIndex), as when that index was first made.
SchemaMigrations::Step archVersion10()
{
    const QString cards = quote(SchemaMigrations::foldedIndexTable());
    const QString fill = quote(foldedIndexFillTable);
    const QString pages = quote(SchemaMigrations::foldedPictureTextIndexTable());
    return {
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('delete-all')").arg(cards),
        QStringLiteral("DELETE FROM %1").arg(fill),
        QStringLiteral("INSERT INTO %1 (done, last) SELECT 0, IFNULL(MAX(sn), 0) FROM \"FILESERVER\"").arg(fill),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('delete-all')").arg(pages),
        QStringLiteral("INSERT INTO %1 (rowid, text) SELECT id, %2(text) FROM \"OCRTEXT\"").arg(pages, FoldSqlFunction::name()),
    };
}

// Version 11: the index of the forgiving page-text search: the text read off pictures folded,
// without the spaces between Arabic letters (marqelo_fold_squeezed), as a trigram index over
// OCRTEXT.id. Contentless and kept by triggers like OCRTEXT_fold; the texts already read are
// indexed here at once.
SchemaMigrations::Step archVersion11()
{
    const QString index = quote(SchemaMigrations::squeezedPictureTextIndexTable());
    const QString f = FoldSqlFunction::squeezedName();
    const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, text) VALUES (new.id, %2(new.text))").arg(index, f);
    const QString deleteOld =
        QStringLiteral("INSERT INTO %1 (%1, rowid, text) VALUES ('delete', old.id, %2(old.text))").arg(index, f);
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(text, content='', tokenize='trigram case_sensitive 0', "
                       "detail='none', columnsize=0)")
            .arg(index),
        QStringLiteral("INSERT INTO %1 (rowid, text) SELECT id, %2(text) FROM \"OCRTEXT\"").arg(index, f),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_squeezed_insert\" AFTER INSERT ON \"OCRTEXT\" BEGIN %1; END").arg(insertNew),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_squeezed_delete\" AFTER DELETE ON \"OCRTEXT\" BEGIN %1; END").arg(deleteOld),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_squeezed_update\" AFTER UPDATE OF id, text ON \"OCRTEXT\" "
                       "WHEN old.id IS NOT new.id OR old.text IS NOT new.text BEGIN %1; %2; END")
            .arg(deleteOld, insertNew),
    };
}

// Version 12: the SHA-256 and size of every stored file, so that an archive can show that what
// it holds is what was stored. One row per file: a file item has one, a folder item one per file
// inside it, a web page one for the page and one per file of its folder. path is the stored
// name below the volume folder ("12&3&scan.jpg", "12&4&Folder/a.txt"), as a manifest names it.
// The copy program records the rows as it stores the copies; items stored before have none
// until an audit hashes them. An item's rows go with the item: when its row is deleted (with
// its card, or removed from it) or stops naming the same stored copy.
SchemaMigrations::Step archVersion12()
{
    const QString removeDigests = QStringLiteral("DELETE FROM \"ITEMDIGEST\" WHERE n1 = old.n1 AND n2 = old.n2");
    return {
        QStringLiteral("CREATE TABLE \"ITEMDIGEST\" (\"n1\" INTEGER NOT NULL, \"n2\" INTEGER NOT NULL, "
                       "\"path\" TEXT NOT NULL, \"volume\" TEXT NOT NULL, \"sha256\" TEXT NOT NULL, "
                       "\"size\" INTEGER NOT NULL, \"item_sn\" INTEGER NOT NULL, \"recorded\" TEXT NOT NULL, "
                       "PRIMARY KEY (\"n1\", \"n2\", \"path\"))"),
        QStringLiteral("CREATE INDEX \"ITEMDIGEST_sha256\" ON \"ITEMDIGEST\" (\"sha256\")"),
        QStringLiteral("CREATE INDEX \"ITEMDIGEST_volume\" ON \"ITEMDIGEST\" (\"volume\")"),
        QStringLiteral("CREATE TRIGGER \"ITEMDIGEST_item_delete\" AFTER DELETE ON \"FILESERVER\" "
                       "WHEN old.sn <> 1 AND old.n3 <> 55 BEGIN %1; END")
            .arg(removeDigests),
        QStringLiteral("CREATE TRIGGER \"ITEMDIGEST_item_update\" AFTER UPDATE OF sn, n1, n2, n3, s5, s7 ON \"FILESERVER\" "
                       "WHEN old.sn <> 1 AND old.n3 <> 55 AND (old.sn IS NOT new.sn OR old.n1 IS NOT new.n1 "
                       "OR old.n2 IS NOT new.n2 OR old.n3 IS NOT new.n3 OR old.s5 IS NOT new.s5 "
                       "OR old.s7 IS NOT new.s7) BEGIN %1; END")
            .arg(removeDigests),
    };
}

// Version 13: why a picture of the reading queue waits or was given up (OCRTEXT.fault):
// 0 nothing, 1 its stored copy was not there after the tries (state 2), 2 its volume folder or
// the file server could not be reached (still pending, no try counted: an outage of the file
// server is no sign that the copy is missing). The rows given up before for a missing copy are
// marked 1, so that a sweep finds them once their copy is there.
SchemaMigrations::Step archVersion13()
{
    return {
        QStringLiteral("ALTER TABLE \"OCRTEXT\" ADD COLUMN \"fault\" INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("UPDATE \"OCRTEXT\" SET fault = 1 WHERE state = 2 AND reason = 'الملف غير موجود'"),
    };
}

// Version 14: items are looked up by the path of the file they were archived from (`s9`,
// kept with the file's size and time in `s12`), so that a basket marks the files it still
// holds that are archived already.
SchemaMigrations::Step archVersion14()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"FILESERVER_source\" ON \"FILESERVER\" (\"s9\")"),
    };
}

// Version 15: the general search also reads the card's name, notes and editor (s2, s3, s4),
// which every item row of a card repeats: a clerk looks a card up first by what he typed in its
// name. FTS5 cannot add a column to an index, so both trigram indexes of FILESERVER (the texts
// as stored and folded) are made anew over s2, s3, s4, s5, s6, m3 and m1, and every row waits
// for the fill (completeTextIndex), which indexes the archive in short batches afterwards as
// when the indexes were first made. Until a row is reached, the search's own conditions still
// decide it: a search through the index finds it once the fill has passed.
SchemaMigrations::Step archVersion15()
{
    const QStringList columns{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4"), QStringLiteral("s5"),
                              QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1")};
    const QString changed = [&] {
        QStringList tests{QStringLiteral("old.sn IS NOT new.sn")};
        for (const QString &column : columns)
            tests.append(QStringLiteral("old.%1 IS NOT new.%1").arg(column));
        return tests.join(QLatin1String(" OR "));
    }();
    QStringList statements;
    for (const bool folded : {false, true}) {
        const QString name = folded ? SchemaMigrations::foldedIndexTable() : SchemaMigrations::textIndexTable();
        const QString index = quote(name);
        const QString fill = quote(folded ? foldedIndexFillTable : textIndexFillTable);
        const auto values = [&](const QString &row) {
            QStringList list;
            for (const QString &column : columns) {
                const QString value = row + QLatin1Char('.') + column;
                list.append(folded ? FoldSqlFunction::name() + QLatin1Char('(') + value + QLatin1Char(')') : value);
            }
            return list.join(QLatin1String(", "));
        };
        const auto indexed = [&](const QString &sn) {
            return QStringLiteral("(%1 <= (SELECT done FROM %2) OR %1 > (SELECT last FROM %2))").arg(sn, fill);
        };
        const QString insertNew = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT new.sn, %3 WHERE %4")
                                      .arg(index, columns.join(QLatin1String(", ")), values(QStringLiteral("new")),
                                           indexed(QStringLiteral("new.sn")));
        const QString deleteOld = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', old.sn, %3 WHERE %4")
                                      .arg(index, columns.join(QLatin1String(", ")), values(QStringLiteral("old")),
                                           indexed(QStringLiteral("old.sn")));
        const QString content = folded ? QStringLiteral("content=''")
                                       : QStringLiteral("content='FILESERVER', content_rowid='sn'");
        for (const char *trigger : {"_insert", "_delete", "_update"})
            statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quote(name + QLatin1String(trigger))));
        statements += {
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(index),
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, %3, tokenize='trigram case_sensitive 0', "
                           "detail='none', columnsize=0)")
                .arg(index, columns.join(QLatin1String(", ")), content),
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (done INTEGER NOT NULL, last INTEGER NOT NULL)").arg(fill),
            QStringLiteral("DELETE FROM %1").arg(fill),
            QStringLiteral("INSERT INTO %1 (done, last) SELECT 0, IFNULL(MAX(sn), 0) FROM \"FILESERVER\"").arg(fill),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON \"FILESERVER\" BEGIN %2; END")
                .arg(quote(name + QLatin1String("_insert")), insertNew),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON \"FILESERVER\" BEGIN %2; END")
                .arg(quote(name + QLatin1String("_delete")), deleteOld),
            // The record sets write every column on update; only a changed text is indexed again.
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF sn, %2 ON \"FILESERVER\" WHEN %3 BEGIN %4; %5; END")
                .arg(quote(name + QLatin1String("_update")), columns.join(QLatin1String(", ")), changed, deleteOld,
                     insertNew),
        };
    }
    return statements;
}

const QString indexMergeTable = SchemaMigrations::indexMergeTable();

// Version 16: the trigram indexes that are to be merged into one b-tree (completeTextIndex
// merges them in short transactions and takes them off the list). A fill leaves an index in
// many segments, each of which a search probes for every trigram of its phrase; FTS5's own
// automerge keeps the small segments of later writes few. Every index is listed once here,
// since the files written so far were filled without a merge; a fill lists its index again.
SchemaMigrations::Step archVersion16()
{
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 (name TEXT PRIMARY KEY NOT NULL)").arg(quote(indexMergeTable)),
    };
    for (const QString &index : SchemaMigrations::mergedIndexTables())
        statements.append(QStringLiteral("INSERT INTO %1 (name) VALUES ('%2')").arg(quote(indexMergeTable), index));
    return statements;
}

// Version 17: any SQLite client may write the tables. The triggers of the folded indexes called
// the program's own function, so the sqlite3 shell, a restored dump or any other tool failed on
// the first write of FILESERVER or OCRTEXT. Now a written row is only marked in a waiting table
// (FoldedIndexCatchUp), which also keeps the folded values each indexed row was given, and the
// contentless indexes follow that table through plain SQL. The program folds marked rows at once
// (its connections' temporary triggers) or when it catches up (FoldedIndexCatchUp::run).
// - FILESERVER: the index (over the seven fields of version 15) is emptied and every row marked,
//   to be folded in batches afterwards; its old fill is over, as its table says, since the
//   marks take its place.
// - OCRTEXT: a few thousand pages at most, folded here at once as when its indexes were made.
// The folded indexes are listed for the merge again: the catch-up fills them in many batches.
SchemaMigrations::Step archVersion17()
{
    const QStringList columns{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4"), QStringLiteral("s5"),
                              QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1")};
    const QString columnList = columns.join(QLatin1String(", "));
    const auto ofRow = [&](const QString &row) {
        QStringList list;
        for (const QString &column : columns)
            list.append(row + QLatin1Char('.') + column);
        return list.join(QLatin1String(", "));
    };
    const QString changed = [&] {
        QStringList tests{QStringLiteral("old.sn IS NOT new.sn")};
        for (const QString &column : columns)
            tests.append(QStringLiteral("old.%1 IS NOT new.%1").arg(column));
        return tests.join(QLatin1String(" OR "));
    }();
    const QString waitingColumns = [&] {
        QStringList list{QStringLiteral("\"sn\" INTEGER PRIMARY KEY")};
        for (const QString &column : columns)
            list.append(quote(column) + QLatin1String(" TEXT"));
        list.append(QStringLiteral("\"pending\" INTEGER NOT NULL DEFAULT 1"));
        return list.join(QLatin1String(", "));
    }();

    const QString items = quote(FoldedIndexCatchUp::itemTable());
    const QString pages = quote(FoldedIndexCatchUp::pageTable());
    const QString cards = quote(SchemaMigrations::foldedIndexTable());
    const QString pageIndex = quote(SchemaMigrations::foldedPictureTextIndexTable());
    const QString squeezed = quote(SchemaMigrations::squeezedPictureTextIndexTable());
    const QString exact = quote(SchemaMigrations::pictureTextIndexTable());
    const QString fill = quote(foldedIndexFillTable);
    const QString addItem = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT new.sn, %3 WHERE new.pending = 0")
                                .arg(cards, columnList, ofRow(QStringLiteral("new")));
    const QString removeItem =
        QStringLiteral("INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', old.sn, %3 WHERE old.pending = 0")
            .arg(cards, columnList, ofRow(QStringLiteral("old")));
    const QString addPage = QStringLiteral("INSERT INTO %1 (rowid, text) SELECT new.id, new.text WHERE new.pending = 0; "
                                           "INSERT INTO %2 (rowid, text) SELECT new.id, new.squeezed WHERE new.pending = 0")
                                .arg(pageIndex, squeezed);
    const QString removePage =
        QStringLiteral("INSERT INTO %1 (%1, rowid, text) SELECT 'delete', old.id, old.text WHERE old.pending = 0; "
                       "INSERT INTO %2 (%2, rowid, text) SELECT 'delete', old.id, old.squeezed WHERE old.pending = 0")
            .arg(pageIndex, squeezed);
    const QString insertExact = QStringLiteral("INSERT INTO %1 (rowid, text) VALUES (new.id, new.text)").arg(exact);
    const QString deleteExact =
        QStringLiteral("INSERT INTO %1 (%1, rowid, text) VALUES ('delete', old.id, old.text)").arg(exact);
    QStringList statements;
    // The triggers version 15 made for the folded index of items, and version 11's of pages.
    for (const QString &trigger :
         {QStringLiteral("FILESERVER_fold_insert"), QStringLiteral("FILESERVER_fold_delete"),
          QStringLiteral("FILESERVER_fold_update"), QStringLiteral("OCRTEXT_index_insert"),
          QStringLiteral("OCRTEXT_index_delete"), QStringLiteral("OCRTEXT_index_update"),
          QStringLiteral("OCRTEXT_squeezed_insert"), QStringLiteral("OCRTEXT_squeezed_delete"),
          QStringLiteral("OCRTEXT_squeezed_update")})
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quote(trigger)));
    statements += {
        QStringLiteral("CREATE TABLE %1 (%2)").arg(items, waitingColumns),
        QStringLiteral("CREATE INDEX \"FILESERVER_folded_pending\" ON %1 (\"sn\") WHERE pending <> 0").arg(items),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('delete-all')").arg(cards),
        QStringLiteral("UPDATE %1 SET done = last").arg(fill),
        QStringLiteral("INSERT INTO %1 (sn) SELECT sn FROM \"FILESERVER\"").arg(items),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_folded_insert\" AFTER INSERT ON %1 BEGIN %2; END").arg(items, addItem),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_folded_delete\" AFTER DELETE ON %1 BEGIN %2; END").arg(items, removeItem),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_folded_update\" AFTER UPDATE ON %1 BEGIN %2; %3; END")
            .arg(items, removeItem, addItem),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_insert\" AFTER INSERT ON \"FILESERVER\" BEGIN "
                       "DELETE FROM %1 WHERE sn = new.sn; INSERT INTO %1 (sn) VALUES (new.sn); END").arg(items),
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_delete\" AFTER DELETE ON \"FILESERVER\" BEGIN "
                       "DELETE FROM %1 WHERE sn = old.sn; END").arg(items),
        // The record sets write every column on update; only a changed text is marked again.
        QStringLiteral("CREATE TRIGGER \"FILESERVER_fold_update\" AFTER UPDATE OF sn, %2 ON \"FILESERVER\" WHEN %3 BEGIN "
                       "DELETE FROM %1 WHERE sn IN (old.sn, new.sn); INSERT INTO %1 (sn) VALUES (new.sn); END")
            .arg(items, columnList, changed),

        QStringLiteral("CREATE TABLE %1 (\"id\" INTEGER PRIMARY KEY, \"text\" TEXT, \"squeezed\" TEXT, "
                       "\"pending\" INTEGER NOT NULL DEFAULT 1)").arg(pages),
        QStringLiteral("CREATE INDEX \"OCRTEXT_folded_pending\" ON %1 (\"id\") WHERE pending <> 0").arg(pages),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('delete-all')").arg(pageIndex),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('delete-all')").arg(squeezed),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_folded_insert\" AFTER INSERT ON %1 BEGIN %2; END").arg(pages, addPage),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_folded_delete\" AFTER DELETE ON %1 BEGIN %2; END").arg(pages, removePage),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_folded_update\" AFTER UPDATE ON %1 BEGIN %2; %3; END")
            .arg(pages, removePage, addPage),
        QStringLiteral("INSERT INTO %1 (id, text, squeezed, pending) SELECT id, %2(text), %3(text), 0 FROM \"OCRTEXT\"")
            .arg(pages, FoldSqlFunction::name(), FoldSqlFunction::squeezedName()),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_insert\" AFTER INSERT ON \"OCRTEXT\" BEGIN %1; "
                       "DELETE FROM %2 WHERE id = new.id; INSERT INTO %2 (id) VALUES (new.id); END").arg(insertExact, pages),
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_delete\" AFTER DELETE ON \"OCRTEXT\" BEGIN %1; "
                       "DELETE FROM %2 WHERE id = old.id; END").arg(deleteExact, pages),
        // The queue's claims rewrite the row often; only a changed text is indexed again.
        QStringLiteral("CREATE TRIGGER \"OCRTEXT_index_update\" AFTER UPDATE OF id, text ON \"OCRTEXT\" "
                       "WHEN old.id IS NOT new.id OR old.text IS NOT new.text BEGIN %1; %2; "
                       "DELETE FROM %3 WHERE id IN (old.id, new.id); INSERT INTO %3 (id) VALUES (new.id); END")
            .arg(deleteExact, insertExact, pages),
    };
    for (const QString &index : {SchemaMigrations::foldedIndexTable(), SchemaMigrations::foldedPictureTextIndexTable(),
                                 SchemaMigrations::squeezedPictureTextIndexTable()})
        statements.append(QStringLiteral("INSERT OR IGNORE INTO %1 (name) VALUES ('%2')").arg(quote(indexMergeTable), index));
    return statements;
}

SchemaMigrations::Step usersVersion1()
{
    const TableColumns columns = CUserSet::tableColumns().first(30);
    const QString nameType =
        SqlDialect::current().caseInsensitiveTextType() + QLatin1String(" UNIQUE");

    // MASTER holds every permission: all Long columns but the key and "sn" (the twelve
    // permissions and ex1-ex8). Its password is empty until the setup program sets one.
    QStringList names{quote(QStringLiteral("user")), quote(QStringLiteral("password")),
                      quote(QStringLiteral("s3"))};
    QStringList values{QStringLiteral("'MASTER'"), QStringLiteral("''"), QStringLiteral("'@'")};
    for (qsizetype i = 2; i < columns.size(); ++i) {
        if (columns.at(i).kind == ColumnKind::Long) {
            names.append(quote(columns.at(i).name));
            values.append(QStringLiteral("7"));
        }
    }
    return {
        createTable(QStringLiteral("USERS"), columns, {{QStringLiteral("user"), nameType}}),
        QStringLiteral("INSERT INTO \"USERS\" (%1) VALUES (%2)")
            .arg(names.join(QLatin1String(", ")), values.join(QLatin1String(", "))),
    };
}

QString messageFor(const QSqlDatabase &db, const QSqlError &error)
{
    return SqlDialect::current().errorMessage(error, db.databaseName());
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

SchemaMigrations::Steps SchemaMigrations::steps(DbFile file)
{
    // A server's steps carry the same version numbers (ServerSchema).
    if (SqlDialect::current().engine() == SqlDialect::Engine::PostgreSQL)
        return ServerSchema::steps(file);
    switch (file) {
    case DbFile::Classes:
        return {classesVersion1()};
    case DbFile::Arch:
        return {archVersion1(), archVersion2(), archVersion3(), archVersion4(), archVersion5(),
                archVersion6(), archVersion7(), archVersion8(), archVersion9(), archVersion10(),
                archVersion11(), archVersion12(), archVersion13(), archVersion14(), archVersion15(),
                archVersion16(), archVersion17()};
    case DbFile::Users:
        return {usersVersion1()};
    }
    return {};
}

namespace {

struct EngineProbe
{
    bool trigram = false;
    QString version;
};

// Probed once, on a private in-memory database: SQLite without FTS5, or older than 3.34
// (no trigram tokenizer), refuses the table.
const EngineProbe &engineProbe()
{
    static const EngineProbe probe = [] {
        EngineProbe result;
        const SqlDialect &dialect = SqlDialect::current();
        if (dialect.engine() != SqlDialect::Engine::SQLite)
            return result;
        const QString name = QStringLiteral("marqelo|fts5-probe");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                    result.version = query.value(0).toString();
                result.trigram = query.exec(QStringLiteral("CREATE VIRTUAL TABLE probe USING fts5(x, tokenize='trigram case_sensitive 0', detail='none')"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }();
    return probe;
}

std::optional<bool> g_assumedTextIndexSupport;

} // namespace

bool SchemaMigrations::textIndexSupported()
{
    return g_assumedTextIndexSupport.value_or(engineProbe().trigram);
}

void SchemaMigrations::assumeTextIndexSupport(std::optional<bool> supported)
{
    g_assumedTextIndexSupport = supported;
}

QString SchemaMigrations::engineProblem(DbFile file)
{
    if (file != DbFile::Arch || textIndexSupported())
        return {};
    return QStringLiteral("لا يمكن فتح قاعدة البيانات Arch.db على هذا الجهاز: فهرس البحث في النصوص يحتاج "
                          "SQLite 3.34 أو أحدث مبنية مع FTS5 (مقسّم trigram)، ومكتبة SQLite هنا %1. "
                          "حدّث مكتبة SQLite (الحزمة libsqlite3-0) ثم أعد تشغيل البرنامج.")
        .arg(engineProbe().version.isEmpty() ? QStringLiteral("غير معروفة")
                                             : QStringLiteral("الإصدار ") + engineProbe().version);
}

namespace {

// The columns of a FILESERVER index as its file made them: a file brought only part of the way
// (a test's older archive) still has the four columns of the first indexes.
QStringList indexColumns(const QSqlDatabase &db, const QString &index, QString *error)
{
    QSqlQuery query(db);
    QStringList columns;
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quote(index)))) {
        setError(error, messageFor(db, query.lastError()));
        return {};
    }
    while (query.next())
        columns.append(query.value(1).toString());
    return columns;
}

// Indexes the rows that fill (done, last) records as waiting into index, one batch per
// short write transaction: each column of the index takes FILESERVER's column of its name,
// folded (marqelo_fold) for the index of folded texts.
bool fillIndex(const QSqlDatabase &db, const QString &index, const QString &fillTable, bool folded,
               int batchRows, QString *error)
{
    // A file of a version before the index has neither the index nor its fill table.
    if (!db.tables().contains(fillTable))
        return true;
    const QString fill = quote(fillTable);
    QSqlQuery query(db);
    const auto failed = [&] {
        const QString message = messageFor(db, query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return setError(error, message);
    };
    // Nearly every open finds the index complete. A read says so without asking for the write
    // lock, which another workstation may be holding for a while: a program that has nothing
    // to fill must not wait for it, nor fail.
    if (!query.exec(QStringLiteral("SELECT done, last FROM ") + fill))
        return setError(error, messageFor(db, query.lastError()));
    if (query.next() && query.value(0).toLongLong() >= query.value(1).toLongLong())
        return true;
    query.finish();

    QString columnsError;
    const QStringList columns = indexColumns(db, index, &columnsError);
    if (columns.isEmpty())
        return setError(error, columnsError.isEmpty()
                                   ? QStringLiteral("فهرس البحث %1 غير موجود في قاعدة البيانات %2")
                                         .arg(index, shownPath(db.databaseName()))
                                   : columnsError);
    // Since the waiting table of folded items exists the folded index follows it alone (its
    // columns are the index's): the fill goes through it as well.
    const bool throughWaiting = folded && db.tables().contains(FoldedIndexCatchUp::itemTable());
    QStringList values;
    for (const QString &column : columns)
        values.append(folded ? FoldSqlFunction::name() + QLatin1Char('(') + quote(column) + QLatin1Char(')') : quote(column));

    for (;;) {
        // One batch per transaction: other workstations write between batches, and a batch
        // that is cut short leaves the record of the ones before it.
        if (!SqlDialect::current().beginWrite(db, query))
            return setError(error, messageFor(db, query.lastError()));
        if (!query.exec(QStringLiteral("SELECT done, last FROM ") + fill) || !query.next())
            return failed();
        const qint64 done = query.value(0).toLongLong();
        const qint64 last = query.value(1).toLongLong();
        if (done >= last) {
            // Filled in many batches, so in many segments: merged afterwards.
            if (db.tables().contains(indexMergeTable)) {
                query.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (name) VALUES (?)").arg(quote(indexMergeTable)));
                query.addBindValue(index);
                if (!query.exec())
                    return failed();
            }
            return query.exec(QStringLiteral("COMMIT")) || failed();
        }

        // The batch ends at its last row, or at last when fewer rows are left.
        query.prepare(QStringLiteral("SELECT sn FROM \"FILESERVER\" WHERE sn > ? AND sn <= ? ORDER BY sn LIMIT 1 OFFSET ?"));
        query.addBindValue(done);
        query.addBindValue(last);
        query.addBindValue(batchRows - 1);
        if (!query.exec())
            return failed();
        const qint64 upTo = query.next() ? query.value(0).toLongLong() : last;

        QStringList quoted;
        for (const QString &column : columns)
            quoted.append(quote(column));
        if (throughWaiting) {
            // The index holds what the waiting table says it was given: a row of the batch is
            // taken out through its mark, if it has one, and indexed through a mark folded here.
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE sn > ? AND sn <= ?").arg(quote(FoldedIndexCatchUp::itemTable())));
            query.addBindValue(done);
            query.addBindValue(upTo);
            if (!query.exec())
                return failed();
            query.prepare(QStringLiteral("INSERT INTO %1 (sn, %2, pending) SELECT sn, %3, 0 "
                                         "FROM \"FILESERVER\" WHERE sn > ? AND sn <= ?")
                              .arg(quote(FoldedIndexCatchUp::itemTable()), quoted.join(QLatin1String(", ")),
                                   values.join(QLatin1String(", "))));
        } else {
            query.prepare(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT sn, %3 "
                                         "FROM \"FILESERVER\" WHERE sn > ? AND sn <= ?")
                              .arg(quote(index), quoted.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
        }
        query.addBindValue(done);
        query.addBindValue(upTo);
        if (!query.exec())
            return failed();
        query.prepare(QStringLiteral("UPDATE %1 SET done = ?").arg(fill));
        query.addBindValue(upTo);
        if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
            return failed();
    }
}

// Merges each index listed in the merge table into one segment, pages of merged data per
// short write transaction, and takes it off the list once a merge finds nothing left to do.
bool mergeIndexes(const QSqlDatabase &db, int pages, QString *error)
{
    if (!db.tables().contains(indexMergeTable))
        return true;
    QSqlQuery query(db);
    // Nearly every open finds nothing listed: a read, no write lock.
    if (!query.exec(QStringLiteral("SELECT name FROM ") + quote(indexMergeTable)))
        return setError(error, messageFor(db, query.lastError()));
    QStringList listed;
    while (query.next())
        listed.append(query.value(0).toString());
    query.finish();
    if (listed.isEmpty())
        return true;

    const QStringList tables = db.tables();
    const auto failed = [&] {
        const QString message = messageFor(db, query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return setError(error, message);
    };
    const auto totalChanges = [&](qint64 *changes) {
        if (!query.exec(QStringLiteral("SELECT total_changes()")) || !query.next())
            return false;
        *changes = query.value(0).toLongLong();
        query.finish();
        return true;
    };
    for (const QString &index : listed) {
        // Only the names of the indexes this program makes reach the statement below.
        const bool known = SchemaMigrations::mergedIndexTables().contains(index) && tables.contains(index);
        for (bool merged = !known;;) {
            if (!SqlDialect::current().beginWrite(db, query))
                return setError(error, messageFor(db, query.lastError()));
            if (!merged) {
                qint64 before = 0;
                qint64 after = 0;
                // A negative amount merges segments of every level, down to a single one.
                if (!totalChanges(&before)
                    || !query.exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('merge', %2)").arg(quote(index)).arg(-pages))
                    || !totalChanges(&after))
                    return failed();
                // FTS5 counts fewer than two changes for a merge that found nothing to do.
                merged = after - before < 2;
            }
            if (merged) {
                query.prepare(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(quote(indexMergeTable)));
                query.addBindValue(index);
                if (!query.exec())
                    return failed();
            }
            if (!query.exec(QStringLiteral("COMMIT")))
                return failed();
            if (merged)
                break;
        }
    }
    return true;
}

} // namespace

QStringList SchemaMigrations::mergedIndexTables()
{
    return {textIndexTable(), foldedIndexTable(), pictureTextIndexTable(), foldedPictureTextIndexTable(),
            squeezedPictureTextIndexTable()};
}

int SchemaMigrations::indexSegments(const QSqlDatabase &db, const QString &index)
{
    if (!mergedIndexTables().contains(index))
        return -1;
    QSqlQuery query(db);
    // FTS5 keeps a row per leaf page of each segment in its %_idx table.
    if (!query.exec(QStringLiteral("SELECT COUNT(DISTINCT segid) FROM %1").arg(quote(index + QLatin1String("_idx"))))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool SchemaMigrations::completeTextIndex(const QSqlDatabase &db, int batchRows, QString *error)
{
    // A server's indexes are ordinary ones, complete with every write, and need no merge.
    if (SqlDialect::current().engine() != SqlDialect::Engine::SQLite)
        return true;
    // The catch-up comes before the merge, which then finds the segments of its batches too.
    return fillIndex(db, textIndexTable(), textIndexFillTable, false, batchRows, error)
        && fillIndex(db, foldedIndexTable(), foldedIndexFillTable, true, batchRows, error)
        && FoldedIndexCatchUp::run(db, batchRows, error)
        && mergeIndexes(db, qMax(16, batchRows), error);
}

namespace {

// Whether the table is there: in the file, or in the connection's own schema on a server
// (whose table list names the tables of every schema).
bool hasTable(const QSqlDatabase &db, const QString &table)
{
    if (SqlDialect::current().engine() == SqlDialect::Engine::SQLite)
        return db.tables().contains(table);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = ?"));
    query.addBindValue(table.toLower());
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

} // namespace

int SchemaMigrations::version(const QSqlDatabase &db, QString *error)
{
    if (!hasTable(db, versionTable))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM ") + quote(versionTable))) {
        setError(error, messageFor(db, query.lastError()));
        return -1;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

bool SchemaMigrations::migrate(const QSqlDatabase &db, const Steps &steps, QString *error)
{
    const int latest = int(steps.size());
    const auto newer = [&](int found) {
        return setError(error, QStringLiteral("قاعدة البيانات %1 من إصدار أحدث من Marqelo (إصدار المخطط %2، وهذا البرنامج "
                                              "يعرف حتى %3): ثبّت الإصدار الأحدث على هذا الجهاز.")
                                   .arg(shownPath(db.databaseName()))
                                   .arg(found)
                                   .arg(latest));
    };

    // Most opens find the file current: a read, no write lock.
    int current = version(db, error);
    if (current < 0)
        return false;
    if (current == latest)
        return true;
    if (current > latest)
        return newer(current);

    QSqlQuery query(db);
    if (!SqlDialect::current().beginWrite(db, query))
        return setError(error, messageFor(db, query.lastError()));
    const auto rollback = [&](const QString &message) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return setError(error, message);
    };

    // Another process may have migrated between the read above and the lock.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)")
                        .arg(quote(versionTable))))
        return rollback(messageFor(db, query.lastError()));
    QString versionError;
    current = version(db, &versionError);
    if (current < 0)
        return rollback(versionError);
    if (current > latest) {
        newer(current);
        return rollback(error ? *error : QString());
    }

    for (int v = current; v < latest; ++v) {
        for (const QString &statement : steps.at(v)) {
            if (query.exec(statement))
                continue;
            if (statement.startsWith(QLatin1String("CREATE EXTENSION"))) {
                // The search needs it; naming it lets the server's administrator make it.
                const QString extension = statement.section(QLatin1Char(' '), -1);
                return rollback(QStringLiteral("تعذر إعداد قاعدة البيانات %1 على الخادم: تحتاج الامتداد %2 "
                                               "(الحزمة postgresql-contrib)، ولم يستطع مستخدم الخادم إنشاءه. "
                                               "على مدير الخادم أن ينفذ فيها CREATE EXTENSION %2; ثم يعيد المحاولة. %3")
                                    .arg(shownPath(db.databaseName()), extension, messageFor(db, query.lastError())));
            }
            return rollback(QStringLiteral("تعذر تحديث قاعدة البيانات %1 إلى إصدار المخطط %2: %3")
                                .arg(shownPath(db.databaseName()))
                                .arg(v + 1)
                                .arg(messageFor(db, query.lastError())));
        }
    }
    if (!query.exec(QStringLiteral("DELETE FROM ") + quote(versionTable)))
        return rollback(messageFor(db, query.lastError()));
    query.prepare(QStringLiteral("INSERT INTO %1 (version) VALUES (?)").arg(quote(versionTable)));
    query.addBindValue(latest);
    if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
        return rollback(messageFor(db, query.lastError()));
    // The connection that made the waiting tables folds its own writes from now on, as every
    // connection opened afterwards does; only one that has the folding functions can.
    if (SqlDialect::current().engine() == SqlDialect::Engine::SQLite
        && QSqlQuery(db).exec(QStringLiteral("SELECT %1('')").arg(FoldSqlFunction::name()))
        && !FoldedIndexCatchUp::attach(db))
        return setError(error, QStringLiteral("تعذر إعداد فهرس البحث المرن على الاتصال بقاعدة البيانات %1.")
                                   .arg(shownPath(db.databaseName())));
    return true;
}
