#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class WorkProgress;

// Printing of the report view's items. The rows to print split into pictures, which are drawn
// one per page at their physical size (scaled down when larger than the page), and other
// files, which are handed to the CUPS `lp` command one at a time (the command is waited for,
// within a bound, before the next row).
// Works on any paged device: a QPrinter, its preview, or a QPdfWriter.
namespace ReportPrinting {

// The caption of a print's progress window.
inline const QString PrintCaption = QStringLiteral("طباعة");

// The print modes of the report view: none, every item row, the selected item rows.
enum Mode : int { NoPrint = 0, AllRows = 5, SelectedRows = 55 };

// How long one `lp` hand-off may take before the printing goes on without it.
inline constexpr int SpoolerWaitMs = 30000;

// The text after the last "." of the file name; empty when the name has none.
QString extensionOf(const QString &path);

// Whether the extension is a whole entry of the picture extension list. The list's entries are
// compared as written (so "png" and "PNG" differ); the empty extension is never one.
bool isPictureExtension(const QString &extension);

// Where a picture of pictureSize pixels at pictureDpi is drawn on a page whose printable area is
// pageSize device pixels at deviceDpi: at its physical size when it fits the page; a picture
// larger than the page in either direction is scaled down, keeping its proportions, until it
// just fits. The picture is centred in each direction in which it is narrower than the page.
// A resolution that is not positive counts as 96 dots per inch.
QRect pictureRect(QSize pictureSize, QSizeF pictureDpi, QSize pageSize, QSizeF deviceDpi);

struct Plan
{
    QStringList pictures; // printed as pages, in row order
    QStringList others;   // handed to `lp`, in row order
};

// Splits the stored paths of the rows to print, keeping their order.
Plan plan(const QStringList &paths);

// Draws one page per picture on the painter's paged device (already begun), in order; a
// picture that cannot be read leaves its page empty and is named in *failed. Without pictures
// (a preview of texts or other files only) the one page says so: noPicturesNote(). With
// progress, each page is a step (pageText) and a cancel there draws no further page.
void drawPages(QPainter &painter, QPagedPaintDevice &device, const QStringList &pictures,
               QStringList *failed = nullptr, WorkProgress *progress = nullptr);

// The progress texts of a print: "طباعة الصفحة 3 من 40", "ارسال الملف 2 من 5 الى الطابعة".
QString pageText(qsizetype page, qsizetype pages);
QString spoolText(qsizetype file, qsizetype files);
// What a print the user stopped says: how much went to the printer before the stop.
QString stoppedMessage(qsizetype sentFiles, qsizetype drawnPages, qsizetype total);

QString noPicturesNote();

// Runs `program [-d printer] [-t title] file` and waits up to waitMs for it to end. Returns
// false with an error text when it cannot start, fails, or is still running after the wait.
bool spoolFile(const QString &program, const QString &printerName, const QString &title,
               const QString &path, int waitMs, QString *error);

// Draws the pages of the pictures on a begun painter; drawPages above is the report's layout.
using PageDrawer = void (*)(QPainter &painter, QPagedPaintDevice &device, const QStringList &pictures,
                            QStringList *failed, WorkProgress *progress);

// Prints the files in order: other files go to the spooler program (see spoolFile) on
// printerName with the title, then the pictures are drawn on the device by draw. Returns what
// went wrong, one line each (empty when everything was printed).
//
// With progress, every file handed to the spooler and every page is a step, and a cancel there
// ends the print at the next step: no further file is handed over and no further page drawn.
// What went before the stop cannot be called back (a page device sends its pages when it ends),
// so the returned text then begins with stoppedMessage(), which says how much went.
QString printFiles(QPagedPaintDevice &device, const QString &printerName, const QString &title,
                   const QStringList &paths, const QString &spooler, PageDrawer draw = &drawPages,
                   WorkProgress *progress = nullptr);

} // namespace ReportPrinting
