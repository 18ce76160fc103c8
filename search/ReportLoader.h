#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include "ReportRequest.h"
#include "ReportTexts.h"

class QThread;

// One item row of a report (an archived file, picture or folder-like item), as the loader hands
// it to the window. slot is the item's position in load order (from 0); thumbnail is null for
// items past the thumbnail list's last slot.
struct ReportItemRow
{
    int slot = 0;
    int kind = 0;       // n3: 1 file, 2 picture, 3 folder-like item
    QString storedPath; // empty when the row names no file inside the file-server folder
    QString keywords;   // s6
    QString notes;      // m3
    int card = 0;       // n1
    QString cardName;   // s2
    int item = 0;       // n2
    QString text;       // m1
    bool pageTextOnly = false; // found only through the text read off the picture
    ReportTexts::PageTextPassage pageTextPassage; // where, for a row found only there
    QImage thumbnail;   // ThumbnailMaker::ThumbnailSize
};

// One text row of a report (n3 = 55). sequence counts the text rows in load order, from 0.
struct ReportTextRow
{
    int sequence = 0;
    QString keywords; // s6, the text's title
    QString text;     // m1
    int card = 0;     // n1
    QString cardName; // s2
    int item = 0;     // n2
};

// The place of a FILESERVER row in the report order: card, item, then the row key (files and
// texts of a card are numbered separately, so card and item alone may tie).
struct ReportKey
{
    int card = 0;  // n1
    int item = 0;  // n2
    qint64 sn = 0; // sn
};

// Runs a report request over FILESERVER on a background thread, one record at a time in query
// order, and hands each item or text row to the owner's thread by queued signals. The
// request's query lists its rows in the report order: by n1, n2, then sn.
//
// A pass runs to the end of the result or until stop() is asked. The next pass runs the query
// again for the rows strictly after the last row the stopped pass walked, in the same order
// (a keyset, not a count of rows to skip), so rows that other workstations added or deleted
// meanwhile are neither shown twice nor skipped; the row counters go on, so slots never
// change. Thumbnails are made in the worker (icon for documents and folders, the stored file
// itself otherwise).
//
// Threads: start(), stop() and the destructor belong to the owner's thread; the worker opens
// its own database connection and closes it at the end of each pass. The counters and the
// resume key may be read at any time; they are exact when the loader is idle.
class ReportLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportLoader)

public:
    static constexpr int ThumbnailSlots = 2000;

    ReportLoader(const QString &appDir, const QString &dataDir, const QString &serverDir,
                 const ReportRequest &request, QObject *parent = nullptr);
    ~ReportLoader() override; // stops a running pass and waits for it to end

    // The stored name of an archived item: serverDir/volume/card&item&name. Empty when the
    // volume or the name would lead out of the file-server folder.
    static QString storedPath(const QString &serverDir, const QString &volumeFolder, int card,
                              int item, const QString &name);

    // Starts a pass after the last row walked. A pass that is still ending after stop() is
    // waited for first; a pass that runs (not asked to stop) is left alone and false returned.
    bool start();
    // Asks a running pass to stop before its next record and waits up to timeoutMs for it.
    // Returns whether the worker has ended (true when idle already).
    bool stop(int timeoutMs = 2000);
    // True from start() until the pass hands over its last signal (passFinished).
    bool isRunning() const;

    // The last row walked so far (the next pass starts after it); none before the first row.
    std::optional<ReportKey> resumeAfter() const;
    int itemCount() const { return m_itemCount.load(); }
    int textCount() const { return m_textCount.load(); }

    // Test hook: each pass behaves as if stop() had been asked just before its record at this
    // index, counted from 0 in the pass (-1: never). Lets a test stop at a known row without
    // timing.
    void setStopAt(int position) { m_stopAt.store(position); }

Q_SIGNALS:
    // Emitted from the worker thread; connect with the default (queued) connection.
    void itemRowLoaded(const ReportItemRow &row);
    void textRowLoaded(const ReportTextRow &row);
    // The pass ended: stopped says whether a stop request ended it, error is empty unless the
    // query or a row could not be read (rows handed over before stay valid).
    void passFinished(bool stopped, const QString &error);

private:
    void runPass(std::optional<ReportKey> after);
    // Where the page text of a picture row holds the phrase (on the worker's connection).
    ReportTexts::PageTextPassage passageOf(qint64 sn, int card, int item) const;

    QString m_appDir;
    QString m_dataDir;
    QString m_serverDir;
    ReportRequest m_request;

    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_running{false};
    std::atomic_bool m_stopRequested{false};
    std::atomic_int m_stopAt{-1};
    mutable QMutex m_keyMutex;
    std::optional<ReportKey> m_resumeAfter; // guarded by m_keyMutex
    std::atomic_int m_itemCount{0};
    std::atomic_int m_textCount{0};
};
