#include "SearchTextIndex.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include "Database.h"
#include "SchemaMigrations.h"
#include "SqlDialect.h"

bool SearchTextIndex::isUsable(const QString &dataDir)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (!db.isValid())
        return false;
    // Preparing a read of a table fails when it is missing or when this SQLite lacks FTS5
    // (another workstation may have made the index). A search may go through any of them:
    // the folded ones for the flexible search, the picture ones for the text of pictures.
    for (const QString &table : {SchemaMigrations::textIndexTable(), SchemaMigrations::foldedIndexTable(),
                                 SchemaMigrations::pictureTextIndexTable(),
                                 SchemaMigrations::foldedPictureTextIndexTable()}) {
        QSqlQuery probe(db);
        if (!probe.prepare(QStringLiteral("SELECT rowid FROM %1 LIMIT 0")
                               .arg(SqlDialect::current().quoteIdentifier(table))))
            return false;
    }
    return true;
}

std::optional<QString> SearchTextIndex::matchExpression(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    if (characters.size() < 3)
        return std::nullopt;
    QStringList terms;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= characters.size(); ++i) {
        const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + i), 3);
        if (seen.contains(trigram))
            continue;
        seen.insert(trigram);
        QString quoted = trigram;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return terms.join(QLatin1String(" AND "));
}

QString SearchTextIndex::condition(bool folded)
{
    const QString table = SqlDialect::current().quoteIdentifier(folded ? SchemaMigrations::foldedIndexTable()
                                                                       : SchemaMigrations::textIndexTable());
    return QStringLiteral("sn IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(table);
}

QString SearchTextIndex::pictureTextCondition(const QString &id, bool folded)
{
    const QString table = SqlDialect::current().quoteIdentifier(
        folded ? SchemaMigrations::foldedPictureTextIndexTable() : SchemaMigrations::pictureTextIndexTable());
    return QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)").arg(id, table);
}
