#pragma once

#include <QDialog>
#include <QMessageBox>

#include "MemoStore.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Memo dialog (dialog 209): shows and edits the memo of one archived item row, addressed by
// the row's sn. Run modally, created per use. Save writes the addressee, the text, the
// reminder date and the reminder box (nothing else of the row) and leaves the dialog open;
// Escape or the close box closes it without saving. A row that no longer exists shows empty
// fields and Save says so. An item without a memo yet starts addressed to the current user.
// The rules live in MemoStore.
class CMemoDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMemoDlg)

public:
    // currentUserName: the logged-in user, the addressee of a new memo until another is chosen.
    CMemoDlg(const QString &dataDir, int rowKey, const QString &currentUserName, QWidget *parent = nullptr);

    int rowKey() const { return m_rowKey; }

protected:
    // Shows a message modally; tests override it to capture the texts.
    virtual void showMessage(const QString &text, QMessageBox::Icon icon);

    void showEvent(QShowEvent *event) override;

private:
    void load();
    void save();

    MemoStore m_store;
    int m_rowKey;
    QString m_currentUserName;
    QString m_loadError; // shown once the dialog is on screen

    QDateEdit *m_entryDate = nullptr;    // 1037
    QDateEdit *m_reminderDate = nullptr; // 1038
    QComboBox *m_addressee = nullptr;    // 1010
    QPlainTextEdit *m_notes = nullptr;   // 1000
    QCheckBox *m_remind = nullptr;       // 1002
    QPushButton *m_save = nullptr;       // 1
    QLabel *m_status = nullptr;
};
