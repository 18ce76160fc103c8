#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

#include "FileSearchCriteria.h"

class ContainedText;
class DocumentTextReader;
class NamePattern;

// What a search reports to its owner, in the order it happens.
enum class SearchEvent {
    FileMatched = 0,   // the entry passed every test; it is the last found path
    FileSkipped = 1,   // the entry's name matched but a test failed
    FolderEntered = 2, // the folder's own entries are tested next (after its subfolders)
    TextProgress = 3,  // ten more blocks of the current file were read
    DocumentRead = 4,  // the current file's text is read through the extractor next (seconds for a large one)
};

// Walks folders depth first and collects the entries that meet a FileSearchCriteria: with
// subfolders included, every subfolder of a folder is searched before the folder's own
// entries. Names are matched against the pattern, then the tests run in a fixed order
// (attributes, size, last-write, creation, last-access time, contained text), stopping at the
// first failure. A found path is the entry's full path; a folder's ends with "/". Names are
// read as UTF-8, and a name that is not valid UTF-8 as code page 1256 (FileNameBytes): the
// pattern is matched against that text, and the path's bytes are kept beside it. Folders
// that cannot be listed contribute nothing; links to folders are listed but not entered, so a
// link never leads the search in circles.
//
// The contained text of a word-processor document (.doc, .docx, .odt, .rtf) is looked for in
// the text the extractor reads from it (DocumentTextReader), when one is set; a document the
// extractor cannot read is searched by its bytes like any other file.
//
// findFiles() runs on the caller's thread and calls the callback on it for every event; the
// callback may read the searcher (count, last path, the current entry's facts). requestStop()
// may be called from any thread: the search ends at its next entry, keeping what it found.
class CFileSearcher final
{
public:
    using Callback = std::function<void(const CFileSearcher &searcher, SearchEvent event)>;

    // Size and times of the entry being reported; size 0 and invalid times when it cannot be
    // read. A folder's size is 0.
    struct EntryFacts
    {
        qint64 size = 0;
        QDateTime modified; // UTC
        QDateTime created;  // UTC; invalid where the file system keeps no creation time
        QDateTime accessed; // UTC
        quint32 mode = 0;   // type and permission bits
    };

    CFileSearcher();
    ~CFileSearcher();
    Q_DISABLE_COPY_MOVE(CFileSearcher)

    void setCallback(Callback callback);
    // The text extractor (wrindo) that reads documents for the contained-text test; empty:
    // documents are searched by their bytes. Takes effect at the next search.
    void setTextExtractor(const QString &program);
    // Empties the found paths and withdraws a stop request: the next search starts afresh.
    void clearResults();
    // Searches and returns the number of found paths (those of earlier searches included
    // unless clearResults() was called). A stop requested before, even before the search
    // began, ends it at its first entry.
    int findFiles(const FileSearchCriteria &criteria);
    void requestStop();
    bool stopRequested() const;

    int count() const;
    QString pathAt(int index) const; // empty when out of range
    // The bytes of the found path when its text does not name the file (a name that is not
    // UTF-8); empty when the text does, or out of range.
    QByteArray localPathAt(int index) const;
    QStringList paths() const { return m_found; }
    QString currentFolder() const;

    // During FileMatched and FileSkipped: the entry's full path and its facts (read on first
    // use, so a search that needs none reads none).
    QString entryPath() const;
    QByteArray entryLocalPath() const; // the entry's path as bytes
    EntryFacts entryFacts() const;

private:
    struct Entry;
    // folder: the full path of the folder that name is in parentFd, ending with "/"; its bytes
    // in folderBytes where its text does not name it (else empty).
    void searchFolder(int parentFd, const QByteArray &name, const QString &folder, const QByteArray &folderBytes);
    bool passes(Entry &entry) const;
    // Whether a document holds the text as the extractor reads it; nullopt for a file that is
    // not a document, or a document the extractor could not read (its bytes are searched).
    std::optional<bool> foundInDocument(const Entry &entry) const;
    void report(SearchEvent event) const;

    FileSearchCriteria m_criteria;
    const NamePattern *m_pattern = nullptr;
    const ContainedText *m_text = nullptr;
    DocumentTextReader *m_documents = nullptr; // during a search
    QString m_textExtractor;
    Callback m_callback;
    QStringList m_found;
    QHash<int, QByteArray> m_foundLocal; // index in m_found -> bytes, where the text does not name the file
    QString m_currentFolder;
    Entry *m_entry = nullptr; // the entry being reported
    std::atomic<bool> m_stop{false};
};
