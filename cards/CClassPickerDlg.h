#pragma once

#include <QDialog>

#include "LoginUser.h"

class CGridCtrl;
class QLineEdit;
class QPushButton;

// Class picker (dialog 177): every classification in a grid (grid 1193: code, hidden row key,
// name; the user's own classes first, their names in MarkColour) with a name filter below it.
// Modeless and long-lived: the application object creates it hidden at start-up; the card's
// class list asks for it to be refilled and shown. Enter filters and never closes the window;
// Escape hides it. A double-click on a class, or the button "إضافة إلى البطاقة" for the selected
// one, reports it with classPicked; what happens to the class is the card's business.
//
// The picker is made before the login, so it keeps a reference to the application's
// CurrentUser, not a copy: the user's classes are read each time the grid is filled. That
// record must outlive the picker.
class CClassPickerDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CClassPickerDlg)

public:
    static constexpr int GridId = 1193;

    CClassPickerDlg(const QString &dataDir, const LoginUser &currentUser, QWidget *parent = nullptr);
    // A temporary user would be gone before the picker is filled.
    CClassPickerDlg(const QString &dataDir, const LoginUser &&currentUser, QWidget *parent = nullptr) = delete;

    CGridCtrl *grid() const { return m_grid; }

    // Reloads every class: the user's own classes in record order, then the others in record
    // order (the filter text stays, every row is shown).
    // Returns the reason when the classes cannot be read (the grid is then empty), else an
    // empty text.
    QString refresh();

public Q_SLOTS:
    // Refills the grid, shows and raises the window, and reports a failed reload.
    void refreshAndShow();

    // Every row is shown again, then rows whose name does not contain the filter text get
    // height 0; an empty text shows all.
    void applyFilter();

    // Reports the class of a shown row with classPicked.
    void pickRow(int row);

Q_SIGNALS:
    void classPicked(const QString &code, const QString &name);

protected:
    virtual void showMessage(const QString &text);
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_dataDir;
    const LoginUser &m_user;
    CGridCtrl *m_grid = nullptr;
    QLineEdit *m_filterEdit = nullptr; // 1000
    QPushButton *m_pickButton = nullptr;
    int m_rowHeight = 0;               // of a shown row
};
