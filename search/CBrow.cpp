/*
 * Loads one address into a web view at construction and turns the page shown into a file and then
 * into a card attachment. Saving runs in steps: a name is chosen, its real path is derived and
 * handed to the saver, and the saver's finished signal leads to pageWritten, which offers the file
 * to the card callback and ends with one pageSaved. The engine check is static, since it has to be
 * asked before a window exists.
 */
#include "CBrow.h"

#include "AttachmentPicking.h"
#include "BrowserAddress.h"
#include "BrowserSandbox.h"
#include "FilePicker.h"
#include "GuardedPage.h"
#include "PageSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>
#include <utility>

#include <unistd.h>

QString CBrow::prepareEngine()
{
    const bool root = ::geteuid() == 0;
    const bool disabled = BrowserSandbox::disabledByUser(QCoreApplication::arguments());
    const QString refusal = BrowserSandbox::refusal(root, disabled);
    // Kept for the whole run of the program, so the warning is printed once however many windows
    // are asked for. The && stops at a refusal or a non-root user before std::exchange can set the
    // flag.
    static bool warned = false;
    if (refusal.isEmpty() && root && !std::exchange(warned, true))
        qWarning("%s", qPrintable(BrowserSandbox::rootWarning()));
    return refusal;
}

CBrow::CBrow(const QString &address, CardSink addToCard, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_addToCard(std::move(addToCard))
{
    setObjectName(QStringLiteral("browserView"));
    setWindowTitle(address);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webView"));
    m_view->setAccessibleName(QStringLiteral("الصفحة المعروضة"));
    // Offline unless the user opens a network address: a local page (a file, the help page,
    // a saved page or web archive) runs no scripts and reaches nothing outside its folder.
    const QUrl url = BrowserAddress::toUrl(address);
    m_page = new GuardedPage(url, QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(m_page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Made before load() so that it can watch the page from the start of its loading.
    m_saver = new PageSaver(m_page, this);
    connect(m_saver, &PageSaver::finished, this, &CBrow::pageWritten);

    m_page->load(url);
}

CBrow::~CBrow()
{
    // The saver watches the page; the page goes first, before the profile it belongs to.
    delete m_saver;
    delete m_view;
}

void CBrow::savePageIntoCard()
{
    const QString chosen = chooseSaveName();
    if (!chosen.isEmpty())
        savePageAs(chosen);
}

void CBrow::savePageAs(const QString &chosen)
{
    m_saver->save(BrowserAddress::savedPagePath(chosen, m_saver->showsWebArchive()));
}

void CBrow::pageWritten(const QString &path, PageSaver::Outcome outcome)
{
    if (outcome != PageSaver::Outcome::Saved) {
        switch (outcome) {
        case PageSaver::Outcome::NotLoaded:
            showMessage(BrowserAddress::notLoadedMessage());
            break;
        case PageSaver::Outcome::StillLoading:
            showMessage(BrowserAddress::stillLoadingMessage());
            break;
        default:
            showMessage(BrowserAddress::saveFailedMessage(path));
            break;
        }
        Q_EMIT pageSaved(path, false, false);
        return;
    }
    AttachmentRow row = AttachmentPicking::fileRow(path);
    row.withIcon = true; // image 3
    // An empty answer means the card took the row. A refusal does not undo the save: the file
    // stays on disk and pageSaved then carries ok true and added false.
    const QString refused = m_addToCard ? m_addToCard(row) : BrowserAddress::noCardText();
    const bool added = refused.isEmpty();
    if (!added)
        showMessage(BrowserAddress::cardRefusedMessage(path, refused));
    Q_EMIT pageSaved(path, true, added);
}

QString CBrow::chooseSaveName()
{
    std::unique_ptr<QFileDialog> dialog(FilePicker::create(this, QStringLiteral("حفظ الصفحة في البطاقة")));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("صفحات ويب (*.htm *.html *.mht *.mhtml)"), QStringLiteral("كل الملفات (*)")});
    // The page is written under the chosen name + ".htm" (+ ".mht" for a web archive): that
    // file is the one asked about.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // Refusing to overwrite brings the same dialog back for another name; only cancelling leaves
    // with an empty string. The check is on the derived path, so choosing news for an ordinary
    // page asks about news.htm, while the bare name is returned for savePageAs to derive the path
    // again.
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog->selectedFiles().constFirst();
        const QString target = BrowserAddress::savedPagePath(chosen, m_saver->showsWebArchive());
        if (!QFileInfo::exists(target))
            return chosen;
        const auto answer = QMessageBox::question(
            this, QStringLiteral("تأكيد"),
            QStringLiteral("الملف %1 موجود. هل تريد استبداله؟").arg(QDir::toNativeSeparators(target)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return chosen;
    }
}

void CBrow::showMessage(const QString &text)
{
    // On the heap because open() returns at once; the box frees itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Marqelo"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
