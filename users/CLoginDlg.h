#pragma once

#include <QDialog>

#include "LoginUser.h"

class QCheckBox;
class QLineEdit;

// Login dialog (dialog 196): asks for a user name and password, checks them with
// LoginService and, on success, remembers the name in "COM/CUSR.txt" and accepts with the
// filled user(). A failed attempt shows its message and keeps the dialog open; cancelling
// rejects and writes nothing.
class CLoginDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLoginDlg)

public:
    CLoginDlg(const QString &appDir, const QString &dataDir, QWidget *parent = nullptr);

    // The logged-in user; valid once the dialog has been accepted.
    const LoginUser &user() const { return m_user; }

protected:
    // Shows a failed attempt's message modally. Tests override it to capture the text.
    virtual void showMessage(const QString &text);

private:
    void tryLogin();

    QString m_appDir;
    QString m_dataDir;
    LoginUser m_user;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QCheckBox *m_helpCheck = nullptr;
};
