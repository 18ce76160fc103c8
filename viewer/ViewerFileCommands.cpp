/*
 * Carries out opening, saving, printing and the hand-over of a picture to the card. Opening gives
 * each picture its own document window. Saving over the document's file falls back to saveAs when
 * there is no path yet or the user prefers another name, and both update the frame count and
 * status only after a write that succeeded. The hand-over writes a separate JPEG file and then
 * offers it to the card through the frame's callback. Commands that need the Magick image call
 * prepared() before reading it, and give up when it returns false.
 */
#include "ViewerFileCommands.h"

#include "CDemoDoc.h"
#include "CDemoView.h"
#include "CardHandOver.h"
#include "CommandTable.h"
#include "ImageFile.h"
#include "ImageFormats.h"
#include "PrintLayout.h"
#include "PrintTarget.h"
#include "SaveCheck.h"
#include "ViewerCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace ImageCommandId;

ViewerFileCommands::ViewerFileCommands(ViewerCommands &viewer)
    : m_viewer(viewer)
{
}

void ViewerFileCommands::registerCommands()
{
    const auto ready = [this] { return m_viewer.imageCommandEnabled(); };
    m_viewer.add(Open, QStringLiteral("فتح صورة..."), [this] { open(); });
    m_viewer.add(Save, QStringLiteral("حفظ الصورة"), [this] { save(m_viewer.activeDocument()); }, ready);
    m_viewer.add(SaveAs, QStringLiteral("حفظ الصورة باسم..."), [this] { saveAs(m_viewer.activeDocument()); }, ready);
    // Without a canPrint callback the permission counts as given; ready() alone then decides.
    m_viewer.add(Print, QStringLiteral("طباعة الصورة..."), [this] { print(false); },
                 [this, ready] { return ready() && (!m_viewer.m_s.canPrint || m_viewer.m_s.canPrint()); });
    m_viewer.add(PrintPreview, QStringLiteral("معاينة طباعة الصورة"), [this] { print(true); }, ready);
    m_viewer.add(PrintSetup, QStringLiteral("إعداد الطابعة..."), [this] { printSetup(); });
    // Its text is an arrow; buttons and screen readers name it by what it does.
    m_viewer.m_s.commands->add({HandOver, QStringLiteral(">>>>>"), QStringLiteral("إضافة الصورة إلى البطاقة"),
                                [this] { handOver(); }, ready, {}});
}

int ViewerFileCommands::jpegQuality() const
{
    // Read through the pointer on each call, so a changed setting applies from the next save on.
    // 90 is used when no setting was supplied.
    return m_viewer.m_s.jpegQuality ? *m_viewer.m_s.jpegQuality : 90;
}

void ViewerFileCommands::open()
{
    const QString path = m_viewer.pickOpenPath(QStringLiteral("فتح ملف صورة"), ImageFormats::openFilter());
    if (!path.isEmpty())
        openImageDocument(path);
}

CDemoView *ViewerFileCommands::openImageDocument(const QString &path)
{
    auto *doc = new CDemoDoc;
    QString error;
    // Only the first frame is decoded before the question; the others are counted from the
    // headers, and read only when the user wants them.
    if (!doc->load(path, nullptr, &error)) {
        // A document that failed to load never reaches addWindow, so it has to be deleted here.
        delete doc;
        m_viewer.inform(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    doc->setTitle(QFileInfo(path).fileName());
    CDemoView *first = m_viewer.addWindow(doc);
    if (doc->frameCount() > 1 && m_viewer.ask(ImageFile::framesQuestion(doc->frameCount()))) {
        // The first picture is open already, so reading starts at index 1. In a file of 5 pictures
        // this asks for 4, and others.frames[0] gets the title for index 1.
        const ImageFile::Loaded others = ImageFile::load(path, 1, doc->frameCount() - 1);
        for (size_t i = 0; i < others.frames.size(); ++i) {
            // Still in the file they came from: closing them loses nothing.
            CDemoView *frame = m_viewer.newDocument(others.frames[i], ImageFile::frameTitle(path, int(i) + 1),
                                                    doc->format());
            frame->document()->setModified(false);
        }
        // Makes the first picture active again after the others were added; the view's parent
        // widget is its MDI window.
        m_viewer.m_s.mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
        // Too few pictures are reported even when there is no error text. If 3 of the 4 others
        // were read, the message counts 4 of 5, the added 1 being the first picture.
        if (!others.error.isEmpty() || int(others.frames.size()) < doc->frameCount() - 1)
            m_viewer.inform(
                ImageFile::framesOpenedMessage(path, int(others.frames.size()) + 1, doc->frameCount(), others.error));
    }
    return first;
}

bool ViewerFileCommands::save(CDemoDoc *doc)
{
    if (!doc || !doc->hasImage())
        return false;
    if (doc->path().isEmpty())
        return saveAs(doc);
    // The write puts this one picture in place of a file that holds several, so it needs a yes
    // first.
    if (doc->frameCount() > 1
        && !m_viewer.ask(SaveCheck::otherFramesQuestion(QFileInfo(doc->path()).fileName(), doc->frameCount())))
        return false;
    // Has to come before the checks below, which read doc->image().
    if (!m_viewer.prepared(doc))
        return false;
    // The file as it was opened may hold what this picture cannot give back (16-bit colours,
    // CMYK, a colour profile): the user decides before it is written over.
    if (const QStringList lost = SaveCheck::losses(doc->fileTraits(), doc->image(), ImageFormats::codeForPath(doc->path()));
        !lost.isEmpty()) {
        switch (m_viewer.askSaveChoice(SaveCheck::question(QFileInfo(doc->path()).fileName(), lost))) {
        // Leaves only the switch and goes on to the write; the other two choices return.
        case ViewerCommands::SaveChoice::Overwrite: break;
        case ViewerCommands::SaveChoice::SaveAs: return saveAs(doc);
        case ViewerCommands::SaveChoice::Cancel: return false;
        }
    }
    // The warning informs and does not stop the save.
    if (const QString warning = ImageFile::gifWarning(doc->image(), doc->path()); !warning.isEmpty())
        m_viewer.inform(warning);
    doc->setJpegQuality(jpegQuality());
    QString error;
    if (!doc->save(doc->path(), &error)) {
        m_viewer.inform(error);
        return false;
    }
    // The file now holds one picture, so the next save skips the question about the others.
    doc->setFrameCount(1);
    m_viewer.showStatus(doc);
    return true;
}

bool ViewerFileCommands::saveAs(CDemoDoc *doc)
{
    if (!doc || !doc->hasImage())
        return false;
    // A document with a file proposes its own path; one without gets a name built from its title
    // and format.
    const QString proposed = doc->path().isEmpty() ? ImageFormats::proposedName(doc->title(), doc->format()) : doc->path();
    QString selected;
    // Format 0, the default of newDocument, is replaced by 4 for the filter list. The call also
    // fills selected, which the picker then receives.
    const QString filter = ImageFormats::saveFilter(doc->format() ? doc->format() : 4, &selected);
    const QString path = m_viewer.pickSavePath(QStringLiteral("حفظ ملف الصورة"), filter, &selected, proposed);
    if (path.isEmpty())
        return false;
    // Asked only after a path was chosen, so cancelling the picker costs no conversion.
    if (!m_viewer.prepared(doc))
        return false;
    if (const QString warning = ImageFile::gifWarning(doc->image(), path); !warning.isEmpty())
        m_viewer.inform(warning);
    doc->setJpegQuality(jpegQuality());
    QString error;
    if (!doc->save(path, &error)) {
        m_viewer.inform(error);
        return false;
    }
    // The format follows the path that was written, not the filter selected in the picker.
    doc->setFormat(ImageFormats::codeForPath(path));
    doc->setFrameCount(1);
    doc->setTitle(QFileInfo(path).fileName());
    m_viewer.showStatus(doc);
    return true;
}

void ViewerFileCommands::handOver()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!doc || !doc->hasImage())
        return;
    QString path;
    QString proposed;
    // Repeats until a name is settled or the picker is cancelled; a refused replacement comes back
    // as the proposed name.
    for (;;) {
        QString selected;
        path = m_viewer.pickSavePath(QStringLiteral("حفظ الصورة للبطاقة"),
                                     QStringLiteral("صور JPEG (*.jpg);;كل الملفات (*)"), &selected, proposed);
        if (path.isEmpty())
            return;
        // The picker asked about the name it returned; ".jpg" added to it names another file,
        // which the user must agree to replace too. Otherwise the picker opens again.
        const QString written = CardHandOver::finalPath(path);
        // The tests run from left to right, and the question is the last resort. If "scan" becomes
        // "scan.jpg", the names differ and the user is asked only when "scan.jpg" exists.
        // Separators are normalised first, so that a different slash does not count as a different
        // name.
        if (written == QDir::fromNativeSeparators(path) || !QFileInfo::exists(written)
            || m_viewer.ask(CardHandOver::replaceQuestion(written)))
            break;
        proposed = path;
    }
    if (!m_viewer.prepared(doc))
        return;
    const CardHandOver::Saved saved = CardHandOver::save(doc->image(), path, jpegQuality());
    if (!saved.error.isEmpty()) {
        m_viewer.inform(saved.error);
        return;
    }
    // With no callback the file stays written, but the picture keeps its unsaved mark.
    if (!m_viewer.m_s.handOver)
        return;
    // The card is asked after the write, so a refusal leaves the file on disk. The message is
    // given its path, and the picture still counts as unsaved.
    if (const QString refused = m_viewer.m_s.handOver(saved.folder, saved.name, saved.size); !refused.isEmpty()) {
        m_viewer.inform(CardHandOver::notAddedMessage(saved.path, refused));
        return;
    }
    m_viewer.m_s.showMessage(QStringLiteral("أضيفت الصورة %1 إلى البطاقة").arg(saved.name));
    // What the picture holds now is in the file the card archives: closing it loses nothing.
    doc->setModified(false);
}

void ViewerFileCommands::printOn(QPrinter *printer, const Magick::Image &image)
{
    const QImage picture = PrintLayout::onWhitePaper(image);
    const auto [dpiX, dpiY] = PrintLayout::dotsPerInch(image);
    // The painter opens the print job on the printer and ends it when it goes out of scope.
    QPainter painter(printer);
    // Maps the picture's dots per inch to the printer's. At physical size, 600 pixels at 300 dpi
    // are 2 inches, or 1200 dots on a 600 dpi printer.
    painter.drawImage(PrintLayout::pageRect(picture.size(), dpiX, dpiY, printer->resolution(), printer->resolution()),
                      picture);
}

void ViewerFileCommands::print(bool preview)
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!doc || !doc->hasImage() || !m_viewer.prepared(doc))
        return;
    const Magick::Image image = doc->image();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc->title());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_viewer.m_s.frame);
        dialog.setWindowTitle(QStringLiteral("معاينة الطباعة - %1").arg(doc->title()));
        // The preview may request painting repeatedly while it is open, for instance after a
        // change of page settings. The lambda holds its own copy of the image, so each request
        // draws the same picture.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [image](QPrinter *target) { printOn(target, image); });
        dialog.exec();
        return;
    }
    // Any choice other than Cancelled goes on to draw on the printer that choose() was given.
    if (PrintTarget::choose(&printer, m_viewer.m_s.frame) != PrintTarget::Choice::Cancelled)
        printOn(&printer, image);
}

void ViewerFileCommands::printSetup()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, m_viewer.m_s.frame);
    dialog.exec();
}
