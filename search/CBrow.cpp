#include "CBrow.h"

#include "AttachmentPicking.h"
#include "BrowserAddress.h"
#include "FilePicker.h"
#include "PageSaver.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#include <unistd.h>

void CBrow::prepareEngine()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

CBrow::CBrow(const QString &address, CardSink addToCard, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_addToCard(std::move(addToCard))
{
    prepareEngine();
    setObjectName(QStringLiteral("browserView"));
    setWindowTitle(address);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webView"));
    m_view->setAccessibleName(QStringLiteral("الصفحة المعروضة"));
    m_page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), m_view);
    // Offline unless the user opens a network address: a local page (a file, the help page,
    // a saved page or web archive) loads nothing from the network, neither the pictures and
    // scripts it names nor a page it sends the window on to.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // No look-ups of names the page merely mentions.
    m_page->settings()->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    m_view->setPage(m_page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_saver = new PageSaver(m_page, this);
    connect(m_saver, &PageSaver::finished, this, &CBrow::pageWritten);

    m_page->load(BrowserAddress::toUrl(address));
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
    m_saver->save(BrowserAddress::savedPagePath(chosen));
}

void CBrow::pageWritten(const QString &path, bool ok)
{
    if (!ok) {
        showMessage(BrowserAddress::saveFailedMessage(path));
        Q_EMIT pageSaved(path, false, false);
        return;
    }
    AttachmentRow row = AttachmentPicking::fileRow(path);
    row.withIcon = true; // image 3
    const bool added = m_addToCard && m_addToCard(row);
    if (!added)
        showMessage(BrowserAddress::cardBusyMessage(path));
    Q_EMIT pageSaved(path, true, added);
}

QString CBrow::chooseSaveName()
{
    std::unique_ptr<QFileDialog> dialog(FilePicker::create(this, QStringLiteral("حفظ الصفحة في البطاقة")));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("صفحات ويب (*.htm *.html *.mhtml)"), QStringLiteral("كل الملفات (*)")});
    // The page is written under the chosen name + ".htm": that file is the one asked about.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    for (;;) {
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog->selectedFiles().constFirst();
        const QString target = BrowserAddress::savedPagePath(chosen);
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
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Marqelo"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
