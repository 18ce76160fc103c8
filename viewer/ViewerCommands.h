#pragma once

#include "CCaptureDlg.h"
#include "CDemoDoc.h"
#include "ImageCommands.h"
#include "Profile.h"
#include "UnsavedPictures.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CDemoView;
class CHistogramBar;
class CommandTable;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPrinter;
class ViewerEditCommands;
class ViewerFileCommands;
class ViewerImageCommands;
class ViewerMenus;
class ViewerViewCommands;

// The image viewer inside the main frame: opens pictures as document windows of the frame's
// MDI area, registers and carries out the image commands (files, undo, zoom, tools, the
// operations, clipboard, capture, printing, the histogram bar, the hand-over to the card),
// and keeps the status panes up to date. The frame gives it what it owns (status bar, menus,
// card) as callbacks, so the viewer never reaches into the frame.
//
// This class is the core: the services, the document windows and which one is active, the
// status panes and the histogram bar. The commands are carried out by one class per group
// (ViewerFileCommands, ViewerEditCommands, ViewerImageCommands, ViewerViewCommands), the menus
// are laid out by ViewerMenus.
class ViewerCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewerCommands)

public:
    struct Services
    {
        QWidget *frame = nullptr; // parent of dialogs and the histogram bar
        QMdiArea *mdiArea = nullptr;
        CommandTable *commands = nullptr;
        std::function<void(int pane, const QString &text)> showPane; // panes 1 … 4
        std::function<void(const QString &text)> showMessage;        // the message line
        std::function<QAction *(int id)> action;                     // the frame's action, if any
        std::function<void()> refresh;                               // re-evaluate command states
        std::function<bool()> canPrint;                              // the print permission
        // Adds the file as an attachment row to the card; empty when the card took it, else
        // why it refused it.
        std::function<QString(const QString &folder, const QString &name, qint64 size)> handOver;
        std::function<void()> leaveFullScreen;
        TextToolSettings *textTool = nullptr; // application-wide, persisted by the application
        const int *jpegQuality = nullptr;
    };

    explicit ViewerCommands(Services services, QObject *parent = nullptr);
    ~ViewerCommands() override;

    void registerCommands();
    // Adds the viewer's menus to the frame's menu bar: its items in the frame's "File" and
    // "View" menus, and the "Edit", "Image", "Window" and "Help" menus. The image menus show
    // only while a picture window is active.
    void addMenus(QMenuBar *bar, QMenu *fileMenu, QMenu *viewMenu);
    // Buttons of toolbar 128 after the workspace-bar button, in order (0 = separator).
    static QList<int> toolbarCommands();

    // Opens a picture file as a new document window; a file with several pictures asks
    // whether to open the others too. Returns the window of the first picture, or null when
    // the file could not be read (the user was told why).
    CDemoView *openImageDocument(const QString &path);
    // A new document window holding image.
    CDemoView *newDocument(const Magick::Image &image, const QString &title, int format = 0);
    // The same for a screen picture (a scanned page), converted only when worked on.
    CDemoView *newDocument(const QImage &picture, const QString &title);
    CDemoView *activeView() const;
    CDemoDoc *activeDocument() const;
    QList<CDemoView *> views() const;
    CHistogramBar *histogramBar() const { return m_histogramBar; }

    // Commands that tests and the frame call directly. Save and Save As are true when the
    // picture was written.
    bool save(CDemoDoc *doc);
    bool saveAs(CDemoDoc *doc);
    void runOperation(int id);
    void handOver();
    void paste();
    // Copies the entry's area, clipped to the screen, with its window raised for the copy and
    // put back after, into a new document "Captured Image %d"; null when nothing was copied.
    CDemoView *captureWindow(const CCaptureDlg::Entry &entry);
    void printOn(QPrinter *printer, const Magick::Image &image) const;

    // Questions and pickers, replaceable by tests.
    std::function<bool(const QString &question)> ask;
    // Before a save over a file that loses some of what it holds: write over it, save under
    // another name, or leave it.
    enum class SaveChoice { Overwrite, SaveAs, Cancel };
    std::function<SaveChoice(const QString &question)> askSaveChoice;
    std::function<void(const QString &message)> inform;
    std::function<QString(const QString &title, const QString &filter, QString *selected, const QString &proposed)> pickSavePath;
    std::function<QString(const QString &title, const QString &filter)> pickOpenPath;
    std::function<bool(const QString &title, const QList<ParamSpec> &params, QList<double> *values)> askValues;

    // Pictures that hold unsaved work are never closed without a question: a tab's close box
    // asks about its picture (askUnsaved with several false), «إغلاق الكل», leaving the program
    // and changing the user ask once about all of them (several true). Save saves each (a new
    // picture under a name the user gives); a save that does not happen keeps everything open.
    std::function<UnsavedPictures::Choice(const QString &question, bool several)> askUnsaved;
    // Asks once about every picture with unsaved work; true when the windows may close (the
    // pictures were saved or the user let them go), false to keep them open.
    bool confirmClosingAll();
    // «إغلاق الكل»: every document window, once the question about unsaved pictures is answered.
    void closeAll();
    // The pictures that hold unsaved work, in tab order.
    QList<CDemoDoc *> modifiedDocuments() const;

    // The number for the title of the next picture from outside the viewer ("Clipboard
    // Image %d", "Captured Image %d", "Acquired Image %d"): 1 first, one more each call.
    int takeNewImageNumber();

private:
    // The command groups and the menus are parts of this viewer: they share its services,
    // its questions and the helpers below.
    friend class ViewerEditCommands;
    friend class ViewerFileCommands;
    friend class ViewerImageCommands;
    friend class ViewerMenus;
    friend class ViewerViewCommands;

    CDemoView *addWindow(CDemoDoc *doc);
    // The tab shows the picture's title, marked while it holds unsaved work.
    void showTabTitle(QMdiSubWindow *window, const CDemoDoc *doc);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool imageReady() const;
    bool imageCommandEnabled() const;
    // Registers a command whose button and screen-reader name is its text without shortcut
    // or trailing dots.
    void add(int id, const QString &text, std::function<void()> handler, std::function<bool()> enabled = {},
             std::function<bool()> checked = {});
    void activeChanged(QMdiSubWindow *window);
    void showStatus(CDemoDoc *doc);
    void updateHistogram();
    // The number for the title of the next document an operation makes ("Copy %d of …",
    // "Mix %d", …): the one a command would take now, and taking it.
    int documentNumber() const { return m_documentCounter; }
    int takeDocumentNumber() { return m_documentCounter++; }
    // Makes the document's image for a command that needs it; false when the user was told
    // there is no memory left for it.
    bool prepared(CDemoDoc *doc);
    // Runs work, telling the user of a failure instead of letting it end the program.
    void guarded(const std::function<void()> &work);

    Services m_s;
    CHistogramBar *m_histogramBar = nullptr;
    int m_newImageCounter = 1; // paste, capture, scan: "Clipboard Image %d", …
    int m_documentCounter = 1; // documents made by operations
    bool m_closingAnswered = false; // the question about unsaved pictures was answered for all
    std::unique_ptr<ViewerFileCommands> m_files;
    std::unique_ptr<ViewerEditCommands> m_edit;
    std::unique_ptr<ViewerImageCommands> m_image;
    std::unique_ptr<ViewerViewCommands> m_view;
    std::unique_ptr<ViewerMenus> m_menus;
};
