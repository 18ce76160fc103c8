#pragma once

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "CFVDoc.h"
#include "CFileOps.h"
#include "CardTypes.h"
#include "FolderSheet.h"
#include "LoginUser.h"

class CGridCtrl;
class DesktopOpener;
class FolderSheetLoader;
class QLabel;
class QMenu;
class QPrinter;

// The folder sheet window (an MDI child): every file of one folder as a thumbnail with its name
// below, four to a row pair, loaded in the background (names first, then the thumbnails pair
// by pair). It serves the user's received-files folder, a basket without index file and a
// folder picked from the workspace bar; its document says which. The context menu (193) hands
// the chosen files to the card, views, transfers or prints them and, only in the
// received-files window, deletes every shown file after asking. What belongs to other windows
// (the card dialog, the image viewer, the file-information window) is reached through the
// hand-off function and the signals; a file without a listener for its signal goes to the
// desktop's program for its type.
//
// A file is chosen when its picture cell or its name cell is selected; the commands for one
// file take the file of the focused cell.
class CFT : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFT)

public:
    static constexpr int GridId = 910;
    static constexpr int StopWaitMs = 2000;

    // Takes the rows for the card; returns an empty text when it took them, else why they
    // were refused (the card is busy storing).
    using ArchiveHandOff = std::function<QString(const QList<AttachmentRow> &rows)>;

    // currentUser is the application's CurrentUser; the print command follows its permission.
    CFT(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
        QWidget *parent = nullptr);
    ~CFT() override;

    // Lists the folder anew in the background and shows it (the window's first update).
    void start();

    const CFVDoc &document() const { return m_doc; }
    CGridCtrl *grid() const { return m_grid; }
    QMenu *menu() const { return m_menu; } // menu 193
    FolderSheetLoader *loader() const { return m_loader; }
    QString statusText() const;
    // The sheet's files as listed, in sheet order.
    QStringList names() const { return m_names; }
    // True from start() until the last pair is shown.
    bool isLoading() const { return m_loading; }

    bool canDeleteAll() const { return m_doc.isReceivedFiles(); }
    bool canPrint() const;

    // The chosen files (names), in sheet order; the focused file when no cell is selected.
    QStringList chosenFiles() const;
    QString focusedFile() const; // empty when the focus is on no file

    void setArchiveHandOff(ArchiveHandOff handOff) { m_archiveHandOff = std::move(handOff); }
    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);
    void setSpoolerProgram(const QString &program) { m_spoolerProgram = program; }
    // Prints the files on an already set-up printer: pictures as pages, other files through
    // the spooler program. Returns the problems met, empty when none.
    QString printTo(QPrinter *printer, const QStringList &paths);

public Q_SLOTS:
    void archiveChosen();   // 32950
    void viewFocused();     // 32951
    void printChosen();     // 32952
    void transferChosen();  // 32953
    void deleteAll();       // 32955
    void deleteChosen();    // the chosen files alone, in the received-files view
    void openCell(int row, int column); // double-click

Q_SIGNALS:
    // A file for the image viewer (its extension is one the viewer opens).
    void imageViewRequested(const QString &path);
    // A picture for the file-information window, with the title to show.
    void fileInfoRequested(const QString &path, const QString &title);

protected:
    void closeEvent(QCloseEvent *event) override;

    // Modal boxes; tests override them to answer without a person.
    virtual void showMessage(const QString &text);
    virtual bool confirm(const QString &question);
    virtual CFileOps::Answer askReadOnly(const QString &question);
    virtual void runTransferDialog(const QStringList &paths);

private:
    void buildMenu();
    void onListed(int pass, const QStringList &names, bool folderExists, const QStringList &refusals);
    void onPairLoaded(int pass, int pair, const QList<QImage> &thumbnails);
    void onFinished(int pass, bool stopped);
    void stopLoading();
    void openWithDesktop(const QString &path);
    void updateStatus();
    QList<QPair<int, int>> selectedCells() const;
    // The paths of the chosen files; the reasons of those the folder's rule refuses go to
    // refused instead.
    QStringList chosenPaths(QStringList *refused) const;

    QString m_appDir;
    QString m_dataDir;
    LoginUser m_currentUser;
    CFVDoc m_doc;
    FolderSheet m_sheet;
    CGridCtrl *m_grid = nullptr;
    QLabel *m_status = nullptr;
    QMenu *m_menu = nullptr;
    FolderSheetLoader *m_loader = nullptr;
    std::unique_ptr<DesktopOpener> m_desktopOpener;
    ArchiveHandOff m_archiveHandOff;
    QString m_spoolerProgram = QStringLiteral("lp");
    QStringList m_names;
    int m_pass = 0;               // the loader pass whose rows are shown
    bool m_loading = false;
    bool m_folderExists = true;
};
