#pragma once

#include <QSqlDatabase>
#include <QString>

// The SQL function marqelo_fold(text): ArabicFolding::fold() of its argument (NULL stays
// NULL). The folded search indexes hold what it gives. Arch.db's own triggers never call it (any
// SQLite client may write the tables); a connection that has it folds the rows it writes at once
// through temporary triggers of its own (FoldedIndexCatchUp), and rows written without it wait
// for the catch-up. Database installs it on each connection it opens, and a connection made
// another way (a test's second workstation) installs it itself.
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

    // Installs the functions on an open SQLite connection, with the temporary triggers that fold
    // this connection's writes where the file has the waiting tables; false for another engine
    // or a connection that is not open.
    static bool install(const QSqlDatabase &db);
};
