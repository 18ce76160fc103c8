#include "SearchTextIndex.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include "Database.h"
#include "PageTextMatch.h"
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
                                 SchemaMigrations::foldedPictureTextIndexTable(),
                                 SchemaMigrations::squeezedPictureTextIndexTable()}) {
        QSqlQuery probe(db);
        if (!probe.prepare(QStringLiteral("SELECT rowid FROM %1 LIMIT 0")
                               .arg(SqlDialect::current().quoteIdentifier(table))))
            return false;
    }
    return true;
}

namespace {

QString quotedTerm(QString trigram)
{
    trigram.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + trigram + QLatin1Char('"');
}

} // namespace

std::optional<QString> SearchTextIndex::forgivingExpression(const PageTextPattern &pattern)
{
    if (!pattern.forgiving())
        return std::nullopt;
    const QString phrase = pattern.squeezed();
    if (!pattern.allowsWrongLetters())
        return matchExpression(phrase);
    // The trigrams by the characters they start at; the letters that may be misread, by the
    // same count (the index counts characters, the pattern UTF-16 units).
    QStringList trigrams;
    QList<qsizetype> mayDiffer;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < phrase.size(); ++characters) {
        const qsizetype width = phrase.at(i).isHighSurrogate() && i + 1 < phrase.size() ? 2 : 1;
        if (pattern.mayDiffer(i))
            mayDiffer.append(characters);
        i += width;
    }
    const QList<uint> codes = phrase.toUcs4();
    for (qsizetype i = 0; i + 3 <= codes.size(); ++i)
        trigrams.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData() + i), 3));
    // A misread letter spoils the (up to) three trigrams that hold it; a page matching the
    // pattern holds all the others of one alternative.
    QList<QStringList> alternatives;
    for (const qsizetype slip : std::as_const(mayDiffer)) {
        QStringList terms;
        QSet<QString> seen;
        for (qsizetype start = 0; start < trigrams.size(); ++start) {
            if ((start + 2 < slip || start > slip) && !seen.contains(trigrams.at(start))) {
                seen.insert(trigrams.at(start));
                terms.append(quotedTerm(trigrams.at(start)));
            }
        }
        if (terms.isEmpty())
            return std::nullopt; // some page could match through no trigram at all
        if (!alternatives.contains(terms))
            alternatives.append(terms);
    }
    QStringList joined;
    for (const QStringList &terms : std::as_const(alternatives))
        joined.append(QLatin1Char('(') + terms.join(QLatin1String(" AND ")) + QLatin1Char(')'));
    return joined.join(QLatin1String(" OR "));
}

QString SearchTextIndex::squeezedPictureTextCondition(const QString &id)
{
    const QString table = SqlDialect::current().quoteIdentifier(SchemaMigrations::squeezedPictureTextIndexTable());
    return QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)").arg(id, table);
}

std::optional<QString> SearchTextIndex::matchExpression(const QString &text)
{
    // Counting code points rather than UTF-16 units keeps a surrogate pair together as one
    // character.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() < 3)
        return std::nullopt;
    QStringList terms;
    QSet<QString> seen;
    // The window moves one character at a time: "abcd" gives "abc" AND "bcd", while "aaaa" gives
    // "aaa" once.
    for (qsizetype i = 0; i + 3 <= characters.size(); ++i) {
        const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData() + i), 3);
        if (seen.contains(trigram))
            continue;
        seen.insert(trigram);
        QString quoted = trigram;
        // Inside a quoted FTS5 string a quote is written twice, so a"b becomes "a""b" and is not
        // read as query syntax.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        terms.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return terms.join(QLatin1String(" AND "));
}

QString SearchTextIndex::condition(bool folded)
{
    const QString table = SqlDialect::current().quoteIdentifier(folded ? SchemaMigrations::foldedIndexTable()
                                                                       : SchemaMigrations::textIndexTable());
    // One arg() fills both %1 markers, leaving a single placeholder to bind.
    return QStringLiteral("sn IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(table);
}

QString SearchTextIndex::pictureTextCondition(const QString &id, bool folded)
{
    const QString table = SqlDialect::current().quoteIdentifier(
        folded ? SchemaMigrations::foldedPictureTextIndexTable() : SchemaMigrations::pictureTextIndexTable());
    return QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)").arg(id, table);
}
