#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "LoginUser.h"
#include "Profile.h"
#include "ReportRequest.h"

class BrowserLoader;
class CClassPickerDlg;
class CFileInfoDlg;
class CMainFrame;
class OcrBackground;
class QUrl;

// The application object. It owns the folders of this installation, the logged-in user and
// the request members through which one window opens another; windows read them, and
// nothing else in the program is global. Start-up runs in two phases: construct() fixes the
// folders from the paths file (running the settings dialog on a first run), initInstance()
// creates the main frame, whose creation runs the login, and shows it.
class CMarqeloApp final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMarqeloApp)

public:
    CMarqeloApp(int &argc, char **argv);
    ~CMarqeloApp() override;

    static CMarqeloApp *instance() { return static_cast<CMarqeloApp *>(QCoreApplication::instance()); }

    // Fixes the installation folder (the current directory, or --home DIR) and the shared
    // folders. Returns false with a message in *error when the program cannot run at all.
    bool construct(QString *error);
    // Creates the main frame (login first) and shows it. Returns false when start-up ends
    // here; *exitCode is 0 when the user cancelled the login.
    bool initInstance(int *exitCode);

    CMainFrame *mainFrame() const { return m_mainFrame; }

    // Opens a document file: a picture in the image viewer, any other file with the desktop's
    // application for its kind. A missing or unopenable file is refused with a message;
    // never ignored.
    // initInstance() opens the files named on the command line this way.
    void openDocumentFile(const QString &path);
    // Replaces the desktop's opener (tests see what was asked this way); it returns whether
    // an application took the file.
    using UrlOpener = std::function<bool(const QUrl &)>;
    void setUrlOpener(UrlOpener opener);
    // The folder of the libraries loaded when first needed (the browser's, when a browser
    // window is asked for; the picture reader's, when a picture waits to be read): the
    // program's own folder unless set otherwise (tests run from another folder).
    void setPluginFolder(const QString &folder);
    // The folders the manual is looked for in (tests give their own).
    void setManualFolders(const QStringList &folders);
    // Opens the manual at the section anchor (its beginning when empty) with the URL opener.
    void openManual(const QString &anchor);

    // Folders, fixed for the whole run.
    QString m_strAppDir;
    QString m_strDataDir;
    QString m_strServerDir;
    QString m_strScanDir;
    QString m_strFaxDir;
    QString m_strSpareDir;
    QString m_strBrowserAddress;

    // The logged-in user, filled once by the login.
    LoginUser CurrentUser;

    // Requests through which one window opens another.
    ReportRequest m_reportRequest;
    int m_nBasketKind = 0;
    QString m_strBasketFolder;
    QString m_strBasketIndex;
    QString m_strBasketTitle;
    QString m_strTransferFile;
    QString m_strMemoRow;

    // Settings read from the profile at start-up and written back at close.
    TextToolSettings m_textTool;
    int m_nJpegQuality = 90;

private:
    // What must be set before the QApplication is made; returns argc.
    static int &beforeApplication(int &argc);
    // A main frame with its class picker and file-information window; its creation runs the
    // login. False, with nothing of it left, when the login was cancelled.
    bool buildFrame();
    // «تبديل المستخدم»: the frame of the user leaving is closed (asking about unsaved pictures)
    // and the login runs again; a cancelled login gives the same user his frame back.
    void switchUser();
    void registerCommands();
    void writeProfile();
    void runSettingsDialog(QWidget *parent);
    void startTextEditor();
    // Browser windows: the frame opens them, the application makes them through the browser
    // library, loaded when the first one is asked for.
    void setUpBrowserWindows();
    // The manual at its beginning (the installation's help page "Read me.mht" without it).
    void openHelpPage();

    std::unique_ptr<Profile> m_profile;
    QStringList m_commandLineFiles; // absolute paths, opened once the frame is shown
    UrlOpener m_openUrl;
    QString m_pluginDir;
    std::unique_ptr<BrowserLoader> m_browser; // loads the web engine on first use only
    QStringList m_manualFolders;
    CMainFrame *m_mainFrame = nullptr; // owned
    std::unique_ptr<OcrBackground> m_ocr; // reads queued pictures while the application runs
    // Owned here, shown as windows of the frame; modeless, hidden until the card dialog asks and
    // until a view shows a picture.
    CClassPickerDlg *m_classPicker = nullptr;
    CFileInfoDlg *m_fileInfoDlg = nullptr;
};
