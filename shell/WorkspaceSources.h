#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One row of the workspace bar's sources grid: a basket source of "Agencies.dat" with the
// index files found in its folder.
struct SourceRow
{
    int index = 0;          // 0 to 9, the record's position in the file
    QString folder;
    QStringList indexFiles; // "*.idx" in the folder; the first is shown
    QString name;
    QString kindText;       // "ملف", "صور", "نص" or empty

    friend bool operator==(const SourceRow &, const SourceRow &) = default;
};

// Which window a double-click on a source opens, and the request members it sets.
struct SourceOpenRequest
{
    enum class View { None, ReceivedFiles, Basket };

    View view = View::None;
    int basketKind = 0; // for View::Basket: FileBasketKind or TextBasketKind
    QString title;
    QString folder;
    QString index;      // "non" for the folder view

    friend bool operator==(const SourceOpenRequest &, const SourceOpenRequest &) = default;
};

// The basket sources of the workspace bar, without widgets: reading "Agencies.dat" into the
// ten rows of the sources grid and deciding what a double-click on a row opens.
class WorkspaceSources final
{
public:
    static constexpr int RowCount = 10;
    static constexpr int FileBasketKind = 5; // sources of kind "ملف" or "صور"
    static constexpr int TextBasketKind = 7; // sources of kind "نص"
    static const QString NoIndex;            // "non": the folder has no index file

    // The sources of the database folder, at most RowCount of them in file order. A missing
    // file gives none and no error; a damaged or unreadable one gives none and *error.
    static QList<SourceRow> load(const QString &dataDir, QString *error = nullptr);

    // The ordinary visible files matching "*.idx" in the folder, by name; none for a folder
    // that does not exist.
    static QStringList indexFilesIn(const QString &folder);

    // "ملف" for kind 1, "صور" for 2, "نص" for 3, empty otherwise.
    static QString kindText(int kind);

    // What a double-click on a row with these cell texts opens: nothing for a row without a
    // folder; the folder view when there is no index file; a file or text basket by the
    // row's kind; nothing for a row of any other kind.
    static SourceOpenRequest openRequest(const QString &folder, const QString &index,
                                         const QString &name, const QString &kindText);
};
