/*
 * Registers the picture commands with ViewerCommands and carries them out on the active document.
 * Where values are needed, a dialog supplies them as a list of numbers; the work then goes either
 * to CDemoDoc::start as a job or, for transparency, into an edited copy of the image that
 * changeImage hands back. Mix and combine can take their sources from other open windows, chosen
 * by position in the list of views, but start the result on the document that was active when the
 * command began. A new document number is taken only after dialogs and checks have passed, so a
 * cancelled command uses none up.
 */
#include "ViewerImageCommands.h"

#include "CDemoDoc.h"
#include "CDemoView.h"
#include "CPaletteDlg.h"
#include "ImageCommands.h"
#include "ImageOperations.h"
#include "ViewerCommands.h"

using namespace ImageCommandId;

namespace {

// The titles of the picture windows, in order, for the dialogs that choose among them.
QStringList titlesOf(const QList<CDemoView *> &views)
{
    QStringList titles;
    for (const CDemoView *view : views)
        titles.append(view->document()->title());
    return titles;
}

} // namespace

ViewerImageCommands::ViewerImageCommands(ViewerCommands &viewer)
    : m_viewer(viewer)
{
}

void ViewerImageCommands::registerCommands()
{
    // The handlers below capture this, so this object has to live for as long as the commands can
    // be called.
    const auto ready = [this] { return m_viewer.imageCommandEnabled(); };
    // This only arms the document and shows the prompt; the colour is changed later by
    // setTransparentAt, which gets the position.
    m_viewer.add(SetTransparency, QStringLiteral("تحديد اللون الشفاف... (نقرة)"), [this] {
            m_viewer.activeDocument()->pickTransparent = true;
            m_viewer.m_s.showMessage(QStringLiteral("انقر على الصورة لاختيار اللون الشفاف"));
        }, ready);
    m_viewer.add(RemoveTransparency, QStringLiteral("إزالة الشفافية"), [this] { removeTransparency(); },
                 [this, ready] { return ready() && m_viewer.activeDocument()->hasTransparency(); });
    m_viewer.add(Palette, QStringLiteral("لوحة الألوان..."), [this] { editPalette(); }, ready);
    m_viewer.add(Combine, QStringLiteral("دمج القنوات..."), [this] { combine(); }, ready);
    m_viewer.add(Mix, QStringLiteral("مزج..."), [this] { mix(); }, ready);

    for (const ImageCommand &command : ImageCommands::all()) {
        // Only the id goes into the lambda, and runOperation looks the command up again by it.
        const int id = command.id;
        m_viewer.add(id, command.text, [this, id] { runOperation(id); }, ready);
    }
}

void ViewerImageCommands::runOperation(int id)
{
    CDemoDoc *doc = m_viewer.activeDocument();
    const ImageCommand *command = ImageCommands::find(id);
    if (!doc || !command || !doc->hasImage() || doc->isBusy())
        return;
    QList<double> values;
    // Only an operation with parameters needs the image at this point, because params reads it to
    // set up the dialog. One without skips both steps and starts with an empty values list.
    if (command->params && !m_viewer.prepared(doc))
        return;
    if (command->params && !m_viewer.askValues(command->text, command->params(doc->image()), &values))
        return;
    // An operation that makes new documents uses up their number.
    const OperationContext context{doc->title(),
                                   command->createsDocuments ? m_viewer.takeDocumentNumber() : m_viewer.documentNumber()};
    doc->start(command->make(values, context));
}

void ViewerImageCommands::setTransparentAt(CDemoDoc *doc, const QPoint &pos)
{
    if (!m_viewer.prepared(doc))
        return;
    m_viewer.guarded([doc, pos] {
        // The edit is made on a copy. If the operation throws, changeImage is not reached and the
        // document keeps its image.
        Magick::Image image = doc->image();
        ImageOperations::setTransparent(image, pos.x(), pos.y());
        doc->changeImage(image);
    });
}

void ViewerImageCommands::removeTransparency()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!m_viewer.prepared(doc))
        return;
    m_viewer.guarded([doc] {
        Magick::Image image = doc->image();
        ImageOperations::removeTransparency(image);
        doc->changeImage(image);
    });
}

void ViewerImageCommands::mix()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    const QList<CDemoView *> all = m_viewer.views();
    // The titles and the later lookup both come from the one list all, so the index chosen in the
    // dialog fits its entry.
    const int active = int(all.indexOf(m_viewer.activeView()));
    QList<double> values;
    if (!m_viewer.askValues(QStringLiteral("مزج"), ImageCommands::mixParams(titlesOf(all), active), &values))
        return;
    // The first value is the source's position in all. An index outside the list gives a null
    // view, which the next test catches.
    const CDemoView *sourceView = all.value(int(values.value(0)));
    if (!sourceView || !sourceView->document()->hasImage() || !m_viewer.prepared(sourceView->document()))
        return;
    doc->start(ImageCommands::mix(sourceView->document()->image(), values, m_viewer.takeDocumentNumber()));
}

void ViewerImageCommands::combine()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    const QList<CDemoView *> all = m_viewer.views();
    const int active = int(all.indexOf(m_viewer.activeView()));
    QList<double> values;
    if (!m_viewer.askValues(QStringLiteral("دمج القنوات"), ImageCommands::combineParams(titlesOf(all), active), &values))
        return;
    std::vector<Magick::Image> channels;
    for (int k = 0; k < ImageCommands::combineChannelCount(values); ++k) {
        // Entry 0 is not a picture, so channel k is found at k + 1: three channels read entries 1,
        // 2 and 3. One unusable picture abandons the whole command before anything is started.
        const CDemoView *view = all.value(int(values.value(k + 1)));
        if (!view || !view->document()->hasImage() || !m_viewer.prepared(view->document()))
            return;
        channels.push_back(view->document()->image());
    }
    doc->start(ImageCommands::combine(std::move(channels), values, m_viewer.takeDocumentNumber()));
}

void ViewerImageCommands::editPalette()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!doc || !m_viewer.prepared(doc))
        return;
    CPaletteDlg dialog(ImageOperations::palette(doc->image()), m_viewer.m_s.frame);
    if (dialog.exec() != QDialog::Accepted || !dialog.changed() || dialog.colours().isEmpty())
        return;
    const QList<quint32> colours = dialog.colours();
    // The colours are captured by value, so the job does not depend on the dialog, which is gone
    // once this method returns.
    doc->start([colours](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::applyPalette(image, colours); });
}
