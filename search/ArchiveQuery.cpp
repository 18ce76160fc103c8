#include "ArchiveQuery.h"

#include <QDateTime>
#include <QRegularExpression>

#include "ArabicFolding.h"
#include "ClassMarks.h"
#include "DateText.h"
#include "FoldSqlFunction.h"
#include "ClassificationStore.h"
#include "LikePattern.h"
#include "PageTextMatch.h"
#include "SearchTextIndex.h"
#include "SqlDialect.h"

const QString ArchiveQuery::AllClassesText = QStringLiteral("الكل");
const QString ArchiveQuery::EmptyPhraseMessage = QStringLiteral("ادخل عبارة للبحث");

namespace {

// The parts of the WHERE clause and their values, in placeholder order.
class Conditions
{
public:
    void add(const QString &condition, const QVariantList &values = {})
    {
        m_conditions.append(condition);
        m_values.append(values);
    }

    QString whereClause() const { return m_conditions.join(QLatin1String(" AND ")); }
    const QVariantList &values() const { return m_values; }

private:
    QStringList m_conditions;
    QVariantList m_values;
};

// "column LIKE ? ESCAPE '\'".
QString like(const QString &column)
{
    return column + QLatin1String(" LIKE ? ") + LikePattern::escapeClause();
}

QString group(const QStringList &parts, const QString &joiner)
{
    return QLatin1Char('(') + parts.join(joiner) + QLatin1Char(')');
}

// The value of a typed text inside "*" + text + "*". An empty text asks for any non-empty
// value: the archive's empty text fields hold no value, and no pattern matches a missing one.
QString containsPattern(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("_%") : LikePattern::contains(text);
}

// d1 from the start of the first day up to, not including, the start of the day after the
// last: a card dated the day after (stored at 00:00 like every card date) is not found.
void addDateRange(Conditions &conditions, const QDate &from, const QDate &to)
{
    const SqlDialect &dialect = SqlDialect::current();
    conditions.add(QStringLiteral("d1 >= ? AND d1 < ?"),
                   {dialect.dateValue(from.startOfDay()), dialect.dateValue(to.addDays(1).startOfDay())});
}

// The column as the condition compares it: folded for the flexible Arabic search.
QString field(const QString &column, bool folded)
{
    return folded ? FoldSqlFunction::name() + QLatin1Char('(') + column + QLatin1Char(')') : column;
}

// The typed text as the condition compares it.
QString typed(const QString &text, bool folded)
{
    return folded ? ArabicFolding::fold(text) : text;
}

// "column holds text" (text as typed() gives it) and its value: LIKE "*text*", or for the
// flexible search the folding function's own test, which spares a folded copy per row.
std::pair<QString, QVariant> holds(const QString &column, const QString &text, bool folded)
{
    if (folded && !text.isEmpty())
        return {FoldSqlFunction::containsName() + QLatin1Char('(') + column + QLatin1String(", ?)"), text};
    return {like(field(column, folded)), containsPattern(text)};
}

void addPhrase(Conditions &conditions, const QString &typedPhrase, bool folded, bool useTextIndex,
               bool pictureText)
{
    const QString phrase = typed(typedPhrase, folded);
    QStringList parts;
    QVariantList values;
    for (const QString &column : ArchiveQuery::phraseColumns()) {
        const auto [part, value] = holds(column, phrase, folded);
        parts.append(part);
        values.append(value);
    }
    QString condition = group(parts, QStringLiteral(" OR "));
    const std::optional<QString> match = useTextIndex ? SearchTextIndex::matchExpression(phrase) : std::nullopt;
    if (match) {
        condition = QLatin1Char('(') + condition + QLatin1String(" AND ") + SearchTextIndex::condition(folded)
            + QLatin1Char(')');
        values.append(*match);
    }
    if (pictureText) {
        // The picture items whose read text holds the phrase, found from OCRTEXT's side (its
        // trigram index when the phrase is long enough) and joined to the item row each was
        // read for: an item number given again after a removal does not pass the removed
        // picture's text on. Text rows share item numbers with files, so only a picture row
        // owns page text. The flexible search forgives the reading's spaces and misread
        // letters there (PageTextPattern), through the index of squeezed page texts.
        const bool forgiving = folded && !phrase.isEmpty();
        const auto [pageHolds, pageValue] = forgiving
            ? std::pair<QString, QVariant>{FoldSqlFunction::pageHoldsName() + QLatin1String("(o.text, ?)"), phrase}
            : holds(QStringLiteral("o.text"), phrase, folded);
        QString pictureRows = QStringLiteral("sn IN (SELECT f.sn FROM OCRTEXT o JOIN FILESERVER f ON f.sn = o.item_sn "
                                             "AND f.n1 = o.n1 AND f.n2 = o.n2 WHERE f.n3 = 2 AND o.state = 1 AND ")
            + pageHolds;
        values.append(pageValue);
        const PageTextPattern pattern(forgiving ? phrase : QString());
        if (useTextIndex && pattern.forgiving()) {
            if (const std::optional<QString> expression = SearchTextIndex::forgivingExpression(pattern)) {
                pictureRows += QLatin1String(" AND ") + SearchTextIndex::squeezedPictureTextCondition(QStringLiteral("o.id"));
                values.append(*expression);
            }
        } else if (match) {
            pictureRows += QLatin1String(" AND ") + SearchTextIndex::pictureTextCondition(QStringLiteral("o.id"), folded);
            values.append(*match);
        }
        condition = QLatin1Char('(') + condition + QLatin1String(" OR ") + pictureRows + QLatin1String("))");
    }
    conditions.add(condition, values);
}

// s1 holds the mark of one of codes; never true for an empty list.
std::pair<QString, QVariantList> anyClassOf(const QStringList &codes)
{
    if (codes.isEmpty())
        return {QStringLiteral("(0 = 1)"), {}};
    QStringList parts;
    QVariantList values;
    for (const QString &code : codes) {
        parts.append(ClassMarks::markCondition(QStringLiteral("s1")));
        values.append(ClassMarks::markOf(code));
    }
    return {group(parts, QStringLiteral(" OR ")), values};
}

void addClass(Conditions &conditions, const QString &chosen, const QStringList &permittedCodes)
{
    if (chosen == QLatin1String("0")) {
        const auto [condition, values] = anyClassOf(permittedCodes);
        conditions.add(condition, values);
        return;
    }
    const QString markCondition = ClassMarks::markCondition(QStringLiteral("s1"));
    const QString mark = ClassMarks::markOf(chosen);
    if (permittedCodes.contains(chosen)) {
        conditions.add(markCondition, {mark});
        return;
    }
    // A typed class outside the user's list: only its rows that a permitted class shares.
    auto [permitted, values] = anyClassOf(permittedCodes);
    values.prepend(mark);
    conditions.add(QLatin1Char('(') + markCondition + QLatin1String(" AND ") + permitted
                       + QLatin1Char(')'),
                   values);
}

void addKeywords(Conditions &conditions, const QString &keywords, bool folded, bool useTextIndex)
{
    // Pieces as typed, spaces included; a "+" at either end gives an empty piece.
    const QStringList pieces = keywords.split(QLatin1Char('+'));
    QStringList parts;
    QVariantList values;
    QStringList matches;
    for (const QString &typedPiece : pieces) {
        const QString piece = typed(typedPiece, folded);
        const auto [part, value] = holds(QStringLiteral("s6"), piece, folded);
        parts.append(part);
        values.append(value);
        if (useTextIndex) {
            if (const std::optional<QString> match = SearchTextIndex::matchExpression(piece))
                matches.append(*match);
        }
    }
    if (!matches.isEmpty()) {
        parts.append(SearchTextIndex::condition(folded));
        values.append(matches.join(QLatin1String(" AND ")));
    }
    conditions.add(group(parts, QStringLiteral(" AND ")), values);
}

void addKinds(Conditions &conditions, const ArchiveSearchInput &input)
{
    const int wanted = int(input.images) + int(input.texts) + int(input.files);
    if (wanted == 0 || wanted == 3)
        return;
    QStringList parts;
    if (input.images)
        parts.append(QStringLiteral("n3 = 2"));
    if (input.texts)
        parts.append(QStringLiteral("n3 = 55"));
    if (input.files)
        parts.append(QStringLiteral("(n3 = 1 OR n3 = 3)"));
    conditions.add(group(parts, QStringLiteral(" OR ")));
}

} // namespace

QList<PermittedClass> ArchiveQuery::permittedClasses(const QString &dataDir, const QString &classList,
                                                     QString *error)
{
    QList<PermittedClass> permitted;
    const QList<ClassRow> rows = ClassificationStore(dataDir).loadAll(error);
    for (const ClassRow &row : rows) {
        if (ClassMarks::contains(classList, row.code))
            permitted.append({row.code, row.name});
    }
    return permitted;
}

QString ArchiveQuery::chosenClass(const QString &classText)
{
    // Like C's atoi: leading white space, an optional sign, then digits. The digits stay as
    // typed: a class is named by its code as stored, as its marks are, so "012" is not "12".
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const QRegularExpressionMatch match = leadingNumber.match(classText);
    if (!match.hasMatch())
        return QStringLiteral("0");
    const QString digits = match.captured(2);
    if (digits.count(QLatin1Char('0')) == digits.size())
        return QStringLiteral("0");
    return match.captured(1) == QLatin1String("-") ? QLatin1Char('-') + digits : digits;
}

QString ArchiveQuery::conditionsTitle(const ArchiveSearchInput &input)
{
    QString title = QStringLiteral("بحث: ") + DateText::format(input.fromDate) + QStringLiteral(" – ")
        + DateText::format(input.toDate);
    if (!input.generalSearch && chosenClass(input.classText) != QLatin1String("0"))
        title += QStringLiteral("، ") + input.classText.trimmed();
    return title;
}

QString ArchiveQuery::matchingTitle(const QString &typed, bool flexibleArabic)
{
    return typed + (flexibleArabic ? QStringLiteral(" (مطابقة مرنة)") : QStringLiteral(" (مطابقة تامة)"));
}

bool ArchiveQuery::fieldsHold(const QString &phrase, const QStringList &texts, bool folded)
{
    const auto asciiLower = [](QString text) {
        for (QChar &c : text) {
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return text;
    };
    const auto comparable = [&](const QString &text) { return folded ? ArabicFolding::fold(text) : asciiLower(text); };
    const QString wanted = comparable(phrase);
    for (const QString &text : texts) {
        if (comparable(text).contains(wanted))
            return true;
    }
    return false;
}

QStringList ArchiveQuery::phraseColumns()
{
    // The item's own texts first, then the card's name, notes and editor, which every item
    // row of the card repeats: a clerk looks a card up by what he typed in its name.
    return {QStringLiteral("s5"), QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1"),
            QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")};
}

ArchiveQueryResult ArchiveQuery::compose(const ArchiveSearchInput &input, const QStringList &permittedCodes,
                                         bool useTextIndex)
{
    ArchiveQueryResult result;
    const bool folded = input.flexibleArabic;
    if (input.generalSearch && typed(input.phrase, folded).isEmpty()) {
        result.message = EmptyPhraseMessage;
        return result;
    }

    Conditions conditions;
    addDateRange(conditions, input.fromDate, input.toDate);
    if (input.generalSearch)
        addPhrase(conditions, input.phrase, folded, useTextIndex, input.pictureText);
    addClass(conditions, input.generalSearch ? QStringLiteral("0") : chosenClass(input.classText),
             permittedCodes);
    if (!input.generalSearch && !input.keywords.isEmpty())
        addKeywords(conditions, input.keywords, folded, useTextIndex);
    addKinds(conditions, input);

    result.ok = true;
    result.request.query = QLatin1String("SELECT * FROM FILESERVER WHERE ") + conditions.whereClause()
        + QLatin1String(" ORDER BY n1, n2, sn");
    result.request.params = conditions.values();
    // The typed text names the report, with the way it was matched: two tabs of the same
    // phrase, one exact and one flexible, are told apart.
    const QString typedText = input.generalSearch ? input.phrase : input.keywords;
    result.request.title = typedText.isEmpty() ? conditionsTitle(input) : matchingTitle(typedText, folded);
    result.request.mode = RunQueryMode;
    if (input.generalSearch)
        result.request.markPhrases = {input.phrase};
    else if (!input.keywords.isEmpty())
        result.request.markPhrases = input.keywords.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    result.request.markKeywordsOnly = !input.generalSearch;
    result.request.markFolded = folded;
    if (input.generalSearch && input.pictureText) {
        result.request.pageTextPhrase = input.phrase;
        result.request.pageTextFolded = folded;
    }
    return result;
}
