/*
 * Runs one pass at a time on a worker thread and reports it by signals. In a pass listed() comes
 * first, then pairLoaded() for each pair in order, and finished() last, even when stopped. The
 * flags are atomic because both threads use them, while the pass number is handed to the worker by
 * value.
 */
#include "FolderSheetLoader.h"

#include "ThumbnailMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

FolderSheetLoader::FolderSheetLoader(const QString &appDir, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_sheet(appDir, folder)
{
}

FolderSheetLoader::~FolderSheetLoader()
{
    // The worker uses this object, so the wait has no time limit.
    m_stopRequested.store(true);
    if (m_thread)
        m_thread->wait();
}

int FolderSheetLoader::start()
{
    if (m_thread) {
        m_stopRequested.store(true);
        // The old worker must have ended before the flag is cleared below, or it would miss the
        // request and run on.
        m_thread->wait();
        m_thread.reset();
    }
    m_stopRequested.store(false);
    // Set before the thread starts, so isRunning() is true as soon as start() returns.
    m_running.store(true);
    const int pass = ++m_pass;
    m_thread.reset(QThread::create([this, pass] { runPass(pass); }));
    m_thread->start();
    return pass;
}

bool FolderSheetLoader::stop(int timeoutMs)
{
    if (!m_thread)
        return true;
    m_stopRequested.store(true);
    // After a timeout the request stays set, and the pass still ends at its next pair.
    return m_thread->wait(QDeadlineTimer(timeoutMs));
}

void FolderSheetLoader::runPass(int pass)
{
    const QString folder = m_sheet.folder();
    const QStringList names = FolderSheet::listFiles(folder);
    QStringList refusals;
    refusals.reserve(names.size());
    for (const QString &name : names)
        refusals.append(m_sheet.resolve(name).refusal);
    emit listed(pass, names, !folder.isEmpty() && QFileInfo(folder).isDir(), refusals);

    // Icons repeat from cell to cell: each is made once.
    QHash<QString, QImage> icons;
    bool stopped = false;
    const int pairs = FolderSheet::pairCount(int(names.size()));
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair == m_stopAt.load())
            m_stopRequested.store(true);
        if (m_stopRequested.load()) {
            stopped = true;
            break;
        }
        QList<QImage> thumbnails;
        for (int column = 0; column < FolderSheet::FileColumns; ++column) {
            const int slot = pair * FolderSheet::FileColumns + column;
            // With 4 columns and 2000 slots, pairs from 500 on carry null images but are still
            // reported.
            if (slot >= FolderSheet::ThumbnailSlots) {
                thumbnails.append(QImage());
                continue;
            }
            const QString name = slot < names.size() ? names.at(slot) : QString();
            if (name.isEmpty()) { // a padding cell: no file, no picture
                thumbnails.append(QImage());
                continue;
            }
            const QString source = m_sheet.thumbnailSource(name);
            if (source.isEmpty()) { // refused: nothing of it is read
                thumbnails.append(ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize));
                continue;
            }
            const bool isIcon = !FolderSheet::isSheetPicture(FolderSheet::extensionOf(name));
            if (!isIcon) {
                thumbnails.append(ThumbnailMaker::make(source));
                continue;
            }
            // Keyed by icon path, so extensions that share an icon also share its image.
            auto cached = icons.constFind(source);
            if (cached == icons.cend())
                cached = icons.insert(source, ThumbnailMaker::make(source));
            thumbnails.append(*cached);
        }
        emit pairLoaded(pass, pair, thumbnails);
    }
    // Cleared before the signal, so a receiver of finished() finds isRunning() false unless a new
    // pass has begun.
    m_running.store(false);
    emit finished(pass, stopped);
}
