#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct Pix;

// Deletes a Leptonica picture.
struct PixDeleter
{
    void operator()(Pix *pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// The pages of one picture file from outside, for reading: every page of a multi-page TIFF (a
// fax), every frame of a GIF, the largest picture of an icon, each decoded only when it is
// asked for and only after its size was checked from its header. The file is read once into
// memory (PictureBytes: a regular file, its size checked before it is allocated), and its
// coder is chosen from its content (PictureCoder):
// - Leptonica decodes what it reads well and fast: PNG, JPEG (at a reduced size when the page
//   is larger than the budget, without ever holding the full size), TIFF, PNM, uncompressed BMP,
//   JPEG 2000;
// - Magick++, with the coder fixed, decodes the other kinds the archive counts as pictures:
//   RLE-compressed BMP, PCX, TGA, WMF, ICO, GIF, WBMP, Sun raster (PGX through PgxReader);
// - JBIG pictures and TIFF files with JBIG pages are decoded by the child process
//   marqelo-decode (IsolatedDecoder), since libjbig may end its process.
// A page comes as 8-bit grey on white (transparency laid on white).
class OcrPicture final
{
public:
    // A page with more pixels than this is refused before it is decoded: 80 million is an A4
    // page at 900 dpi, or an A0 plan at 300.
    static constexpr qint64 maxPixels = 80'000'000;
    // Pages beyond this are not read (a fax of a thousand pages is a broken file).
    static constexpr int maxPages = 500;

    // Reads path. ok() is false with error() for a file that is missing, empty, not a picture
    // of a known kind (EMF among them: the image library of this platform has no reader for
    // it), or too large.
    explicit OcrPicture(const QString &path);
    ~OcrPicture();
    OcrPicture(const OcrPicture &) = delete;
    OcrPicture &operator=(const OcrPicture &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString coder() const { return m_coder; }
    int pageCount() const { return m_pageCount; }

    struct Page
    {
        PixPtr pix;        // 8-bit grey; null when the page cannot be decoded
        int resolution = 0; // dots per inch of the page as decoded, 0 when unknown
        double scale = 1;   // decoded size / stored size (below 1 when shrunk to the budget)
        QString error;      // why pix is null, for the user
    };
    // Page n (from 0). A page larger than pixelBudget is shrunk to it (JPEG while decoding,
    // others right after), so that what follows never holds more than that; one larger than
    // maxPixels is refused.
    Page page(int n, qint64 pixelBudget) const;

private:
    enum class Decoder { Leptonica, LeptonicaTiff, Magick, Isolated, Pgx };

    QByteArray m_bytes;
    QString m_coder;
    QString m_error;
    Decoder m_decoder = Decoder::Leptonica;
    int m_pageCount = 0;
    int m_magickFirst = 0; // the one frame read of an icon: its largest
};
