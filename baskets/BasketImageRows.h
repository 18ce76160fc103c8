#pragma once

#include <QObject>

#include "BasketFileStamp.h"
#include "BasketReader.h"
#include "BasketThumbnailCache.h"

class BasketGrids;
class BasketPager;
class BasketThumbnailer;
struct BasketThumbnail;

// The rows of the basket window's image grid with their thumbnails, kept in step with the files.
//
// Each row's thumbnail is made in the background and shown when it arrives for the version
// of the file the row is for; at a tick, the rows whose picture could not be decoded yet or
// whose file changed since are asked for again.
//
// Threads: everything here belongs to the window's thread; the thumbnails come from the
// thumbnailer's workers by queued signals.
class BasketImageRows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketImageRows)

public:
    // grids and pager belong to the window and outlive this.
    BasketImageRows(BasketGrids &grids, const BasketPager &pager, QObject *parent);

    BasketThumbnailer *thumbnailer() const { return m_thumbnailer; }
    // What was made of each file version (the annotations that archive hands on).
    const BasketThumbnailCache &made() const { return m_made; }

    // Another page: every row goes, with the requests still waiting and the tries.
    void clear();
    // A row of the entry at row; its thumbnail is shown when made already, else asked for.
    void addRow(int row, const BasketEntry &entry);
    // Rows that left the page at the bottom, with their requests still waiting.
    void removeFromBottom(qsizetype count);
    // One live-update tick: the rows owed another look, and those whose file changed.
    void retryOwed();
    // Keeps what was made within its budget, the rows on show included.
    void trim();

private:
    void request(int row, const BasketFileStamp &stamp);
    void onThumbnail(const BasketThumbnail &thumbnail);

    BasketGrids &m_grids;
    const BasketPager &m_pager;
    BasketThumbnailer *m_thumbnailer = nullptr;
    BasketThumbnailCache m_made;
};
