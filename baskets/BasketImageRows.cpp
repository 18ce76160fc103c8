#include "BasketImageRows.h"

#include "BasketGrids.h"
#include "BasketPager.h"
#include "BasketThumbnailer.h"
#include "CGridCtrl.h"

BasketImageRows::BasketImageRows(BasketGrids &grids, const BasketPager &pager, QObject *parent)
    : QObject(parent)
    , m_grids(grids)
    , m_pager(pager)
    , m_thumbnailer(new BasketThumbnailer(this))
{
    connect(m_thumbnailer, &BasketThumbnailer::ready, this, &BasketImageRows::onThumbnail);
}

void BasketImageRows::clear()
{
    m_grids.imageGrid()->setRowCount(0);
    m_thumbnailer->clear(); // thumbnails of the page that was on show are not wanted any more
    m_made.forgetTries();
}

void BasketImageRows::addRow(int row, const BasketEntry &entry)
{
    m_grids.addImageRow(row, entry);
    if (!entry.isRefused())
        request(row, BasketFileStamp::of(entry.path));
}

void BasketImageRows::removeFromBottom(qsizetype count)
{
    m_grids.removeImageRowsFromBottom(count);
    if (count > 0) {
        const QList<qsizetype> shown = m_pager.rows();
        m_thumbnailer->keepOnly(QSet<qsizetype>(shown.cbegin(), shown.cend()));
    }
}

void BasketImageRows::request(int row, const BasketFileStamp &stamp)
{
    const BasketEntry entry = m_grids.entryAt(m_grids.imageGrid(), row);
    if (entry.isRefused())
        return;
    // What was made of another version of the file (or of another file at this position of
    // an earlier index) is never shown for it.
    m_grids.setRowStamp(row, stamp);
    if (const BasketThumbnailCache::Loaded *loaded = m_made.find(stamp))
        m_grids.showThumbnail(row, loaded->thumbnail, loaded->annotation);
    else
        m_thumbnailer->request(entry.position, entry.path);
}

void BasketImageRows::onThumbnail(const BasketThumbnail &thumbnail)
{
    const CGridCtrl *grid = m_grids.imageGrid();
    const int row = m_grids.rowOf(grid, thumbnail.position);
    const bool shown = row >= 0 && m_grids.entryAt(grid, row).path == thumbnail.path;
    if (!m_made.take(thumbnail)) {
        if (shown)
            m_made.owe(thumbnail.position);
        return;
    }
    if (shown) {
        if (m_grids.rowStamp(row) == thumbnail.stamp)
            m_grids.showThumbnail(row, thumbnail.thumbnail, thumbnail.annotation);
        else
            m_made.owe(thumbnail.position); // the file changed between the row's look and the reading
    }
    trim();
}

void BasketImageRows::retryOwed()
{
    // The rows whose picture could not be decoded yet, and those whose file changed since it
    // was looked at: the capture program rewrote it, or a new index names it again for a new
    // file. A look at each file of the page, nothing read.
    const QSet<qsizetype> owed = m_made.takeOwed();
    const CGridCtrl *grid = m_grids.imageGrid();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const BasketEntry entry = m_grids.entryAt(grid, row);
        if (entry.isRefused())
            continue;
        const BasketFileStamp stamp = BasketFileStamp::of(entry.path);
        if (owed.contains(entry.position) || stamp != m_grids.rowStamp(row))
            request(row, stamp);
    }
}

void BasketImageRows::trim()
{
    if (m_made.size() > BasketThumbnailCache::Budget)
        m_made.trim(m_grids.shownStamps());
}
