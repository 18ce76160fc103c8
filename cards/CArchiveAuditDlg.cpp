/*
 * Runs an archive audit on a worker thread and shows its report in a grid that can be saved as
 * CSV. start() hands the worker its own copies of the audit, the options and a shared cancel flag;
 * progress and the final report come back as queued calls, so widgets and members are touched only
 * in the window's thread. A non-null m_thread means that an audit runs, and only onFinished()
 * clears it. Cancelling just raises the flag, and the window stays in its running state until the
 * worker has reported.
 */
#include "CArchiveAuditDlg.h"

#include "CGridCtrl.h"
#include "Database.h"
#include "DurableFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QVBoxLayout>

namespace {

constexpr int AuditGridId = 410;

} // namespace

CArchiveAuditDlg::CArchiveAuditDlg(const QString &dataDir, const QString &serverDir, QWidget *parent)
    : QDialog(parent), m_audit(dataDir, serverDir)
{
    setObjectName(QStringLiteral("CArchiveAuditDlg"));
    setWindowTitle(QStringLiteral("تدقيق ملفات الأرشيف"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("يعيد التدقيق حساب بصمة كل ملف محفوظ ويقارنها بالبصمة المسجلة عند أرشفته، "
                                            "ويختم المجلدات الممتلئة السليمة."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *choice = new QHBoxLayout;
    auto *volumeLabel = new QLabel(QStringLiteral("المجلد:"), this);
    m_volume = new QComboBox(this);
    m_volume->setObjectName(QStringLiteral("volume"));
    volumeLabel->setBuddy(m_volume);
    m_start = new QPushButton(QStringLiteral("ابدأ التدقيق"), this);
    m_start->setObjectName(QStringLiteral("start"));
    m_stop = new QPushButton(QStringLiteral("إيقاف"), this);
    m_stop->setObjectName(QStringLiteral("cancel"));
    m_stop->setEnabled(false);
    choice->addWidget(volumeLabel);
    choice->addWidget(m_volume, 1);
    choice->addWidget(m_start);
    choice->addWidget(m_stop);
    layout->addLayout(choice);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("تقدم التدقيق"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_grid = new CGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("findings"));
    m_grid->setAccessibleName(QStringLiteral("نتائج التدقيق"));
    m_grid->setGridId(AuditGridId);
    m_grid->setColumnCount(6);
    m_grid->setHeaderTexts({QStringLiteral("النوع"), QStringLiteral("المجلد"), QStringLiteral("الملف"),
                            QStringLiteral("البطاقة"), QStringLiteral("العنصر"), QStringLiteral("التفاصيل")});
    // Paths read left to right even though the rest of the grid is Arabic.
    m_grid->setColumnLeftToRight(2);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(2, 260);
    // One line per finding: a long detail is read in full by widening its column, never cut
    // into a row too short for it.
    m_grid->setWordWrap(false);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("تصدير CSV"), this);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("اغلاق"), this);
    m_close->setObjectName(QStringLiteral("close"));
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    fillVolumes();
    // The volume is read at the click; the entry for all volumes carries 0, which start() takes as
    // no restriction.
    connect(m_start, &QPushButton::clicked, this, [this] { start(m_volume->currentData().toUInt()); });
    connect(m_stop, &QPushButton::clicked, this, &CArchiveAuditDlg::cancel);
    connect(m_export, &QPushButton::clicked, this, &CArchiveAuditDlg::chooseExport);
    // Goes through reject() so that closing the window also asks a running audit to stop.
    connect(m_close, &QPushButton::clicked, this, &CArchiveAuditDlg::reject);
    resize(900, 560);
}

CArchiveAuditDlg::~CArchiveAuditDlg()
{
    // The audit stops at its next file; the window waits for it, as it owns the results.
    if (m_thread) {
        // m_cancel is set whenever m_thread is, as start() makes the flag first. Calls the worker
        // queued before it ended are dropped with the window, so onFinished() does not run on a
        // destroyed object.
        m_cancel->store(true);
        m_thread->wait();
    }
}

void CArchiveAuditDlg::fillVolumes()
{
    m_volume->addItem(QStringLiteral("كل المجلدات"), 0u);
    // At most nine digits, so the number fits 32 bits: 999999999 is below 4294967295.
    static const QRegularExpression name(QStringLiteral("^Ser([0-9]{1,9})$"));
    QList<quint32> numbers;
    for (const QString &entry : QDir(m_audit.serverDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const QRegularExpressionMatch match = name.match(entry); match.hasMatch())
            numbers.append(match.captured(1).toUInt());
    }
    // The directory listing is ordered by name, which puts Ser10 before Ser2; sorting the numbers
    // puts 2 before 10.
    std::sort(numbers.begin(), numbers.end());
    for (const quint32 v : numbers)
        m_volume->addItem(QStringLiteral("Ser%1").arg(v), v);
}

void CArchiveAuditDlg::start(quint32 volume)
{
    if (m_thread)
        return;
    // The grid is emptied and export disabled here, so a run that ends in an error or is cancelled
    // leaves no findings of an earlier run on show.
    m_grid->setRowCount(0);
    m_progress->setValue(0);
    m_summary->setText(QStringLiteral("جار التدقيق..."));
    m_start->setEnabled(false);
    m_export->setEnabled(false);
    m_stop->setEnabled(true);
    // A new flag for each run: one raised for the previous audit cannot stop this one. The worker
    // shares its ownership, so the flag lives as long as either side uses it.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    ArchiveAudit::Options options;
    if (volume > 0)
        options.volume = volume;
    // The worker has its own database connection and hands everything back by queued calls.
    m_thread = QThread::create([this, options, cancel = m_cancel, audit = m_audit] {
        const auto progress = [this](qint64 done, qint64 total) {
            // Called in the worker thread; the queued call carries the two numbers by value to the
            // window's thread.
            QMetaObject::invokeMethod(this, [this, done, total] { onProgress(done, total); }, Qt::QueuedConnection);
        };
        const ArchiveAudit::Report report = audit.run(options, progress, cancel.get());
        // A Qt database connection may be used only in the thread that made it, so the worker
        // closes its own before it ends.
        Database::closeThreadConnections();
        QMetaObject::invokeMethod(this, [this, report] { onFinished(report); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void CArchiveAuditDlg::cancel()
{
    // Only a request: m_thread stays set and the start button stays disabled until onFinished(),
    // so a second audit cannot overlap the one that is stopping.
    if (m_cancel)
        m_cancel->store(true);
    m_stop->setEnabled(false);
}

void CArchiveAuditDlg::reject()
{
    // Does not wait for the worker, so the window closes at once; the destructor is where waiting
    // is done.
    if (m_thread)
        cancel();
    QDialog::reject();
}

void CArchiveAuditDlg::onProgress(qint64 done, qint64 total)
{
    // Multiplied before dividing, in 64 bits: 50 of 200 gives 25, where dividing first would give
    // 0. A total of 0 shows a full bar.
    m_progress->setValue(total > 0 ? int(done * 100 / total) : 100);
}

void CArchiveAuditDlg::onFinished(const ArchiveAudit::Report &report)
{
    if (m_thread) {
        // The report is queued from the worker's last statement, so the thread may still be
        // winding down; deleting a QThread that is still running is fatal.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // Kept after the run because exportCsv() writes from it, not from the grid.
    m_report = report;
    m_start->setEnabled(true);
    m_stop->setEnabled(false);
    showReport();
    Q_EMIT finished();
}

void CArchiveAuditDlg::showReport()
{
    using Kind = ArchiveAudit::Kind;
    const ArchiveAudit::Report &r = m_report;
    // An error is told before a cancellation, and both return before the grid is filled, so export
    // stays disabled.
    if (!r.error.isEmpty()) {
        m_summary->setText(QStringLiteral("تعذر التدقيق: %1").arg(r.error));
        return;
    }
    if (r.cancelled) {
        m_summary->setText(QStringLiteral("أوقف التدقيق قبل أن ينتهي، فلم يسجل شيء."));
        return;
    }
    m_progress->setValue(100);
    m_grid->setRowCount(int(r.findings.size()));
    for (int row = 0; row < r.findings.size(); ++row) {
        const ArchiveAudit::Finding &f = r.findings.at(row);
        m_grid->setCellText(row, 0, ArchiveAudit::kindName(f.kind, true));
        m_grid->setCellText(row, 1, f.volume);
        m_grid->setCellText(row, 2, f.path);
        // A finding with no card or item holds 0, shown as an empty cell rather than as a number.
        m_grid->setCellText(row, 3, f.card ? QString::number(f.card) : QString());
        m_grid->setCellText(row, 4, f.item ? QString::number(f.item) : QString());
        m_grid->setCellText(row, 5, f.detail);
    }
    m_grid->resizeColumnToContents(5);
    QString text = QStringLiteral("%1 ملفا: %2 مفقود، %3 متغير، %4 غير متوقع، %5 غير مسجل (سجلت بصمته الآن).")
                       .arg(r.files)
                       .arg(r.count(Kind::Missing))
                       .arg(r.count(Kind::Changed))
                       .arg(r.count(Kind::Unexpected))
                       .arg(r.count(Kind::Unrecorded));
    text += r.sound() ? QStringLiteral(" الأرشيف سليم.") : QStringLiteral(" في الأرشيف ما يحتاج إلى مراجعة.");
    if (!r.sealed.isEmpty())
        text += QStringLiteral(" ختمت المجلدات: %1.").arg(r.sealed.join(QStringLiteral("، ")));
    m_summary->setText(text);
    // With no findings there is nothing to export, even after a completed audit.
    m_export->setEnabled(!r.findings.isEmpty());
}

bool CArchiveAuditDlg::exportCsv(const QString &path, QString *error) const
{
    return DurableFile::replace(path, ArchiveAudit::toCsv(m_report, true), error);
}

void CArchiveAuditDlg::chooseExport()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("تصدير نتائج التدقيق"),
                                                      QStringLiteral("audit.csv"), QStringLiteral("CSV (*.csv)"));
    // Empty when the user cancelled the file dialog.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportCsv(path, &error))
        QMessageBox::warning(this, QStringLiteral("تصدير"), error);
}
