/*
 * Ties the viewer's documents to their windows, tabs, status panes and histogram, and passes
 * commands on to separate groups for files, editing, images, views and menus. A document enters
 * through addWindow, which connects its signals; later changes come back through those signals,
 * and only the active document may write to the panes or the histogram. Questions and messages go
 * through function members filled in the constructor. Closing one tab is decided in eventFilter
 * and closing all in closeAll, with m_closingAnswered keeping the first from repeating the
 * question of the second.
 */
#include "ViewerCommands.h"

#include "CDemoView.h"
#include "CHistogramBar.h"
#include "COperationDlg.h"
#include "CommandTable.h"
#include "Histogram.h"
#include "ImageFile.h"
#include "ImageStatus.h"
#include "MemoryBudget.h"
#include "ViewerEditCommands.h"
#include "ViewerFileCommands.h"
#include "ViewerImageCommands.h"
#include "ViewerMenus.h"
#include "ViewerPickers.h"
#include "ViewerViewCommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>

using namespace ImageCommandId;

namespace {
const QString kCaption = QStringLiteral("Marqelo");
} // namespace

// The groups receive *this while it is still being built: the dialog callbacks and the histogram
// bar are set only in the body below, so a group's constructor cannot count on them.
ViewerCommands::ViewerCommands(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_files(std::make_unique<ViewerFileCommands>(*this))
    , m_edit(std::make_unique<ViewerEditCommands>(*this))
    , m_image(std::make_unique<ViewerImageCommands>(*this))
    , m_view(std::make_unique<ViewerViewCommands>(*this))
    , m_menus(std::make_unique<ViewerMenus>(*this))
{
    ImageFile::initialise();
    ask = [this](const QString &question) {
        return QMessageBox::question(m_s.frame, QStringLiteral("تأكيد"), question, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    inform = [this](const QString &message) { QMessageBox::warning(m_s.frame, kCaption, message); };
    askSaveChoice = [this](const QString &question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), question, QMessageBox::NoButton, m_s.frame);
        QPushButton *overwrite = box.addButton(QStringLiteral("حفظ"), QMessageBox::AcceptRole);
        QPushButton *other = box.addButton(QStringLiteral("حفظ باسم..."), QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(QStringLiteral("إلغاء"), QMessageBox::RejectRole);
        overwrite->setAccessibleName(QStringLiteral("حفظ فوق الملف الأصلي"));
        other->setAccessibleName(QStringLiteral("حفظ باسم آخر"));
        cancel->setAccessibleName(QStringLiteral("إلغاء"));
        // Enter chooses the button that leaves the original file alone; overwriting takes a
        // deliberate click.
        box.setDefaultButton(other);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == overwrite)
            return SaveChoice::Overwrite;
        // Whatever is neither of the two saving buttons, Escape included, counts as Cancel, so an
        // unclear answer writes nothing.
        return box.clickedButton() == other ? SaveChoice::SaveAs : SaveChoice::Cancel;
    };
    // several changes only the wording of the save button; the three answers mean the same for one
    // picture and for many.
    askUnsaved = [this](const QString &question, bool several) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), question, QMessageBox::NoButton, m_s.frame);
        QPushButton *save = box.addButton(several ? QStringLiteral("حفظ الكل") : QStringLiteral("حفظ"),
                                          QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("إغلاق دون حفظ"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("إلغاء"), QMessageBox::RejectRole);
        save->setAccessibleName(several ? QStringLiteral("حفظ الصور ثم إغلاقها") : QStringLiteral("حفظ الصورة ثم إغلاقها"));
        discard->setAccessibleName(QStringLiteral("إغلاق دون حفظ"));
        cancel->setAccessibleName(QStringLiteral("إلغاء الإغلاق"));
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return UnsavedPictures::Choice::Save;
        // Discard needs its own button to be clicked. Escape ends as Cancel, so unsaved work is
        // not lost by dismissing the box.
        return box.clickedButton() == discard ? UnsavedPictures::Choice::Discard : UnsavedPictures::Choice::Cancel;
    };
    pickSavePath = [this](const QString &title, const QString &filter, QString *selected, const QString &proposed) {
        return ViewerPickers::savePath(m_s.frame, title, filter, selected, proposed);
    };
    pickOpenPath = [this](const QString &title, const QString &filter) {
        return ViewerPickers::openPath(m_s.frame, title, filter);
    };
    // values is written only when the dialog is accepted; on false the caller's list is as it was.
    askValues = [this](const QString &title, const QList<ParamSpec> &params, QList<double> *values) {
        COperationDlg dialog(title, params, m_s.frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *values = dialog.values();
        return true;
    };

    // The histogram bar floats near the frame's top right corner and starts hidden.
    m_histogramBar = new CHistogramBar(m_s.frame);
    m_histogramBar->setFloating(true);
    m_histogramBar->hide();
    // Without a frame the bar keeps its default place. With a frame whose right edge is 1919 and
    // top is 0, it goes to (1619, 80).
    if (m_s.frame) {
        const QRect frame = m_s.frame->frameGeometry();
        m_histogramBar->move(frame.right() - 300, frame.top() + 80);
    }
    // updateHistogram counts nothing while the bar is hidden, so showing the bar has to trigger a
    // count of its own.
    connect(m_histogramBar, &QDockWidget::visibilityChanged, this, [this](bool) { updateHistogram(); });

    connect(m_s.mdiArea, &QMdiArea::subWindowActivated, this, &ViewerCommands::activeChanged);
}

// Destroying the unique_ptr members needs the complete group classes, whose headers are included
// here.
ViewerCommands::~ViewerCommands() = default;

QList<int> ViewerCommands::toolbarCommands()
{
    return ViewerMenus::toolbarCommands();
}

void ViewerCommands::add(int id, const QString &text, std::function<void()> handler, std::function<bool()> enabled,
                         std::function<bool()> checked)
{
    // The tip is the menu text up to the tab, without the dots: "Open...\tCtrl+O" becomes "Open".
    const QString tip = text.section(QLatin1Char('\t'), 0, 0).remove(QStringLiteral("..."));
    m_s.commands->add({id, text, tip, std::move(handler), std::move(enabled), std::move(checked)});
}

bool ViewerCommands::imageReady() const
{
    const CDemoDoc *doc = activeDocument();
    return doc && doc->hasImage();
}

// Stricter than imageReady: it also refuses while an operation is running on the document, so a
// command enabled by it cannot start a second one.
bool ViewerCommands::imageCommandEnabled() const
{
    const CDemoDoc *doc = activeDocument();
    return doc && doc->hasImage() && !doc->isBusy();
}

void ViewerCommands::registerCommands()
{
    m_files->registerCommands();
    m_edit->registerCommands();
    m_view->registerCommands();
    m_image->registerCommands();
}

void ViewerCommands::addMenus(QMenuBar *bar, QMenu *fileMenu, QMenu *viewMenu)
{
    m_menus->addMenus(bar, fileMenu, viewMenu);
    // No activation signal need follow the building of the menus, so their first state is set
    // here, with or without an open window.
    activeChanged(m_s.mdiArea->activeSubWindow());
}

CDemoView *ViewerCommands::activeView() const
{
    // currentSubWindow still names a window while the main window is inactive, for example behind
    // a dialog, when activeSubWindow can be null. Null here means no window, and a window holding
    // some other widget also gives no view.
    const QMdiSubWindow *window = m_s.mdiArea ? m_s.mdiArea->currentSubWindow() : nullptr;
    return window ? qobject_cast<CDemoView *>(window->widget()) : nullptr;
}

CDemoDoc *ViewerCommands::activeDocument() const
{
    CDemoView *view = activeView();
    return view ? view->document() : nullptr;
}

QList<CDemoView *> ViewerCommands::views() const
{
    QList<CDemoView *> result;
    for (QMdiSubWindow *window : m_s.mdiArea->subWindowList()) {
        if (auto *view = qobject_cast<CDemoView *>(window->widget()))
            result.append(view);
    }
    return result;
}

// Shows doc in a new maximised tab and returns its view. Handlers that use the window have it as
// their context object, so Qt drops them when the window is destroyed, even if the document
// outlives it.
CDemoView *ViewerCommands::addWindow(CDemoDoc *doc)
{
    auto *view = new CDemoView(doc);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = m_s.mdiArea->addSubWindow(view);
    window->setWindowTitle(doc->title());
    connect(doc, &CDemoDoc::titleChanged, window, [this, window, doc](const QString &title) {
        // The area copies a changed window title into the tab, which would wipe the unsaved mark.
        // The tab text is therefore written after the window title.
        window->setWindowTitle(title);
        showTabTitle(window, doc);
    });
    connect(doc, &CDemoDoc::modifiedChanged, window, [this, window, doc] { showTabTitle(window, doc); });
    // Closing the tab asks first when the picture holds unsaved work.
    view->installEventFilter(this);
    // A background document can change too, when its operation ends. It must not overwrite the
    // panes of the picture on show, but the commands are refreshed in either case.
    connect(doc, &CDemoDoc::imageChanged, this, [this, doc] {
        if (doc == activeDocument()) {
            showStatus(doc);
            updateHistogram();
        }
        m_s.refresh();
    });
    connect(doc, &CDemoDoc::progressChanged, this, [this, doc](int percent) {
        if (doc == activeDocument())
            m_s.showPane(2, ImageStatus::progress(percent));
    });
    // Pane 2 is shared by progress, duration and zoom text, the latest writer winning. At the end
    // of an operation the duration replaces the last percentage.
    connect(doc, &CDemoDoc::busyChanged, this, [this, doc](bool busy) {
        if (!busy && doc == activeDocument())
            m_s.showPane(2, ImageStatus::duration(doc->lastSeconds()));
        m_s.refresh();
    });
    connect(doc, &CDemoDoc::operationFailed, this, [this](const QString &message) { inform(message); });
    // One operation may yield several pictures. Each opens in its own tab, takes the format of the
    // document it came from and starts as unsaved.
    connect(doc, &CDemoDoc::documentsCreated, this, [this, doc](const QList<NewImage> &images) {
        for (const NewImage &made : images)
            newDocument(made.image, made.title, doc->format());
    });
    connect(view, &CDemoView::pixelMessage, this, [this](const QString &text) { m_s.showMessage(text); });
    connect(view, &CDemoView::zoomShown, this, [this](const QString &text) {
        m_s.showPane(2, text);
        m_s.refresh();
    });
    connect(view, &CDemoView::textRequested, this, [this, view](const QPoint &pos) { m_view->textAt(view, pos); });
    connect(view, &CDemoView::transparencyPicked, this,
            [this, doc](const QPoint &pos) { m_image->setTransparentAt(doc, pos); });
    // Escape stops a running operation (the picture stays as it was); otherwise it leaves
    // full screen.
    connect(view, &CDemoView::escapePressed, this, [this, doc] {
        if (doc->isBusy()) {
            doc->cancel();
            m_s.showMessage(QStringLiteral("أوقفت العملية ولم تتغير الصورة"));
        } else if (m_s.leaveFullScreen) {
            m_s.leaveFullScreen();
        }
    });
    connect(view, &CDemoView::contextMenuRequested, this,
            [this](const QPoint &globalPos) { m_menus->showContextMenu(globalPos); });
    window->showMaximized();
    m_s.mdiArea->setActiveSubWindow(window);
    // A document marked modified before it came here sent its signal before the connections above
    // existed, so the mark is put on the tab now.
    showTabTitle(window, doc);
    // Called directly because the activation signal is not certain to come once the window is
    // already the active one.
    activeChanged(window);
    return view;
}

void ViewerCommands::showTabTitle(QMdiSubWindow *window, const CDemoDoc *doc)
{
    // The window keeps the picture's own title; only the tab that names it carries the mark.
    // The area lists its windows in the order of its tabs, moved ones included.
    auto *tabs = m_s.mdiArea->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    const int index = int(m_s.mdiArea->subWindowList(QMdiArea::CreationOrder).indexOf(window));
    // In a mode without tabs there is no tab bar, and a window that is not in the area gives index
    // -1; either way there is no text to set.
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    const QString text = UnsavedPictures::markedTitle(doc->title(), doc->isModified());
    tabs->setTabText(index, text);
    tabs->setTabToolTip(index, text);
}

// Watches the views for Close events. Closing a subwindow first closes the widget inside it, so
// refusing the view's event keeps the whole tab. Other events, unmodified documents and a closing
// already answered for all pass straight through.
bool ViewerCommands::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<CDemoView *>(watched);
    if (!view || event->type() != QEvent::Close || m_closingAnswered || !view->document()->isModified())
        return QObject::eventFilter(watched, event);
    CDemoDoc *doc = view->document();
    bool keep = true;
    switch (askUnsaved(UnsavedPictures::question(doc->title()), false)) {
    // A save that was cancelled or failed returns false and keeps the tab open; the tab closes
    // only after save reports success.
    case UnsavedPictures::Choice::Save: keep = !save(doc); break;
    case UnsavedPictures::Choice::Discard: keep = false; break;
    case UnsavedPictures::Choice::Cancel: keep = true; break;
    }
    if (keep) {
        // The ignored event tells the subwindow that the close was refused, and returning true
        // keeps the event from reaching the view, which would otherwise handle it as usual.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Creation order is also tab order here, so the titles in the question for all are listed as the
// tabs are.
QList<CDemoDoc *> ViewerCommands::modifiedDocuments() const
{
    QList<CDemoDoc *> result;
    for (QMdiSubWindow *window : m_s.mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *view = qobject_cast<CDemoView *>(window->widget()); view && view->document()->isModified())
            result.append(view->document());
    }
    return result;
}

// Only asks and saves; closing is left to the caller. True after Discard leaves the documents
// still marked modified, so a caller that then closes them must set m_closingAnswered, as closeAll
// does, or each tab asks again.
bool ViewerCommands::confirmClosingAll()
{
    const QList<CDemoDoc *> modified = modifiedDocuments();
    if (modified.isEmpty())
        return true;
    QStringList titles;
    for (const CDemoDoc *doc : modified)
        titles << doc->title();
    switch (askUnsaved(UnsavedPictures::questionForAll(titles), true)) {
    case UnsavedPictures::Choice::Discard: return true;
    case UnsavedPictures::Choice::Cancel: return false;
    case UnsavedPictures::Choice::Save: break;
    }
    // Goes over the windows rather than the documents, because the tab has to be brought forward
    // before its picture is saved.
    for (QMdiSubWindow *window : m_s.mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *view = qobject_cast<CDemoView *>(window->widget());
        if (!view || !modified.contains(view->document()))
            continue;
        // Each in its own tab, so that the name asked for belongs to the picture on show.
        m_s.mdiArea->setActiveSubWindow(window);
        // With three modified pictures and the second save cancelled, the first stays saved, the
        // third is not tried and all three remain open.
        if (!save(view->document()))
            return false; // not saved (cancelled, or it failed and the user was told): nothing closes
    }
    return true;
}

void ViewerCommands::closeAll()
{
    if (!confirmClosingAll())
        return;
    // Set for the duration of the closing only and restored on leaving the scope, so later single
    // closes ask again.
    const QScopedValueRollback<bool> answered(m_closingAnswered, true);
    m_s.mdiArea->closeAllSubWindows();
}

// Picture, title and mark are set before addWindow, which reads the title and the mark itself and
// so needs no signals for them.
CDemoView *ViewerCommands::newDocument(const Magick::Image &image, const QString &title, int format)
{
    auto *doc = new CDemoDoc;
    doc->setImage(image, format);
    doc->setTitle(title);
    doc->setModified(true); // in no file yet
    return addWindow(doc);
}

CDemoView *ViewerCommands::newDocument(const QImage &picture, const QString &title)
{
    auto *doc = new CDemoDoc;
    doc->setPicture(picture);
    doc->setTitle(title);
    doc->setModified(true); // a scanned page: in no file yet
    return addWindow(doc);
}

// The window argument is ignored because Qt also sends null when activation is lost. The document
// is looked up again instead, and null leads to hidden image menus, empty panes and an empty
// histogram.
void ViewerCommands::activeChanged(QMdiSubWindow *)
{
    CDemoDoc *doc = activeDocument();
    m_menus->showImageMenus(doc != nullptr);
    showStatus(doc);
    updateHistogram();
    m_s.refresh();
}

void ViewerCommands::showStatus(CDemoDoc *doc)
{
    if (m_s.action) {
        // Set before the early return below, so the Undo text falls back to zero steps when no
        // document is open.
        if (QAction *undo = m_s.action(Undo))
            undo->setText(ImageCommands::undoText(doc ? doc->undoSteps() : 0));
    }
    if (!doc || !doc->hasImage()) {
        // Panes 2 to 4 describe a picture; without one they are emptied so that nothing of the
        // previous document stays on show.
        for (int pane = 2; pane <= 4; ++pane)
            m_s.showPane(pane, QString());
        return;
    }
    m_s.showPane(2, ImageStatus::duration(doc->lastSeconds()));
    m_s.showPane(3, ImageStatus::formatName(doc->format()));
    m_s.showPane(4, ImageStatus::size(doc->pictureSize(), doc->bitsPerPixel()));
}

void ViewerCommands::updateHistogram()
{
    const CDemoDoc *doc = activeDocument();
    // Counting goes through the whole picture, so it is skipped while nobody can see the result.
    // The old histogram is cleared rather than left to appear with another picture.
    if (m_histogramBar->isHidden() || !doc || !doc->hasImage()) {
        m_histogramBar->setHistogram({});
        return;
    }
    // Counted from the picture the views draw: a page that is only shown is never converted.
    m_histogramBar->setHistogram(::Histogram::of(doc->picture()));
}

// On false the user has already been told why, so a caller just stops without a message of its
// own.
bool ViewerCommands::prepared(CDemoDoc *doc)
{
    QString error;
    if (doc->prepareImage(&error))
        return true;
    inform(error);
    return false;
}

void ViewerCommands::guarded(const std::function<void()> &work)
{
    // A failure here must not leave the event loop: ImageMagick throws when its pixel cache
    // runs out, and the picture stays as it was.
    try {
        work();
    } catch (const std::exception &e) {
        // Memory failures share one message in the user's language; any other exception shows its
        // own text, read in the local 8-bit encoding.
        inform(MemoryBudget::isMemoryFailure(e) ? MemoryBudget::notEnoughMemory() : QString::fromLocal8Bit(e.what()));
    }
}

int ViewerCommands::takeNewImageNumber()
{
    // Gives the number before the increment, so two calls do not return the same one.
    return m_newImageCounter++;
}

// From here down the methods only forward, which lets callers use this class without knowing the
// group behind each command.
CDemoView *ViewerCommands::openImageDocument(const QString &path)
{
    return m_files->openImageDocument(path);
}

bool ViewerCommands::save(CDemoDoc *doc)
{
    return m_files->save(doc);
}

bool ViewerCommands::saveAs(CDemoDoc *doc)
{
    return m_files->saveAs(doc);
}

void ViewerCommands::handOver()
{
    m_files->handOver();
}

void ViewerCommands::printOn(QPrinter *printer, const Magick::Image &image) const
{
    ViewerFileCommands::printOn(printer, image);
}

void ViewerCommands::runOperation(int id)
{
    m_image->runOperation(id);
}

void ViewerCommands::paste()
{
    m_edit->paste();
}

CDemoView *ViewerCommands::captureWindow(const CCaptureDlg::Entry &entry)
{
    return m_edit->captureWindow(entry);
}
