#pragma once

#include <QMainWindow>
#include <QString>

#include "CommandTable.h"

class CArchiveSearchDlg;
class CClassDlg;
class CWorkspaceBar;
struct ReportRequest;
class CLoginDlg;
class Profile;
class QMdiArea;
class QToolBar;
struct LoginUser;

// The single top-level window: a tabbed MDI frame with the archive toolbar and a status bar,
// owning the classification dialog for the whole run. Its creation runs the login first;
// nothing else is built unless the login succeeds. It
// routes numbered commands through its command table; the owners of commands (the
// application object, later views and dialogs) register them before create().
class CMainFrame final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)

public:
    // currentUser is the application object's record; the login fills it and nothing else
    // writes it afterwards. profile gives the stored placement and frame layout.
    CMainFrame(const QString &appDir, const QString &dataDir, Profile &profile,
               LoginUser &currentUser, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Runs the login dialog modally, then builds toolbars, status bar and the MDI area and
    // places the window. Returns false when the login was cancelled.
    bool create();

    CommandTable &commands() { return m_commands; }
    CClassDlg *classDialog() const { return m_classDlg; }
    CWorkspaceBar *workspaceBar() const { return m_workspaceBar; }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QAction *commandAction(int id) const;

    // Re-evaluates every command's enabling rule for the toolbar buttons and menus.
    void refreshCommandStates();

Q_SIGNALS:
    // A window of the frame asks for a report window (the archive tree's cards of a class).
    void reportRequested(const ReportRequest &request);
    // Emitted when the frame is about to close, before it writes its own placement and
    // layout, so the application object can write the settings it owns.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void registerCommands();
    void createToolbars();
    void createStatusBar();
    void createWorkspaceBar();
    void openMemo(int rowKey);
    void showSearchDialog();
    QAction *actionFor(int id);

    QString m_appDir;
    QString m_dataDir;
    Profile &m_profile;
    LoginUser &m_currentUser;
    CommandTable m_commands;
    CLoginDlg *m_loginDlg = nullptr;
    CClassDlg *m_classDlg = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    QToolBar *m_archiveToolbar = nullptr;
    QToolBar *m_mainToolbar = nullptr;
    CWorkspaceBar *m_workspaceBar = nullptr;
    CArchiveSearchDlg *m_searchDlg = nullptr; // created on first use
    QHash<int, QAction *> m_actions;
};
