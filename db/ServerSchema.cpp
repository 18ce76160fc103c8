#include "ServerSchema.h"

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "FoldSqlFunction.h"
#include "SqlDialect.h"

namespace {

const SqlDialect &dialect()
{
    static const SqlDialect postgres(SqlDialect::Engine::PostgreSQL);
    return postgres;
}

QString quote(const QString &name)
{
    return dialect().quoteIdentifier(name);
}

QString createTable(const QString &table, const TableColumns &columns, const QHash<QString, QString> &specialTypes = {})
{
    QStringList definitions{dialect().autoIncrementKey(quote(columns.constFirst().name))};
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const TableColumn &column = columns.at(i);
        QString type = specialTypes.value(column.name, dialect().columnType(column.kind));
        if (column.kind == ColumnKind::Text)
            type += QLatin1String(" DEFAULT ''");
        else if (column.kind != ColumnKind::Date)
            type += QLatin1String(" DEFAULT 0");
        definitions.append(quote(column.name) + QLatin1Char(' ') + type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), definitions.join(QLatin1String(", ")));
}

// After rows were written with their own keys, the key sequence goes on after the largest.
QString keysAfterRows(const QString &table, const QString &key)
{
    return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), GREATEST((SELECT MAX(%3) FROM %4), 1))")
        .arg(table.toLower(), key.toLower(), quote(key), quote(table));
}

// A trigger function and its trigger; body is PL/pgSQL ending in RETURN.
QStringList trigger(const QString &name, const QString &timing, const QString &table, const QString &body)
{
    return {
        QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN %2 END $body$")
            .arg(quote(name), body),
        QStringLiteral("CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()").arg(quote(name), timing, quote(table)),
    };
}

QStringList classes()
{
    return {createTable(QStringLiteral("Class"), CClaSet::tableColumns(),
                        {{QStringLiteral("s1"), QStringLiteral("TEXT UNIQUE")}})};
}

QStringList users()
{
    const TableColumns columns = CUserSet::tableColumns();
    QStringList names{quote(QStringLiteral("user")), quote(QStringLiteral("password")), quote(QStringLiteral("s3"))};
    QStringList values{QStringLiteral("'MASTER'"), QStringLiteral("''"), QStringLiteral("'@'")};
    for (qsizetype i = 2; i < columns.size(); ++i) {
        if (columns.at(i).kind == ColumnKind::Long) {
            names.append(quote(columns.at(i).name));
            values.append(QStringLiteral("7"));
        }
    }
    return {
        // Login names compare without letter case, as SQLite's NOCASE column does.
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        createTable(QStringLiteral("USERS"), columns, {{QStringLiteral("user"), QStringLiteral("CITEXT UNIQUE")}}),
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quote(QStringLiteral("USERS")), names.join(QLatin1String(", ")), values.join(QLatin1String(", "))),
    };
}

// The phrase search's trigram indexes over FILESERVER's columns, the texts as stored (ASCII
// letters lowered, as the search's LIKE compares them) and as folded.
QStringList phraseIndexes(const QStringList &columns)
{
    QStringList statements;
    for (const QString &column : columns) {
        statements.append(QStringLiteral("CREATE INDEX fileserver_%1_trgm ON fileserver USING gin (%2 gin_trgm_ops)")
                              .arg(column, dialect().asciiLowered(column)));
        statements.append(QStringLiteral("CREATE INDEX fileserver_%1_fold ON fileserver USING gin (%2(%1) gin_trgm_ops)")
                              .arg(column, FoldSqlFunction::name()));
    }
    return statements;
}

// Version 1: the schema of the SQLite files' version 14 in one go.
QStringList archVersion1()
{
    const QString fileserver = quote(QStringLiteral("FILESERVER"));
    const QString f = FoldSqlFunction::name();
    QStringList statements{
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
        createTable(QStringLiteral("FILESERVER"), CDFSet::tableColumns()),
        createTable(QStringLiteral("FLOW"), CFLOWSET::tableColumns()),
        QStringLiteral("INSERT INTO %1 (sn, n1, n9) VALUES (1, 0, 0)").arg(fileserver),
        QStringLiteral("INSERT INTO %1 (sn, n9) VALUES (1, 0)").arg(quote(QStringLiteral("FLOW"))),
        keysAfterRows(QStringLiteral("FILESERVER"), QStringLiteral("sn")),
        keysAfterRows(QStringLiteral("FLOW"), QStringLiteral("sn")),
        QStringLiteral("CREATE INDEX flow_n2 ON flow (n2)"),
        QStringLiteral("CREATE INDEX flow_d6 ON flow (d6)"),
        QStringLiteral("CREATE INDEX fileserver_card ON fileserver (n1, n2)"),
        QStringLiteral("CREATE INDEX fileserver_source ON fileserver (s9)"),
        QStringLiteral("CREATE TABLE ocrtext (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "n1 INTEGER NOT NULL, n2 INTEGER NOT NULL, state INTEGER NOT NULL DEFAULT 0, "
                       "text TEXT NOT NULL DEFAULT '', reason TEXT NOT NULL DEFAULT '', "
                       "claimed_by TEXT NOT NULL DEFAULT '', claimed_at BIGINT NOT NULL DEFAULT 0, "
                       "tries INTEGER NOT NULL DEFAULT 0, item_sn INTEGER NOT NULL DEFAULT 0, "
                       "read_size BIGINT NOT NULL DEFAULT -1, read_mtime BIGINT NOT NULL DEFAULT 0, "
                       "fault INTEGER NOT NULL DEFAULT 0, UNIQUE (n1, n2))"),
        QStringLiteral("CREATE INDEX ocrtext_state ON ocrtext (state)"),
        QStringLiteral("CREATE TABLE itemdigest (n1 INTEGER NOT NULL, n2 INTEGER NOT NULL, path TEXT NOT NULL, "
                       "volume TEXT NOT NULL, sha256 TEXT NOT NULL, size BIGINT NOT NULL, item_sn INTEGER NOT NULL, "
                       "recorded TEXT NOT NULL, PRIMARY KEY (n1, n2, path))"),
        QStringLiteral("CREATE INDEX itemdigest_sha256 ON itemdigest (sha256)"),
        QStringLiteral("CREATE INDEX itemdigest_volume ON itemdigest (volume)"),
    };
    statements += ServerSchema::foldFunctions();
    // The phrase search: the item's texts.
    statements += phraseIndexes({QStringLiteral("s5"), QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1")});
    statements.append(QStringLiteral("CREATE INDEX ocrtext_text_trgm ON ocrtext USING gin (%1 gin_trgm_ops)")
                          .arg(dialect().asciiLowered(QStringLiteral("text"))));
    statements.append(QStringLiteral("CREATE INDEX ocrtext_text_fold ON ocrtext USING gin (%1(text) gin_trgm_ops)").arg(f));

    // A picture item's page text and a stored item's digests go with the item, as on SQLite.
    statements += trigger(QStringLiteral("ocrtext_item_delete"), QStringLiteral("AFTER DELETE"), QStringLiteral("FILESERVER"),
                          QStringLiteral("IF old.n3 = 2 THEN DELETE FROM ocrtext WHERE n1 = old.n1 AND n2 = old.n2 "
                                         "AND item_sn IN (old.sn, 0); END IF; RETURN NULL;"));
    statements += trigger(QStringLiteral("ocrtext_item_update"), QStringLiteral("AFTER UPDATE OF sn, n1, n2, n3"),
                          QStringLiteral("FILESERVER"),
                          QStringLiteral("IF old.n3 = 2 AND (old.sn IS DISTINCT FROM new.sn OR old.n1 IS DISTINCT FROM new.n1 "
                                         "OR old.n2 IS DISTINCT FROM new.n2 OR new.n3 IS DISTINCT FROM 2) THEN "
                                         "DELETE FROM ocrtext WHERE n1 = old.n1 AND n2 = old.n2 AND item_sn IN (old.sn, 0); "
                                         "END IF; RETURN NULL;"));
    statements += trigger(QStringLiteral("itemdigest_item_delete"), QStringLiteral("AFTER DELETE"), QStringLiteral("FILESERVER"),
                          QStringLiteral("IF old.sn <> 1 AND old.n3 <> 55 THEN DELETE FROM itemdigest WHERE n1 = old.n1 "
                                         "AND n2 = old.n2; END IF; RETURN NULL;"));
    statements += trigger(QStringLiteral("itemdigest_item_update"), QStringLiteral("AFTER UPDATE OF sn, n1, n2, n3, s5, s7"),
                          QStringLiteral("FILESERVER"),
                          QStringLiteral("IF old.sn <> 1 AND old.n3 <> 55 AND (old.sn IS DISTINCT FROM new.sn "
                                         "OR old.n1 IS DISTINCT FROM new.n1 OR old.n2 IS DISTINCT FROM new.n2 "
                                         "OR old.n3 IS DISTINCT FROM new.n3 OR old.s5 IS DISTINCT FROM new.s5 "
                                         "OR old.s7 IS DISTINCT FROM new.s7) THEN DELETE FROM itemdigest "
                                         "WHERE n1 = old.n1 AND n2 = old.n2; END IF; RETURN NULL;"));
    return statements;
}

} // namespace

QStringList ServerSchema::foldFunctions()
{
    // ArabicFolding::fold step by step, innermost first:
    // - the no-break and other spaces become a space; a zero-width joiner or non-joiner next
    //   to an Arabic letter (marks passed over) goes;
    // - the presentation forms become the letters they show (NFKC, which also unfolds any
    //   other compatibility character of that same text), their isolated harakat going first;
    // - decomposed (NFD), the harakat, madda and hamza marks, superscript alef, tatweel, the
    //   small high signs and the invisible marks are dropped;
    // - the letters written another way and the Arabic digits are translated, the text is
    //   lower-cased by ICU's root locale and composed again (NFC).
    const QString arabic = QStringLiteral("\\u0600-\\u06FF\\u0750-\\u077F\\u08A0-\\u08FF\\uFB50-\\uFDFF\\uFE70-\\uFEFE");
    const QString marks = QStringLiteral("\\u0300-\\u036F\\u0610-\\u061A\\u064B-\\u065F\\u0670\\u06D6-\\u06ED");
    const QString fold = QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $fold$ "
        "SELECT normalize(lower(translate(regexp_replace(normalize("
        "CASE WHEN s ~ '[\\uFB50-\\uFDFF\\uFE70-\\uFEFE]' THEN normalize(regexp_replace(s, "
        "'[\\uFE70\\uFE72\\uFE74\\uFE76\\uFE78\\uFE7A\\uFE7C\\uFE7E\\uFC5E-\\uFC63]', '', 'g'), NFKC) ELSE s END, NFD), "
        "'[\\u064B-\\u0655\\u0670\\u0640\\u0610-\\u061A\\u061C\\u200E\\u200F\\u202A-\\u202E\\u2066-\\u2069\\uFEFF]', '', 'g'), "
        "E'\\u0671\\u0629\\u0649\\u06CC\\u06A9\\u0660\\u0661\\u0662\\u0663\\u0664\\u0665\\u0666\\u0667\\u0668\\u0669"
        "\\u06F0\\u06F1\\u06F2\\u06F3\\u06F4\\u06F5\\u06F6\\u06F7\\u06F8\\u06F9', "
        "E'\\u0627\\u0647\\u064A\\u064A\\u0643' || '01234567890123456789') COLLATE \"und-x-icu\"), NFC) "
        "FROM (SELECT regexp_replace(regexp_replace(regexp_replace(t, "
        "'[\\u00A0\\u1680\\u2000-\\u200A\\u202F\\u205F\\u3000]', ' ', 'g'), "
        "'(?<=[%2][%3]*)[\\u200C\\u200D]+', '', 'g'), "
        "'[\\u200C\\u200D]+(?=[%3]*[%2])', '', 'g') AS s) AS prepared $fold$")
                             .arg(FoldSqlFunction::name(), arabic, marks);
    // The flexible search's test: the folded text holds the folded phrase (never for NULL).
    const QString contains = QStringLiteral(
        "CREATE OR REPLACE FUNCTION %1(t text, folded text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$contains$ SELECT COALESCE(strpos(%2(t), folded) > 0, false) $contains$")
                                 .arg(FoldSqlFunction::containsName(), FoldSqlFunction::name());
    return {fold, contains};
}

QList<QStringList> ServerSchema::steps(DbFile file)
{
    switch (file) {
    case DbFile::Classes:
        return {classes()};
    case DbFile::Arch: {
        QList<QStringList> steps{archVersion1()};
        // 2 to 14: the SQLite files' steps up to the schema version 1 makes at once.
        while (steps.size() < 14)
            steps.append(QStringList());
        // 15: the general search also reads the card's name, notes and editor.
        steps.append(phraseIndexes({QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")}));
        // 16: FTS5 indexes merged into one segment, SQLite's own.
        steps.append(QStringList());
        // 17: SQLite's triggers stop calling the program's folding; the server's folding is
        // its own SQL function, which every client has already.
        steps.append(QStringList());
        return steps;
    }
    case DbFile::Users:
        return {users()};
    }
    return {};
}
