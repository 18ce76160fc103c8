#pragma once

#include <QAbstractPrintDialog>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

// Where a print goes, for every window that prints. A workstation with a printer set up gets
// the print dialog. One without would get a print dialog with nothing to print on, and then
// only "failed": it is told instead that no printer is set up and may save the pages as a PDF
// file (Qt's own PDF printer), named with the file picker.
namespace PrintTarget {

enum class Choice {
    Printer,   // the print dialog was accepted
    PdfFile,   // no printer: the pages go to the PDF file the user named
    Cancelled, // nothing is to be printed
};

// Whether the print system lists a printer.
bool hasPrinter();

// Sets printer up for the user's choice. options, when given, are the print dialog's
// (QPrintDialog::setOptions); otherwise the dialog keeps its own.
Choice choose(QPrinter *printer, QWidget *parent,
              std::optional<QAbstractPrintDialog::PrintDialogOptions> options = std::nullopt);

// What choose() does when no printer is set up: the message, then the file picker.
Choice chooseWithoutPrinter(QPrinter *printer, QWidget *parent);

QString noPrinterMessage();

// After a print: when the user stopped it and it went to a PDF file, the file holds only the
// pages before the stop and is removed, so that no partial file stands under the name he gave.
// The sentence that says so (beginning with a line break), or empty.
QString cancelledFile(QPrinter &printer, bool cancelled);
QString pdfButtonText();   // "حفظ كملف PDF"
QString pdfPickerTitle();
// The name the file picker proposes: the print's document name (characters that a file name
// cannot hold replaced), or "طباعة", with ".pdf".
QString suggestedPdfName(const QString &documentName);

} // namespace PrintTarget
