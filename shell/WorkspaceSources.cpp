/*
 * Turns agency records into grid rows, and a row's cell texts back into a request to open a
 * window. load() writes a record's kind as a word and openRequest() later recognises that word, so
 * both must keep sharing the constants below. Nothing is cached: each load reads the records and
 * folders again.
 */
#include "WorkspaceSources.h"

#include <QDir>

#include "AgencyRecord.h"
#include "DataFiles.h"

const QString WorkspaceSources::NoIndex = QStringLiteral("non");

namespace {

const QString FileKindText = QStringLiteral("ملف");
const QString ImagesKindText = QStringLiteral("صور");
const QString TextKindText = QStringLiteral("نص");

} // namespace

QList<SourceRow> WorkspaceSources::load(const QString &dataDir, QString *error)
{
    const QList<AgencyRecord> records =
        AgencyRecord::readAll(QDir(dataDir).filePath(QLatin1String(DataFiles::AgenciesFile)), error);
    QList<SourceRow> rows;
    for (int i = 0; i < records.size() && i < RowCount; ++i) {
        const AgencyRecord &record = records.at(i);
        rows.append({i, record.folder, indexFilesIn(record.folder), record.name, kindText(record.kind)});
    }
    return rows;
}

QStringList WorkspaceSources::indexFilesIn(const QString &folder)
{
    // QDir takes an empty path as the current directory, so without this check the working
    // folder's files would be listed.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList({QStringLiteral("*.idx")}, QDir::Files, QDir::Name);
}

QString WorkspaceSources::kindText(int kind)
{
    switch (kind) {
    case AgencyRecord::File: return FileKindText;
    case AgencyRecord::Images: return ImagesKindText;
    case AgencyRecord::Text: return TextKindText;
    default: return {};
    }
}

SourceOpenRequest WorkspaceSources::openRequest(const QString &folder, const QString &index,
                                                const QString &name, const QString &kindText)
{
    if (folder.isEmpty())
        return {};
    // Tested before the kind, so a source without an index opens the folder view even when its
    // kind text is empty.
    if (index.isEmpty())
        return {SourceOpenRequest::View::ReceivedFiles, 0, name, folder, NoIndex};
    // A record of kind 2 carries "صور", matches here and gets basket kind 5.
    if (kindText.contains(ImagesKindText) || kindText.contains(FileKindText))
        return {SourceOpenRequest::View::Basket, FileBasketKind, name, folder, index};
    if (kindText.contains(TextKindText))
        return {SourceOpenRequest::View::Basket, TextBasketKind, name, folder, index};
    return {};
}
