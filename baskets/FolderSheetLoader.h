#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "FolderSheet.h"

class QThread;

// Loads a folder sheet on a background thread: lists the folder, hands all names over at
// once (so the window shows every name before any thumbnail), then makes the thumbnails pair
// by pair, column by column, and hands each pair over. Icons are decoded once per pass and
// shared by every cell that shows them.
//
// Threads: start(), stop() and the destructor belong to the owner's thread; the signals are
// emitted from the worker (connect with the default, queued, connection). The stop flag is
// tested before each pair.
class FolderSheetLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderSheetLoader)

public:
    FolderSheetLoader(const QString &appDir, const QString &folder, QObject *parent = nullptr);
    ~FolderSheetLoader() override; // stops a running pass and waits for it to end

    // Starts a new pass over the folder as it is now and returns its number. A pass still
    // running is stopped first; signals of an earlier pass may still be queued, so every
    // signal carries the number of its pass and the owner drops those of other passes.
    int start();
    // Asks a running pass to stop before its next pair and waits up to timeoutMs for it.
    // Returns whether the worker has ended (true when idle already).
    bool stop(int timeoutMs = 2000);
    bool isRunning() const { return m_running.load(); }

    // Test hook: each pass behaves as if stop() had been asked just before this pair (-1:
    // never), so a test can stop at a known place without timing.
    void setStopAt(int pair) { m_stopAt.store(pair); }

Q_SIGNALS:
    // The folder's files in sheet order; folderExists is false for a missing folder.
    // refusals holds, name by name, why the folder's rule refuses it (a link out of the
    // folder, a pipe, a device, an odd name), empty for a usable file.
    void listed(int pass, const QStringList &names, bool folderExists, const QStringList &refusals);
    // The FolderSheet::FileColumns thumbnails of a pair, in column order; a cell past the
    // thumbnail slots has a null image.
    void pairLoaded(int pass, int pair, const QList<QImage> &thumbnails);
    void finished(int pass, bool stopped);

private:
    void runPass(int pass);

    FolderSheet m_sheet;
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_running{false};
    std::atomic_bool m_stopRequested{false};
    std::atomic_int m_stopAt{-1};
    int m_pass = 0; // of the last start(); owner's thread only
};
