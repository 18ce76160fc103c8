#pragma once

#include <QSqlDatabase>
#include <QString>

// The SQL function marqelo_fold(text): ArabicFolding::fold() of its argument (NULL stays
// NULL). The triggers of Arch.db that keep the folded search index in step call it, so every
// connection that writes FILESERVER must have it: Database installs it on each connection it
// opens, and a connection made another way (a test's second workstation) installs it itself.
// A connection without it cannot write FILESERVER at all ("no such function"), which keeps the
// index from ever going out of step with the rows.
//
// The second function, marqelo_fold_contains(text, folded) is 1 when the folded text holds
// folded, a text folded already, and 0 otherwise (also for NULL): the flexible search's test,
// which needs neither the folded copy handed back to SQLite nor a LIKE pattern.
//
// For the text read off pictures: marqelo_fold_squeezed(text) is the folded text without the
// spaces between Arabic letters (PageTextPattern::squeezed), what the page-text index of the
// forgiving search holds; marqelo_page_holds(text, phrase) is 1 when the page text matches the
// phrase as the flexible search forgives it (PageTextPattern::matches), 0 otherwise.
class FoldSqlFunction final
{
public:
    static QString name() { return QStringLiteral("marqelo_fold"); }
    static QString containsName() { return QStringLiteral("marqelo_fold_contains"); }
    static QString squeezedName() { return QStringLiteral("marqelo_fold_squeezed"); }
    static QString pageHoldsName() { return QStringLiteral("marqelo_page_holds"); }

    // Installs the functions on an open SQLite connection; false for another engine or a
    // connection that is not open.
    static bool install(const QSqlDatabase &db);
};
