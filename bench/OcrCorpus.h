#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A corpus of generated scanned pages for measuring the reading of pictures: Arabic office
// letters (a ministry, a court, a university, a municipality), each with a reference number
// and a date in Arabic-Indic digits, Latin numbers, an e-mail address and an English line,
// set in several fonts at 300 and 200 dpi and spoilt as scans and photographs are. The
// reference of a page is the text as it was set, line by line in reading order.
//
// Pages are made by marqelo-ocr-corpus and read by marqelo-ocr-bench. Everything is
// deterministic: the same arguments give the same pages on every machine with the same fonts.
namespace OcrCorpus {

enum class Variant {
    Clean,        // black on white, as rendered
    Blurred,      // out of focus
    Noisy,        // grain, dust and dropouts of a worn scanner
    Skewed,       // the clean page turned by a few degrees (its twin is the clean page)
    Photographed, // grey paper under uneven light, soft, slightly turned, saved as JPEG
};
QString variantName(Variant variant);
QList<Variant> allVariants();

struct Font
{
    QString family; // as fontconfig knows it
    QString label;  // short name for file names and tables
    QString package; // the Debian package that brings it
};
// A Naskh, a Kufi-like sans and DejaVu Sans, the fonts the corpus is set in by default;
// more() gives others to check that nothing was tuned to the first ones.
QList<Font> defaultFonts();
QList<Font> moreFonts();
// Whether fontconfig has the family (Qt would silently set the page in another font).
bool available(const Font &font);

struct Page
{
    QString file;      // name of the picture in the corpus folder
    QString font;      // Font::label
    int dpi = 300;
    Variant variant = Variant::Clean;
    int letter = 0;
    double angle = 0; // degrees the page was turned by (skewed and photographed)
    QString twin;     // the clean page of the same text (for the skewed ones)
    QStringList lines; // the reference, in reading order
    // Numbers written in Arabic-Indic digits on the page (the reference number and the date),
    // as rendered.
    QStringList numbers;
};

int letterCount();

// The pages of letters 0..letters-1 in every font, resolution and variant, in a fixed order.
QList<Page> plan(const QList<Font> &fonts, int letters, const QList<int> &resolutions = {300, 200});

// Renders the page (grey, A4 at its resolution), and the lines it holds.
QImage render(const Page &page, const Font &font);
QStringList referenceLines(const Page &page, const Font &font);

// Writes the pictures, a .txt reference beside each and the list corpus.tsv into folder.
// False and *error when a font is missing or a file cannot be written.
bool write(const QString &folder, const QList<Font> &fonts, int letters, QString *error,
           const QList<int> &resolutions = {300, 200});
// Reads corpus.tsv and the references of folder.
QList<Page> read(const QString &folder, QString *error);

} // namespace OcrCorpus
