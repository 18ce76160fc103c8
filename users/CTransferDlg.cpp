/*
 * Turns a choice of users into a queue of single copies and works through it from the event loop.
 * The constructor builds the widgets and fills the grid; startTransfer() expands the selected rows
 * into (file, user) pairs and arms the timer; copyNext() does one pair per tick and arms it again
 * until the queue is empty, then shows the summary and accepts. m_running is set for that whole
 * stretch, and reject() consults it.
 */
#include "CTransferDlg.h"

#include "CGridCtrl.h"
#include "LeftToRight.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// loadUsers() writes the names here and startTransfer() reads them back as the copy targets, so
// both must use the same column.
constexpr int NameColumn = 2;

} // namespace

CTransferDlg::CTransferDlg(const QString &dataDir, const QStringList &files, QWidget *parent)
    : QDialog(parent)
    , m_transfer(dataDir)
    , m_files(files)
{
    setObjectName(QStringLiteral("dialog172"));
    // The file's name, not its path, which a title bar cuts; the path stands in the list below.
    setWindowTitle(files.size() == 1 ? QStringLiteral("تحويل %1").arg(leftToRight(QFileInfo(files.constFirst()).fileName()))
                                     : QStringLiteral("تحويل %1 ملفات").arg(files.size()));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto *filesLabel = new QLabel(QStringLiteral("الملفات المحولة:"), this);
    m_filesList = new QListWidget(this);
    m_filesList->setObjectName(QStringLiteral("filesList"));
    m_filesList->setAccessibleName(QStringLiteral("الملفات المحولة"));
    // Paths read left to right inside the right-to-left window; the list is wide enough for
    // the longest path up to a sensible width, and each path is whole in its tooltip.
    m_filesList->setLayoutDirection(Qt::LeftToRight);
    int widest = 0;
    for (const QString &file : files) {
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(file), m_filesList);
        item->setToolTip(item->text());
        widest = qMax(widest, m_filesList->fontMetrics().horizontalAdvance(item->text()));
    }
    // 24 pixels are added to the text and frame, and the result is capped: with a frame of 1, a
    // widest path of 300 gives 326, while one of 700 gives 560.
    m_filesList->setMinimumWidth(qMin(widest + 2 * m_filesList->frameWidth() + 24, 560));
    m_filesList->setSelectionMode(QAbstractItemView::NoSelection);
    // Room for about three rows, after which the list scrolls. It must follow the loop above,
    // because sizeHintForRow(0) is -1 while the list has no rows.
    m_filesList->setMaximumHeight(m_filesList->sizeHintForRow(0) * 3 + 2 * m_filesList->frameWidth() + 4);
    filesLabel->setBuddy(m_filesList);

    m_usersGrid = new CGridCtrl(0, QStringLiteral("المستخدمين"), this);
    m_usersGrid->setObjectName(QStringLiteral("usersGrid"));
    m_usersGrid->setColumnCount(3);
    m_usersGrid->setHeaderTexts({QString(), QString(), QStringLiteral("المستخدمين")});
    m_usersGrid->setColumnHidden(0, true);
    m_usersGrid->setColumnHidden(1, true);
    m_usersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_usersGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_usersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_usersGrid->verticalHeader()->hide();
    m_usersGrid->horizontalHeader()->setStretchLastSection(true);
    m_usersGrid->horizontalHeader()->setSectionsClickable(false);
    m_usersGrid->setMinimumSize(180 + 24, 245);
    m_usersGrid->setToolTip(QStringLiteral("اختر مستخدمًا أو أكثر (مع Ctrl أو Shift) لتحويل الملف إليهم"));

    m_transferButton = new QPushButton(QStringLiteral("تحويل"), this);
    m_transferButton->setObjectName(QStringLiteral("button1052"));
    m_transferButton->setAccessibleName(QStringLiteral("تحويل إلى المستخدمين المختارين"));
    m_transferButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("إلغاء"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAccessibleName(QStringLiteral("إلغاء دون تحويل"));
    connect(m_transferButton, &QPushButton::clicked, this, &CTransferDlg::startTransfer);
    connect(m_cancelButton, &QPushButton::clicked, this, &CTransferDlg::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_transferButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filesLabel);
    layout->addWidget(m_filesList);
    layout->addWidget(m_usersGrid, 1);
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    // Single shot, so the next pause starts only after a copy has returned; a slow copy cannot
    // make ticks pile up, and none fires while the summary is open.
    m_timer->setSingleShot(true);
    m_timer->setInterval(TransferFiles::PauseMs);
    connect(m_timer, &QTimer::timeout, this, &CTransferDlg::copyNext);

    loadUsers();
    m_usersGrid->setFocus();
}

void CTransferDlg::loadUsers()
{
    QStringList names;
    QString error;
    // On failure the grid keeps its zero rows and the dialog still opens. This runs inside the
    // constructor, where a direct showMessage() call would miss an override.
    if (!m_transfer.loadUserNames(&names, &error)) {
        // Shown once the dialog is up, so that it has a window to belong to.
        QTimer::singleShot(0, this, [this, error] { showMessage(error); });
        return;
    }
    m_usersGrid->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        m_usersGrid->setCellText(row, NameColumn, names.at(row));
}

void CTransferDlg::startTransfer()
{
    if (m_running)
        return;
    m_pending.clear();
    m_results.clear();
    // Users outside, files inside: files a and b for users X and Y queue as a-X, b-X, a-Y, b-Y.
    for (const int row : m_usersGrid->selectedRows()) {
        for (const QString &file : m_files)
            m_pending.append({file, m_usersGrid->cellText(row, NameColumn)});
    }
    // With nothing selected the dialog closes as Accepted at once, without a message and with
    // empty results().
    if (m_pending.isEmpty()) {
        accept();
        return;
    }
    m_running = true;
    m_transferButton->setEnabled(false);
    m_cancelButton->setEnabled(false);
    m_timer->start();
}

void CTransferDlg::copyNext()
{
    // The queue is never empty here, since the timer is armed only while a pair is waiting. The
    // pair is held by value, so taking it off the list is harmless.
    const auto [file, user] = m_pending.takeFirst();
    // Each outcome is recorded without being tested, so a failed copy does not stop the rest.
    m_results.append(m_transfer.copy(file, user));
    if (!m_pending.isEmpty()) {
        m_timer->start();
        return;
    }
    m_running = false;
    showMessage(TransferFiles::summary(m_results));
    accept();
}

// Escape and the close box also arrive here through QDialog, so this one test keeps the window
// open during a transfer.
void CTransferDlg::reject()
{
    if (!m_running)
        QDialog::reject();
}

void CTransferDlg::showMessage(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("تحويل"), text);
}
