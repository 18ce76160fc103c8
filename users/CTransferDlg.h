#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include "TransferFiles.h"

class CGridCtrl;
class QListWidget;
class QPushButton;
class QTimer;

// Transfer dialog (dialog 172): shows the files to send and the users, one row each; the sender
// selects one or more users and "تحويل" copies every file into each selected user's
// received-files folder. The copies are made one every TransferFiles::PauseMs from a timer, so
// the window stays responsive; while they run the buttons are off and the dialog cannot be
// closed. At the end the outcome is shown and the dialog closes with Accepted. Escape, the
// close box or "إلغاء" before that closes it without copying. TransferFiles does the copying.
class CTransferDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTransferDlg)

public:
    CTransferDlg(const QString &dataDir, const QStringList &files, QWidget *parent = nullptr);

    // What the last transfer did, copy by copy.
    const QList<TransferResult> &results() const { return m_results; }

public slots:
    void reject() override;

protected:
    // Shows the outcome (or an error) modally. Tests override it to capture the text.
    virtual void showMessage(const QString &text);

private:
    void loadUsers();
    void startTransfer();
    void copyNext();

    TransferFiles m_transfer;
    QStringList m_files;
    QList<QPair<QString, QString>> m_pending; // (file, user), in the order they are copied
    QList<TransferResult> m_results;
    bool m_running = false;

    CGridCtrl *m_usersGrid = nullptr;
    QListWidget *m_filesList = nullptr;
    QPushButton *m_transferButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer *m_timer = nullptr;
};
