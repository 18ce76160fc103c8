#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "CFVDoc.h"
#include "CommandTable.h"
#include "DocumentWindows.h"

class CCardDlg;
class CClassDlg;
class CClassPickerDlg;
class CDemoView;
class CFReport;
class CFT;
class CFV;
class CFileInfoDlg;
class CLoginDlg;
class CWorkspaceBar;
class FrameActions;
class FrameBars;
class FrameDialogs;
class FrameWindowState;
class Profile;
class QMdiArea;
class ScannerCommands;
class ViewerCommands;
struct LoginUser;
struct ReportRequest;
struct SourceOpenRequest;
struct TextToolSettings;

// The single top-level window: a tabbed MDI frame with the archive toolbar and a status bar,
// owning the classification dialog for the whole run. Its creation runs the login first;
// nothing else is built unless the login succeeds. It routes numbered commands through its
// command table; the owners of commands (the application object, later views and dialogs)
// register them before create(). The frame itself only wires its parts together: the
// actions, bars, dialogs, document windows and window state are classes of their own.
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

    // Set before create(): the file-server folder and the application's class picker, which
    // the card dialog uses. The picker and the file-information window stay their giver's:
    // the frame shows them as its windows and lets go of them when it is deleted.
    void setServerDir(const QString &serverDir) { m_serverDir = serverDir; }
    // The status bar's pane for the reading of pictures; hidden while text is empty.
    void setOcrStatus(const QString &text);
    void setClassPicker(CClassPickerDlg *picker);
    void setFileInfoDialog(CFileInfoDlg *dialog);

    // Opens a new report window (an MDI child) for the request and starts loading it.
    CFReport *openReport(const ReportRequest &request);
    // Opens a new basket window (an MDI child) for a basket source of the workspace bar and
    // starts it. Requests for other views are left to their own openers (nullptr).
    CFV *openBasket(const SourceOpenRequest &request);

    // Opens a new folder sheet window (an MDI child) on the document and starts loading it.
    CFT *openFolderSheet(const CFVDoc &doc);

    // Browser windows (commands 32934 and 32935) are made by the application object, which
    // alone links the web engine. Set before create(); without them the commands are absent.
    using BrowserWindows = DocumentWindows::BrowserWindows;
    void setBrowserWindows(BrowserWindows windows) { m_browserWindows = std::move(windows); }
    // Opens a browser window on address as a new tab, maximized and titled with the address
    // (read left to right). Null when the maker refused it (it tells the user why).
    QWidget *openBrowser(const QString &address);

    // Set before create(): the application-wide text-tool settings and JPEG quality that the
    // image viewer uses; the application object owns and persists them.
    void setViewerSettings(TextToolSettings *textTool, const int *jpegQuality)
    {
        m_textTool = textTool;
        m_jpegQuality = jpegQuality;
    }

    // Runs the login dialog modally, then builds toolbars, status bar and the MDI area and
    // places the window. Returns false when the login was cancelled.
    bool create();

    CommandTable &commands() { return m_commands; }
    CClassDlg *classDialog() const;
    CWorkspaceBar *workspaceBar() const { return m_workspaceBar; }
    CCardDlg *cardDialog() const;
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QAction *commandAction(int id) const;
    ViewerCommands *imageViewer() const { return m_viewer; }
    ScannerCommands *scanner() const { return m_scanner; }
    // Text of status pane 1 … 4 (after the message pane).
    QString statusPaneText(int pane) const;
    bool isFullScreenOn() const;
    const QString &menuStyle() const { return m_menuStyle; }

    // Shows the frame once it is created (maximized or normal), then the workspace bar as the
    // stored layout had it at the last close; shown when nothing was stored.
    void showAtStart(bool maximized);

    // Re-evaluates every command's enabling rule for the toolbar buttons and menus.
    void refreshCommandStates();

    // What closing the frame does before the window goes: the question about pictures with
    // unsaved work (false when the user cancelled: nothing changed), then closing() and the
    // stored placement, and the frame's other windows hidden. Closing runs it; so does the
    // change of user, which then hides the frame itself.
    bool prepareToClose();

public Q_SLOTS:
    // Opens a picture file in the image viewer as a new document window (several windows for
    // a file of several pictures, when the user agrees). Null when it could not be read; the
    // user was told why.
    CDemoView *openImageDocument(const QString &path);

Q_SIGNALS:
    // Emitted when the frame is about to close, before it writes its own placement and
    // layout, so the application object can write the settings it owns.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeMissingReceivedFolders();
    void createMdiArea();
    void registerCommands();
    // The dialogs and their commands; the dialogs themselves are made after the bars.
    void createFrameDialogs();
    void createImageViewer();
    void createDocumentWindows();
    void createWorkspaceBar();
    // The scanner commands 32824 and 32825: the File menu, toolbar 128 and the card's files menu.
    void createScanner();
    void toggleFullScreen();
    void setMenuStyle(const QString &styleName);

    QString m_appDir;
    QString m_dataDir;
    QString m_serverDir;
    // Lent by the application, shown as windows of the frame; never deleted here.
    QPointer<CClassPickerDlg> m_classPicker;
    QPointer<CFileInfoDlg> m_fileInfoDlg;
    Profile &m_profile;
    LoginUser &m_currentUser;
    CommandTable m_commands;
    BrowserWindows m_browserWindows;
    TextToolSettings *m_textTool = nullptr;
    const int *m_jpegQuality = nullptr;
    QString m_menuStyle;

    // Made by create() once the login succeeded; the helpers are children of the frame.
    CLoginDlg *m_loginDlg = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    CWorkspaceBar *m_workspaceBar = nullptr;
    FrameActions *m_actions = nullptr;
    FrameBars *m_bars = nullptr;
    FrameWindowState *m_windowState = nullptr;
    FrameDialogs *m_dialogs = nullptr;
    DocumentWindows *m_documents = nullptr;
    ViewerCommands *m_viewer = nullptr;
    ScannerCommands *m_scanner = nullptr;
};
