#pragma once

#include <QDialog>

#include "ReceivedFolders.h"
#include "UserAdmin.h"

class CGridCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

// Users dialog (dialog 192): lists the users, the twelve general permissions and the
// classifications; an administrator selects a user with a double-click, marks permissions and
// classes with double-clicks (or the grids' context menus), and saves a new user or modifies
// the selected one; the status line says what was stored. New starts from no mark. A new
// user gets his received-files folder (ReceivedFolders). A marked row
// has its name cell painted in the mark colour; the grids' colours are the dialog's state.
// The eight workflow rights travel with the selected user and are edited in the rights
// dialog (204). Changes take effect for a user at the next login. UserAdmin does the storing;
// this class only shows and collects.
class CUsersDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUsersDlg)

public:
    explicit CUsersDlg(const QString &dataDir, QWidget *parent = nullptr);

    // The context-menu entries that do what the double-clicks do.
    static const QString ShowUserText;
    static const QString GrantText;
    static const QString WithdrawText;

    // The workflow rights Save and Modify will write (those of the last selected user unless
    // changed in the rights dialog).
    const WorkflowRights &workflowRights() const { return m_workflow; }

protected:
    // Shows a refusal or error modally with the exclamation icon. Tests override it to
    // capture the text.
    virtual void showMessage(const QString &text);

private:
    void buildGrids();
    void loadLists();
    void selectUser(int row);
    bool showUser(const QString &name);
    void newUser();
    void saveUser();
    void modifyUser();
    void editWorkflowRights();
    void showUserMenu(const QPoint &globalPos);
    void showMarkMenu(CGridCtrl *grid, const QPoint &globalPos);
    static void toggleMark(CGridCtrl *grid, int row);

    static bool isMarked(const CGridCtrl *grid, int row);
    static void setMarked(CGridCtrl *grid, int row, bool marked);
    static void clearMarks(CGridCtrl *grid);
    UserEntry entryFromFields() const;
    // The status line after a stored Save or Modify; a folder that could not be made is also
    // shown as a message.
    void showSaved(const QString &saved, const ReceivedFolders::Outcome &folder);

    UserAdmin m_admin;
    QString m_dataDir;
    WorkflowRights m_workflow{};
    StoredUser m_shown; // the selected user's rights as read when he was shown

    CGridCtrl *m_usersGrid = nullptr;
    CGridCtrl *m_permissionsGrid = nullptr;
    CGridCtrl *m_classesGrid = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLineEdit *m_oldNameEdit = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_modifyButton = nullptr;
    QPushButton *m_rightsButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_statusLine = nullptr;
};
