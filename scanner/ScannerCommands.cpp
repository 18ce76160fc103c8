/*
 * Connects the scanner link with the viewer, the profile and the command table. Acquiring starts a
 * batch in the link, whose signals then bring back progress, pages and the end of the batch.
 * m_batchRunning is set once the link has accepted a batch and cleared in batchEnded; in between,
 * both commands are disabled and return at once if called directly. The progress dialog is created
 * for each batch, and its cancel signal goes straight to the link, so a cancelled batch also
 * finishes through batchEnded.
 */
#include "ScannerCommands.h"

#include "CSelectSourceDlg.h"
#include "CommandTable.h"
#include "Profile.h"
#include "ViewerCommands.h"

#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>

ScannerCommands::ScannerCommands(SaneCalls calls, Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_link(std::move(calls))
{
    pickSource = [this](const QList<ScanSource> &sources, const ScannerChoice &proposed) -> std::optional<ScannerChoice> {
        CSelectSourceDlg dialog(sources, proposed, m_s.frame,
                                [this](const QString &device) { return m_link.paperSources(device); },
                                [this] { return m_link.rescan(); });
        // Accepting without a device selected counts as cancelling.
        if (dialog.exec() != QDialog::Accepted || dialog.choice().device.isEmpty())
            return std::nullopt;
        return dialog.choice();
    };
    inform = [this](const QString &message) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("الماسح الضوئي"), message, QMessageBox::Ok, m_s.frame);
        box.setLayoutDirection(Qt::RightToLeft);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("موافق"));
        box.exec();
    };
    // Handed over before start, so that the link already knows the remembered scanner when it
    // begins.
    if (m_s.profile)
        m_link.setChoice(m_s.profile->readScanner());
    m_link.start();
    connect(&m_link, &CScannerLink::pageAcquired, this, &ScannerCommands::pageArrived);
    connect(&m_link, &CScannerLink::batchFinished, this, &ScannerCommands::batchEnded);
    connect(&m_link, &CScannerLink::progressed, this, [this](int page, int percent) {
        // The dialog deletes itself when closed, and the QPointer is then null; reports that still
        // arrive are dropped.
        if (!m_progress)
            return;
        m_progress->setLabelText(QStringLiteral("جار مسح الصفحة %1 ...").arg(page));
        // With minimum and maximum both 0 the bar shows activity without a percentage, for pages
        // of unknown length; a later known percent restores the range to 100.
        m_progress->setMaximum(percent < 0 ? 0 : 100);
        if (percent >= 0)
            m_progress->setValue(percent);
    });
}

ScannerCommands::~ScannerCommands()
{
    // Pages still on their way are dropped: the viewer may be gone already.
    disconnect(&m_link, nullptr, this, nullptr);
    m_link.end();
}

void ScannerCommands::registerCommands()
{
    // Shared by both commands as their enabled test; m_s.refresh is called after the flag changes
    // so that it is evaluated again.
    const auto idle = [this] { return !m_batchRunning; };
    m_s.commands->add({SelectSource, QStringLiteral("اختيار الماسح..."), QStringLiteral("اختيار الماسح الضوئي"),
                       [this] { selectSource(); }, idle});
    m_s.commands->add({Acquire, QStringLiteral("مسح ضوئي..."), QStringLiteral("مسح صفحات من الماسح الضوئي"),
                       [this] { acquire(); }, idle});
}

// Needs the GUI application to exist, as QPixmap cannot be used before it.
QIcon ScannerCommands::acquireIcon()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    painter.setPen(QPen(ink, 2));
    painter.drawRect(QRectF(3, 10, 18, 9));              // the body
    painter.drawLine(QPointF(3, 7), QPointF(19, 4));      // the lid, lifted
    painter.fillRect(QRectF(6, 13, 12, 2), QColor(90, 170, 90)); // the light bar
    return QIcon(pixmap);
}

void ScannerCommands::selectSource()
{
    if (!m_link.isAvailable() || m_batchRunning)
        return;
    const ScannerChoice proposed = m_link.chooseDefault();
    const std::optional<ScannerChoice> chosen = pickSource(m_link.sources(), proposed);
    if (!chosen)
        return; // no source chosen: a later acquisition opens the default
    // Reached only with a confirmed choice, so cancelling leaves both the link and the profile as
    // they were.
    m_link.selectSource(*chosen);
    if (m_s.profile)
        m_s.profile->writeScanner(*chosen);
}

void ScannerCommands::acquire()
{
    // The link's acquire stands last because it starts the batch; when it refuses, no dialog
    // appears and the flag stays clear.
    if (!m_link.isAvailable() || m_batchRunning || !m_link.acquire())
        return;
    m_batchRunning = true;
    m_progress = new QProgressDialog(m_s.frame);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setWindowTitle(QStringLiteral("المسح الضوئي"));
    m_progress->setLayoutDirection(Qt::RightToLeft);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setLabelText(QStringLiteral("جار مسح الصفحة %1 ...").arg(1));
    auto *cancel = new QPushButton(QStringLiteral("إيقاف المسح"), m_progress);
    cancel->setObjectName(QStringLiteral("cancelScanButton"));
    cancel->setAccessibleName(QStringLiteral("إيقاف المسح"));
    m_progress->setCancelButton(cancel);
    // The value can reach 100 on every page, and automatic closing or resetting would then hide
    // the dialog in the middle of a batch.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // Shown at once, instead of after the delay QProgressDialog waits by default.
    m_progress->setMinimumDuration(0);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, &m_link, &CScannerLink::cancel);
    m_progress->show();
    if (m_s.refresh)
        m_s.refresh();
}

void ScannerCommands::pageArrived(const QImage &page)
{
    // Pages arrive one event each, in the order scanned, and before the end of the batch;
    // the document keeps the page as it came and converts it only when it is worked on.
    if (!m_s.viewer || page.isNull())
        return;
    // Taken after the check above, so a page that is not opened uses up no number.
    const int number = m_s.viewer->takeNewImageNumber();
    m_s.viewer->newDocument(page, QStringLiteral("صورة ممسوحة %1").arg(number));
}

void ScannerCommands::batchEnded(const ScanBatchResult &result)
{
    if (m_progress) {
        // Closing it must not count as the user cancelling.
        disconnect(m_progress, &QProgressDialog::canceled, &m_link, &CScannerLink::cancel);
        m_progress->close();
    }
    // Cleared before the refresh, which would otherwise find the commands still disabled.
    m_batchRunning = false;
    if (m_s.refresh)
        m_s.refresh();
    // The default inform runs a modal box with its own event loop, so the batch state must be
    // settled by now, and acquisitionDone waits until the box is closed. A batch cancelled by the
    // user has no message.
    if (!result.message.isEmpty())
        inform(result.message);
    Q_EMIT acquisitionDone();
}
