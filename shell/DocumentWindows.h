#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "CFVDoc.h"

class CCardDlg;
class CDemoView;
class CFReport;
class CFT;
class CFV;
class CFileInfoDlg;
class CommandTable;
class FrameActions;
class QMdiArea;
class QMdiSubWindow;
class QWidget;
class ViewerCommands;
struct LoginUser;
struct ReportRequest;
struct SourceOpenRequest;

// Opens the frame's document windows (reports, baskets, sheets, browser, pictures) as its tabs.
class DocumentWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentWindows)

public:
    // Browser windows are made by the application object, which alone links the web engine.
    struct BrowserWindows
    {
        std::function<QWidget *(const QString &address)> create; // a new window on the address
        std::function<void(QWidget *window)> savePage;           // 32935 on that window
    };

    struct Services
    {
        QWidget *frame = nullptr; // parent of message boxes and the file picker
        QMdiArea *mdiArea = nullptr;
        CommandTable *commands = nullptr;
        FrameActions *actions = nullptr; // command states follow the window opened
        QString appDir;
        QString dataDir;
        QString serverDir;
        const LoginUser *currentUser = nullptr; // the application's record
        std::function<CCardDlg *()> cardDialog; // made after this object
        CFileInfoDlg *fileInfoDialog = nullptr; // optional
        ViewerCommands *viewer = nullptr;
        BrowserWindows browserWindows; // without them the web-page commands are absent
    };

    // Each window opens maximized and is wired to the card, the file-information window and
    // the viewer as its kind needs.
    DocumentWindows(Services services, QObject *parent);

    // Print preview of the active report (32941), the received files (32954), archiving the
    // chosen rows and paging of the active basket and, with browser windows, the saved web
    // page (32934) and its saving into the card (32935).
    void registerCommands();

    // A new report window for the request, loading.
    CFReport *openReport(const ReportRequest &request);
    // A new basket window for a basket source of the workspace bar, started; requests for
    // other views are left to their own openers (null).
    CFV *openBasket(const SourceOpenRequest &request);
    // A workspace bar's source: a basket window for a basket, a folder sheet for received
    // files.
    void openSource(const SourceOpenRequest &request);
    // A new folder sheet window on the document, loading.
    CFT *openFolderSheet(const CFVDoc &doc);
    // A folder picked on the workspace bar; an empty one (the picker was cancelled) opens the
    // last basket or folder sheet request's folder again, when there was one.
    void openFolderView(const QString &folder);
    // A browser window on address, titled with the address (read left to right). Null
    // without browser windows or when the maker refused it (it tells the user why).
    QWidget *openBrowser(const QString &address);
    // A picture file in the image viewer (several windows for a file of several pictures,
    // when the user agrees). Null when it could not be read; the user was told why.
    CDemoView *openImageDocument(const QString &path);

private:
    void openReceivedFiles();
    void chooseWebPage();
    // Adds window, deleted on close, as a maximized tab titled title.
    QMdiSubWindow *addTab(QWidget *window, const QString &title);
    CFReport *activeReport() const;
    CFV *activeBasket() const;
    CFT *activeSheet() const;
    QWidget *activeBrowser() const;

    Services m_s;
    // The last basket or folder sheet request: a folder view whose folder picker was
    // cancelled opens on its title and folder again.
    CFVDoc m_lastBasketRequest;
    // The frame deletes the viewer before its children, this object among them.
    QPointer<ViewerCommands> m_viewer;
};
