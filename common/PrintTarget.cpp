/*
 * Decides whether a print goes to a printer or to a PDF file and sets the caller's QPrinter up
 * accordingly. choose() branches on hasPrinter(): the print dialog, or chooseWithoutPrinter() with
 * its message and file picker. The caller prints unless the answer is Cancelled, and can
 * afterwards pass the same printer to cancelledFile(), which reads the output format and file name
 * back from it.
 */
#include "PrintTarget.h"

#include "FilePicker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace PrintTarget {

QString cancelledFile(QPrinter &printer, bool cancelled)
{
    // A print stopped before its file came into being leaves nothing to remove and so nothing to
    // report.
    if (!cancelled || printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()
        || !QFileInfo::exists(printer.outputFileName()))
        return QString();
    const QString name = printer.outputFileName();
    return QFile::remove(name) ? QStringLiteral("\nوحذف ملف PDF الناقص %1.").arg(QFileInfo(name).fileName())
                               : QStringLiteral("\nتعذر حذف ملف PDF الناقص %1.").arg(QDir::toNativeSeparators(name));
}

bool hasPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

Choice choose(QPrinter *printer, QWidget *parent, std::optional<QAbstractPrintDialog::PrintDialogOptions> options)
{
    if (!hasPrinter())
        return chooseWithoutPrinter(printer, parent);
    QPrintDialog dialog(printer, parent);
    // setOptions() replaces the dialog's whole option set, so it is called only when the caller
    // gave one.
    if (options)
        dialog.setOptions(*options);
    return dialog.exec() == QDialog::Accepted ? Choice::Printer : Choice::Cancelled;
}

// Does not ask hasPrinter() itself. The printer is changed only after a file has been named, so
// both ways of cancelling leave it as it came.
Choice chooseWithoutPrinter(QPrinter *printer, QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("طباعة"), noPrinterMessage(), QMessageBox::NoButton, parent);
    QPushButton *pdf = box.addButton(pdfButtonText(), QMessageBox::AcceptRole);
    pdf->setObjectName(QStringLiteral("savePdf"));
    QPushButton *cancel = box.addButton(QStringLiteral("الغاء"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelPrint"));
    box.setDefaultButton(pdf);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != pdf)
        return Choice::Cancelled;
    const QString file = FilePicker::saveFile(parent, pdfPickerTitle(), QStringLiteral("PDF (*.pdf)"),
                                              suggestedPdfName(printer->docName()));
    if (file.isEmpty())
        return Choice::Cancelled;
    // Set explicitly because a name without the ".pdf" suffix would not switch the printer to PDF
    // by itself.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return Choice::PdfFile;
}

QString noPrinterMessage()
{
    return QStringLiteral("لا توجد طابعة معرّفة على هذا الجهاز، فلا يمكن الطباعة على الورق الآن.\n"
                          "يمكنك حفظ الصفحات في ملف PDF لتطبعها لاحقاً أو من جهاز آخر، "
                          "أو أن تطلب من مسؤول النظام تعريف طابعة.");
}

QString pdfButtonText()
{
    return QStringLiteral("حفظ كملف PDF");
}

QString pdfPickerTitle()
{
    return QStringLiteral("حفظ الطباعة في ملف PDF");
}

QString suggestedPdfName(const QString &documentName)
{
    QString name = documentName.trimmed();
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char(' '));
    name = name.simplified();
    if (name.isEmpty())
        name = QStringLiteral("طباعة");
    return name + QStringLiteral(".pdf");
}

} // namespace PrintTarget
