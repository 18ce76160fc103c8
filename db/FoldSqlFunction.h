#pragma once

#include <QSqlDatabase>
#include <QString>

// The SQL function marqelo_fold(text): ArabicFolding::fold() of its argument (NULL stays
// NULL). The triggers of Arch.db that keep the folded search index in step call it, so every
// connection that writes FILESERVER must have it: Database installs it on each connection it
// opens, and a connection made another way (a test's second workstation) installs it itself.
// A connection without it cannot write FILESERVER at all ("no such function"), which keeps the
// index from ever going out of step with the rows.
class FoldSqlFunction final
{
public:
    static QString name() { return QStringLiteral("marqelo_fold"); }

    // Installs the function on an open SQLite connection; false for another engine or a
    // connection that is not open.
    static bool install(const QSqlDatabase &db);
};
