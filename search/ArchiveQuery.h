#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "ReportRequest.h"

// What the archive search dialog holds when its search button is pressed.
struct ArchiveSearchInput
{
    QDate fromDate;
    QDate toDate;
    QString classText; // the class combo's text: "12 name", "12", "الكل", ...
    QString keywords;  // pieces joined by "+"
    bool generalSearch = true;
    QString phrase;
    bool pictureText = true; // the phrase is also looked for in the text read off pictures
    bool images = true; // n3 = 2
    bool texts = true;  // n3 = 55
    bool files = true;  // n3 = 1 or 3
    // Phrase and keywords match the folded texts (ArabicFolding): "احمد" finds "أحمد".
    // Off: the texts as stored, with LIKE's rules.
    bool flexibleArabic = false;
};

// A class the user may search: its code (Class s1) and name (s2).
struct PermittedClass
{
    QString code;
    QString name;

    QString comboText() const { return code + QLatin1Char(' ') + name; }
    friend bool operator==(const PermittedClass &, const PermittedClass &) = default;
};

// The outcome of composing a search: the request for a report window, or the message to show.
struct ArchiveQueryResult
{
    bool ok = false;
    ReportRequest request;
    QString message;
};

// Composes the archive search over FILESERVER from the dialog's inputs. The WHERE clause is
// the conjunction, in this order, of: the date range (d1 from the start of the first day up
// to, not including, the start of the day after the last); the phrase in s5, s6, m3, m1 or
// in the card's name, notes or editor s2, s3, s4 (general search, phraseColumns(); with
// pictureText also in the text read off a picture item, table OCRTEXT);
// the class (one chosen class, or any of the permitted classes); the
// keywords in s6, every "+"-separated piece required (no general search); the kinds of item,
// when not all or none are wanted. Rows come ordered by n1, then n2, then sn (files and texts
// of a card are numbered separately, so n1 and n2 alone may tie).
//
// Every value reaches SQL as a bound parameter, and every typed text matches only itself:
// quotes, "%", "_" and "*" are ordinary characters (LIKE patterns with an escape clause).
// Phrase and keywords follow SQLite's LIKE: ASCII letters match in either case, others
// exactly. With flexibleArabic, the folded phrase and keywords are matched the same way against
// the folded fields (marqelo_fold, FoldSqlFunction), so a phrase that folds to nothing (only
// harakat) counts as empty; the text read off pictures is matched as PageTextPattern forgives
// it (the spaces the reading put in or left out, a misread letter in a long word). Class marks are compared as exact text (ClassMarks::markCondition).
//
// The user's permitted classes bound every search: a search over all classes with an empty
// permitted list finds nothing, and a chosen class that is not permitted finds only the rows
// that also belong to a permitted class.
class ArchiveQuery final
{
public:
    static const QString AllClassesText;     // "الكل"
    static const QString EmptyPhraseMessage; // "ادخل عبارة للبحث"
    static constexpr int RunQueryMode = 2;   // the report window runs the query

    // The classes of table Class, in table order, whose mark occurs in the user's class list.
    // Empty with the reason in *error when the table cannot be read.
    static QList<PermittedClass> permittedClasses(const QString &dataDir, const QString &classList,
                                                  QString *error = nullptr);

    // The class that a combo text chooses: its leading number, its digits as typed ("12 name"
    // and "12" give "12", "012 name" gives "012": codes compare as text, as their marks do),
    // "0" for "الكل", for any text without a leading number and for zero. "0" means all.
    static QString chosenClass(const QString &classText);

    // The title of a report whose search has no phrase or keywords to name it: the date range,
    // day/month/year, and the chosen class ("بحث: 1/1/2026 – 31/1/2026، 12 عقود").
    static QString conditionsTitle(const ArchiveSearchInput &input);
    // The title of a report named by its phrase or keywords: the text and how it was matched
    // ("عقد (مطابقة مرنة)", "عقد (مطابقة تامة)").
    static QString matchingTitle(const QString &typed, bool flexibleArabic);

    // The fields of FILESERVER a general search looks for its phrase in, in the order of the
    // conditions: s5, s6, m3, m1, then the card's s2, s3, s4.
    static QStringList phraseColumns();

    // Whether one of the texts holds the phrase as the search finds it: as LIKE does (ASCII
    // letters in either case, every other character exactly), or folded on both sides for the
    // flexible Arabic search.
    static bool fieldsHold(const QString &phrase, const QStringList &texts, bool folded = false);

    // The request for the inputs, or the message for a general search without a phrase. The
    // request's title is matchingTitle() of the phrase or the keywords, or else conditionsTitle().
    // useTextIndex: narrow the phrase and keyword conditions through the trigram index
    // (SearchTextIndex); the rows found are the same either way.
    static ArchiveQueryResult compose(const ArchiveSearchInput &input, const QStringList &permittedCodes,
                                      bool useTextIndex = false);
};
