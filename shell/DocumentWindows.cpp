/*
 * Opens the program's document windows as maximized tabs of one MDI area and registers the
 * commands that act on the current tab. An opener builds the window, connects its signals, adds it
 * as a tab, starts it if it has a start step, and then refreshes the actions, whose enabled tests
 * look at the current tab. Baskets and folder sheets also leave their request in
 * m_lastBasketRequest, which openFolderView falls back on when no folder was picked. The command
 * handlers find their target anew at each call through the active… methods, so no pointer to an
 * open tab is kept here.
 */
#include "DocumentWindows.h"

#include "BrowserAddress.h"
#include "CCardDlg.h"
#include "CDemoView.h"
#include "CFReport.h"
#include "CFT.h"
#include "CFV.h"
#include "CFileInfoDlg.h"
#include "CardTypes.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "FilePicker.h"
#include "FolderSheet.h"
#include "FrameActions.h"
#include "LoginUser.h"
#include "ReportRequest.h"
#include "ViewerCommands.h"
#include "WorkspaceSources.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <memory>

namespace {

// The file-information window, when the application gave one, on the picture.
void showFileInfo(CFileInfoDlg *dialog, const QString &path, const QString &title, CFileInfoDlg::Mode mode,
                  const QString &text, const TextSpans &found = {})
{
    // The dialog is optional: with none given, a request for file information does nothing.
    if (!dialog)
        return;
    dialog->show();
    dialog->raise();
    dialog->showPicture(path, title, mode, text, found);
}

} // namespace

// services is moved into m_s, so m_viewer reads from m_s and not from the emptied parameter.
// Members are initialised in declaration order, so m_s has to be declared before m_viewer.
DocumentWindows::DocumentWindows(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_viewer(m_s.viewer)
{
}

// Each entry pairs an action with an optional enabled test; the empty braces stand for no test or
// no tip. The lambdas capture this, so the command table must not run them after this object is
// gone.
void DocumentWindows::registerCommands()
{
    CommandTable &commands = *m_s.commands;
    commands.add({CommandId::PrintPreview, QStringLiteral("معاينة الطباعة"), {},
                  [this] {
                      if (CFReport *report = activeReport())
                          report->printPreview();
                  },
                  [this] {
                      const CFReport *report = activeReport();
                      return report && report->canPrint();
                  }});
    // The basket or sheet on show: its chosen rows to the card, its pages.
    commands.add({CommandId::ArchiveSelected, QStringLiteral("أرشفة المحدد"),
                  QStringLiteral("أرشفة الملفات المحددة في السلة إلى البطاقة"),
                  [this] {
                      // A tab is a basket or a sheet, never both. A basket hands over images or
                      // texts according to its kind; with neither in front, the command does
                      // nothing.
                      if (CFV *basket = activeBasket())
                          basket->isImageBasket() ? basket->archiveImages() : basket->archiveTexts();
                      else if (CFT *sheet = activeSheet())
                          sheet->archiveChosen();
                  },
                  [this] { return activeBasket() || activeSheet(); }});
    // The action uses activeBasket() without a null test and so relies on the enabled test below
    // having passed. That test also limits paging to image baskets whose pager still has an older
    // page.
    commands.add({CommandId::NextBasketPage, QStringLiteral("الصفحة التالية في السلة"), QStringLiteral("الصفحة الأقدم"),
                  [this] { activeBasket()->showOlder(); },
                  [this] {
                      const CFV *basket = activeBasket();
                      return basket && basket->isImageBasket() && basket->pager().canShowOlder();
                  }});
    commands.add({CommandId::PreviousBasketPage, QStringLiteral("الصفحة السابقة في السلة"), QStringLiteral("الصفحة الأحدث"),
                  [this] { activeBasket()->showNewer(); },
                  [this] {
                      const CFV *basket = activeBasket();
                      return basket && basket->isImageBasket() && basket->pager().canShowNewer();
                  }});
    commands.add({CommandId::ReceivedFiles, QStringLiteral("الملفات المستلمة"),
                  QStringLiteral("الملفات المستلمة من المستخدمين"), [this] { openReceivedFiles(); }, {}});
    // Without a maker for browser windows, the two web commands below are not registered at all.
    // Any command that doesn't depend on the browser must therefore be added above this return.
    if (!m_s.browserWindows.create)
        return;
    commands.add({CommandId::OpenWebPage, QStringLiteral("صفحة ويب"), QStringLiteral("فتح صفحة ويب محفوظة"),
                  [this] { chooseWebPage(); }, {}});
    commands.add({CommandId::SavePageToCard, QStringLiteral("حفظ الصفحة"), QStringLiteral("حفظ الصفحة في البطاقة"),
                  [this] {
                      if (QWidget *browser = activeBrowser())
                          m_s.browserWindows.savePage(browser);
                  },
                  [this] { return activeBrowser() != nullptr; }});
}

// The window deletes itself when its tab is closed, so a pointer returned by one of the openers is
// valid only until then.
QMdiSubWindow *DocumentWindows::addTab(QWidget *window, const QString &title)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *tab = m_s.mdiArea->addSubWindow(window);
    tab->setWindowTitle(title);
    tab->showMaximized();
    return tab;
}

CFReport *DocumentWindows::openReport(const ReportRequest &request)
{
    auto *report = new CFReport(m_s.appDir, m_s.dataDir, m_s.serverDir, *m_s.currentUser, request);
    // The signals are connected before start() is called further down, so nothing emitted while
    // the report starts is lost.
    connect(report, &CFReport::imageViewRequested, this, &DocumentWindows::openImageDocument);
    connect(report, &CFReport::showCardRequested, this, [this](int number) {
        // The card dialog is asked for when the signal arrives, not when the report opens.
        CCardDlg *card = m_s.cardDialog();
        card->show();
        card->raise();
        card->ShowCard(number);
    });
    connect(report, &CFReport::fileInfoRequested, this,
            [this](const QString &path, const QString &title, const QString &text, const TextSpans &found) {
                showFileInfo(m_s.fileInfoDialog, path, title, CFileInfoDlg::GivenTextMode, text, found);
            });
    addTab(report, report->windowTitle()); // the request's title, or a name for an untitled one
    report->start();
    // Refreshed last, when the new tab is in place, because tests such as the one for print
    // preview depend on the current tab.
    m_s.actions->refresh();
    return report;
}

// Received files go to a folder sheet; everything else goes to openBasket, which turns down any
// view other than Basket. A request with some third view thus opens nothing.
void DocumentWindows::openSource(const SourceOpenRequest &request)
{
    if (request.view != SourceOpenRequest::View::ReceivedFiles) {
        openBasket(request);
        return;
    }
    CFVDoc doc;
    doc.m_strBasketFolder = request.folder;
    doc.m_strBasketTitle = request.title;
    openFolderSheet(doc);
}

CFV *DocumentWindows::openBasket(const SourceOpenRequest &request)
{
    if (request.view != SourceOpenRequest::View::Basket)
        return nullptr;
    CFVDoc doc;
    doc.m_nBasketKind = request.basketKind;
    doc.m_strBasketFolder = request.folder;
    doc.m_strBasketIndex = request.index;
    doc.m_strBasketTitle = request.title;
    // Remembered for openFolderView. A basket without a folder overwrites the earlier request too,
    // and a cancelled picker then opens nothing.
    m_lastBasketRequest = doc;
    auto *basket = new CFV(m_s.appDir, m_s.dataDir, *m_s.currentUser, doc);
    // The basket is given the card dialog at opening, unlike reports and sheets, which fetch it on
    // demand.
    basket->setCardDialog(m_s.cardDialog());
    connect(basket, &CFV::fileInfoRequested, this, [this](const QString &path, const QString &annotation) {
        showFileInfo(m_s.fileInfoDialog, path, annotation, CFileInfoDlg::BasketAnnotationMode, QString());
    });
    connect(basket, &CFV::imageViewRequested, this, &DocumentWindows::openImageDocument);
    addTab(basket, basket->windowTitle());
    basket->start();
    m_s.actions->refresh();
    return basket;
}

void DocumentWindows::openReceivedFiles()
{
    QString error;
    // The result is empty when the user's folder can't be offered as a document; the reason then
    // comes back in error and is shown in place of a sheet.
    if (const auto doc = FolderSheet::receivedFilesDocument(m_s.dataDir, m_s.currentUser->name, &error))
        openFolderSheet(*doc);
    else
        QMessageBox::warning(m_s.frame, QStringLiteral("الملفات المستلمة"), error);
}

void DocumentWindows::openFolderView(const QString &folder)
{
    if (!folder.isEmpty()) {
        openFolderSheet(FolderSheet::pickedFolderDocument(folder));
        return;
    }
    // The picker was cancelled: the folder view opens on the previous request's title and
    // folder (the received-files sheet again when that command made the request); before
    // any request there is nothing to open.
    if (m_lastBasketRequest.m_strBasketFolder.isEmpty())
        return;
    // Works on a copy with the kind changed and the index cleared. After a basket on folder F
    // titled T, a cancelled picker gives a sheet on F, still titled T. openFolderSheet then stores
    // that sheet as the last request, so cancelling again opens the same one.
    CFVDoc doc = m_lastBasketRequest;
    doc.m_nBasketKind = CFVDoc::FolderSheet;
    doc.m_strBasketIndex.clear();
    openFolderSheet(doc);
}

CFT *DocumentWindows::openFolderSheet(const CFVDoc &doc)
{
    m_lastBasketRequest = doc;
    auto *sheet = new CFT(m_s.appDir, m_s.dataDir, *m_s.currentUser, doc);
    // The sheet calls this to pass its chosen rows to the card. An empty string means they were
    // taken; otherwise the text is the card's refusal, and the card is not brought forward.
    sheet->setArchiveHandOff([this](const QList<AttachmentRow> &rows) {
        CCardDlg *card = m_s.cardDialog();
        if (!card->appendAttachments(rows))
            return card->handOverRefusal();
        card->show();
        card->raise();
        return QString();
    });
    connect(sheet, &CFT::fileInfoRequested, this, [this](const QString &path, const QString &title) {
        showFileInfo(m_s.fileInfoDialog, path, title, CFileInfoDlg::BasketAnnotationMode, {});
    });
    connect(sheet, &CFT::imageViewRequested, this, &DocumentWindows::openImageDocument);
    addTab(sheet, sheet->windowTitle());
    sheet->start();
    m_s.actions->refresh();
    return sheet;
}

void DocumentWindows::chooseWebPage()
{
    // The unique_ptr deletes the dialog on leaving the function, whether a file was chosen or not,
    // so it doesn't pile up under the frame.
    std::unique_ptr<QFileDialog> dialog(FilePicker::create(m_s.frame, QStringLiteral("فتح صفحة ويب")));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("صفحة ويب (*.htm *.html)"), QStringLiteral("صفحة ويب (*.mhtml *.mht)"),
                            QStringLiteral("كل الملفات (*)")});
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        openBrowser(BrowserAddress::fromChosenPath(dialog->selectedFiles().constFirst()));
}

QWidget *DocumentWindows::openBrowser(const QString &address)
{
    // Tested here as well as in registerCommands, since this method can be called without going
    // through the command.
    if (!m_s.browserWindows.create)
        return nullptr;
    QWidget *browser = m_s.browserWindows.create(address);
    if (!browser)
        return nullptr; // refused; the maker has said why
    browser->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = m_s.mdiArea->addSubWindow(browser);
    // The maker returns a plain QWidget, so there is no class to cast to: this mark is how
    // activeBrowser recognises the tab. It has to be set before the refresh below, or the
    // save-page command would not see a browser.
    window->setProperty("browserWindow", true);
    // The address reads left to right, whole, inside the right-to-left frame.
    window->setWindowTitle(QChar(0x2066) + address + QChar(0x2069)); // LRI … PDI
    window->showMaximized();
    m_s.actions->refresh();
    return browser;
}

CDemoView *DocumentWindows::openImageDocument(const QString &path)
{
    // Also serves as the slot for the image requests of reports, baskets and sheets; without a
    // viewer those requests are dropped.
    return m_viewer ? m_viewer->openImageDocument(path) : nullptr;
}

CFReport *DocumentWindows::activeReport() const
{
    // currentSubWindow() still gives the tab while the application is not the active one, where
    // activeSubWindow() could give null. The cast yields null for a tab of another type, so
    // callers need one test for both "no tab" and "wrong tab".
    const QMdiSubWindow *window = m_s.mdiArea->currentSubWindow();
    return window ? qobject_cast<CFReport *>(window->widget()) : nullptr;
}

CFV *DocumentWindows::activeBasket() const
{
    const QMdiSubWindow *window = m_s.mdiArea->currentSubWindow();
    return window ? qobject_cast<CFV *>(window->widget()) : nullptr;
}

CFT *DocumentWindows::activeSheet() const
{
    const QMdiSubWindow *window = m_s.mdiArea->currentSubWindow();
    return window ? qobject_cast<CFT *>(window->widget()) : nullptr;
}

QWidget *DocumentWindows::activeBrowser() const
{
    const QMdiSubWindow *window = m_s.mdiArea->currentSubWindow();
    // A window without the mark has an invalid property value, which toBool() turns into false, so
    // other kinds of tab give null.
    return window && window->property("browserWindow").toBool() ? window->widget() : nullptr;
}
