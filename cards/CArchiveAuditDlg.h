#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>

#include "ArchiveAudit.h"

class CGridCtrl;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// The administrators' audit window: ArchiveAudit over the whole archive or one volume, run on a
// thread of its own with a progress bar and a cancel button; the findings in a grid, and saved
// as CSV. Opened by its command for users with the constants permission.
class CArchiveAuditDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CArchiveAuditDlg)

public:
    CArchiveAuditDlg(const QString &dataDir, const QString &serverDir, QWidget *parent = nullptr);
    ~CArchiveAuditDlg() override;

    // Starts the audit (volume 0: every volume); nothing when one runs.
    void start(quint32 volume = 0);
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    const ArchiveAudit::Report &report() const { return m_report; }
    // Writes the findings as CSV; false with *error when the file cannot be written.
    bool exportCsv(const QString &path, QString *error = nullptr) const;

Q_SIGNALS:
    void finished();

protected:
    void reject() override;

private:
    void onProgress(qint64 done, qint64 total);
    void onFinished(const ArchiveAudit::Report &report);
    void fillVolumes();
    void chooseExport();
    void showReport();

    ArchiveAudit m_audit;
    ArchiveAudit::Report m_report;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QComboBox *m_volume = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_summary = nullptr;
    CGridCtrl *m_grid = nullptr;
};
