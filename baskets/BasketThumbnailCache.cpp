/*
 * Stores thumbnails and annotations by file stamp, so a file with a new stamp does not find the
 * old result. take() decides whether a result is final, find() and annotationOf() look it up, and
 * trim() makes room. The owed rows are a separate set that the owner fills and empties.
 */
#include "BasketThumbnailCache.h"

#include "BasketAnnotation.h"
#include "BasketThumbnailer.h"
#include "ReportPrinting.h"

#include <utility>

bool BasketThumbnailCache::take(const BasketThumbnail &thumbnail)
{
    // A new count starts at 0, so four failed results are turned away and the fifth is kept.
    if (!thumbnail.decoded && ReportPrinting::isPictureExtension(ReportPrinting::extensionOf(thumbnail.path))) {
        // Perhaps a picture the capture program is still writing: asked again at a later tick.
        if (++m_tries[thumbnail.stamp] < Attempts)
            return false;
    }
    m_tries.remove(thumbnail.stamp);
    m_loaded.insert(thumbnail.stamp, Loaded{thumbnail.thumbnail, thumbnail.annotation});
    return true;
}

// The pointer holds only until take() or trim() next changes the table.
const BasketThumbnailCache::Loaded *BasketThumbnailCache::find(const BasketFileStamp &stamp) const
{
    const auto loaded = m_loaded.constFind(stamp);
    return loaded != m_loaded.cend() ? &*loaded : nullptr;
}

QString BasketThumbnailCache::annotationOf(const BasketEntry &entry) const
{
    const Loaded *loaded = find(BasketFileStamp::of(entry.path));
    return loaded ? loaded->annotation : BasketAnnotation::read(entry.path);
}

void BasketThumbnailCache::trim(const QSet<BasketFileStamp> &shown)
{
    if (m_loaded.size() <= Budget)
        return;
    for (auto it = m_loaded.begin(); it != m_loaded.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_loaded.erase(it);
}

QSet<qsizetype> BasketThumbnailCache::takeOwed()
{
    return std::exchange(m_owed, {});
}

void BasketThumbnailCache::forgetTries()
{
    m_owed.clear();
    m_tries.clear();
}
