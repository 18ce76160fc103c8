#pragma once

#include <QDialog>
#include <QMessageBox>

#include <optional>

#include "ClassificationStore.h"
#include "LoginUser.h"

class CGridCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

// Classification dialog (dialog 171): browses, adds, modifies and deletes the classes of
// table Class. Modeless and long-lived: the main frame creates it hidden and shows it on
// command; "الغاء" and the close box only hide it. The class grid (grid 193) lists the classes
// as a tree (each name set in by its level); it is filled once at creation and afterwards
// changed only by this dialog's Add, Modify and Delete; the name cells of the current user's
// classes are painted in MarkColour. The parent of a class is picked from the tree
// (CParentPickerDlg, the grid's menu, or the key "0" on the grid) or typed by code. The status
// line says what the last Add, Modify or Delete stored. A class added here is
// granted to the user who added it, in USERS and in CurrentUser, so that he sees what he
// files at once. The rules live in ClassificationStore and UserAdmin; this class shows
// fields, the grid and messages.
class CClassDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CClassDlg)

public:
    static constexpr int GridId = 193;

    // currentUser is the application's CurrentUser, kept by reference: a class added here
    // joins its class list, which the other windows read.
    CClassDlg(const QString &dataDir, LoginUser &currentUser, QWidget *parent = nullptr);
    CClassDlg(const QString &dataDir, LoginUser &&currentUser, QWidget *parent = nullptr) = delete;

    // Shown when a class was added but could not be granted to the user who added it.
    static const QString GrantFailedMessage;

Q_SIGNALS:
    // After Add, Modify and Delete: the archive tree should be read again.
    void archiveTreeRefreshRequested();

protected:
    // Shows a message modally; detail is the engine's explanation of a failed read or write.
    // Tests override it to capture the texts.
    virtual void showMessage(const QString &text, QMessageBox::Icon icon, const QString &detail);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addField(const char *objectName);
    QPushButton *addButton(const char *objectName, const QString &text);

    void loadGrid();
    // Fills the grid from m_rows in tree order, each name set in by its level; the row of
    // currentSn becomes the current row.
    void fillGrid(int currentSn = 0);
    void appendGridRow(const ClassRow &row);
    void showRow(const ClassRow &row);
    void showResult(const ClassResult &result);
    void report(const ClassResult &result);
    ClassEntry entry() const;

    void showFocusedRow();
    void pickFocusedRowAsParent();
    void pickParentFromTree();
    void showGridMenu(const QPoint &globalPos);
    void lookUpParentName();
    void newEntry();
    void addClass();
    void modifyClass();
    void deleteClass();
    void filterGrid();
    void grantToCurrentUser(const QString &code);

    QString m_dataDir;
    ClassificationStore m_store;
    LoginUser &m_user;
    QString m_loadError; // shown once, when the dialog is first shown
    // The class in the fields as it was read, for Modify to write only what the user changed
    // in it; none after New.
    std::optional<ClassRow> m_shown;
    // The classes the grid lists, in sn order, as the grid shows them (a modified class keeps
    // its old code there until the dialog is made again).
    QList<ClassRow> m_rows;

    CGridCtrl *m_grid = nullptr;
    QLineEdit *m_numberEdit = nullptr;     // 1004
    QLineEdit *m_parentCodeEdit = nullptr; // 1006
    QLineEdit *m_parentNameEdit = nullptr; // 1002
    QLineEdit *m_codeEdit = nullptr;       // 1000
    QLineEdit *m_nameEdit = nullptr;       // 1001
    QLineEdit *m_notesEdit = nullptr;      // 1003
    QLineEdit *m_filterEdit = nullptr;     // 1005
    QLabel *m_statusLine = nullptr;
};
