#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include "BasketFileStamp.h"
#include "BasketReader.h"

struct BasketThumbnail;

// What the basket window has made of its pictures, by file version and within a budget (no widgets).
//
// Thumbnails and annotations, the tries at pictures that could not be decoded yet, and the
// rows owed another look at the next tick.
// What was made of one version of a file is never given for another: the capture program may
// write a picture after its record, rewrite it, or start a new index that names other files
// (or the same names again) at the old positions.
class BasketThumbnailCache final
{
public:
    // Tries at a picture that could not be decoded (one still being written), one per tick.
    static constexpr int Attempts = 5;
    // Thumbnails kept besides those of the page on show.
    static constexpr int Budget = 2000;

    struct Loaded
    {
        QImage thumbnail;
        QString annotation;
    };

    // Keeps what was made of a file's version and returns true. A picture that could not be
    // decoded is kept only at its last try: before that, false, and nothing is kept.
    bool take(const BasketThumbnail &thumbnail);
    // What was made of the version; nullptr when nothing was.
    const Loaded *find(const BasketFileStamp &stamp) const;
    // The annotation of the file's current version: as read with its thumbnail, otherwise
    // read now.
    QString annotationOf(const BasketEntry &entry) const;
    // Past the budget, drops what was made of every version not in shown.
    void trim(const QSet<BasketFileStamp> &shown);
    int size() const { return int(m_loaded.size()); }

    // Rows owed another look, by record position.
    void owe(qsizetype position) { m_owed.insert(position); }
    QSet<qsizetype> takeOwed();
    // Another page is on show: its rows start their tries afresh and owe nothing.
    void forgetTries();

private:
    QHash<BasketFileStamp, Loaded> m_loaded; // made thumbnails by file version
    QHash<BasketFileStamp, int> m_tries;     // versions that could not be decoded
    QSet<qsizetype> m_owed;                  // positions to look at again at the next tick
};
