#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "BasketArchivedMarks.h"
#include "BasketGrids.h"
#include "BasketImageRows.h"
#include "BasketLiveUpdate.h"
#include "BasketMenuChoice.h"
#include "BasketPager.h"
#include "BasketReader.h"
#include "BasketTextReader.h"
#include "BasketTexts.h"
#include "BasketThumbnailCache.h"
#include "BasketThumbnailer.h"
#include "CFVDoc.h"
#include "LoginUser.h"

class CCardDlg;
class CGridCtrl;
class DesktopOpener;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTimer;

// The basket window (form 101, an MDI child): one basket of an outside capture program, kept
// current while files arrive.
//
// Image basket (kind 5): grid 91 shows a page of at most 12 index records, newest at the top,
// each with its thumbnail, sequence number and basket annotation; the four buttons page
// through the index and a timer adds new records at the top every second while the newest
// page is shown. Thumbnails and annotations are made on background threads and fill their
// rows as they arrive. Text basket (kind 7): grid 920 lists every record with its file name
// and the first 10000 bytes of its text; new records are appended at the bottom.
//
// A record whose name would lead out of the basket folder is listed as refused, with the
// reason, and its file is never opened. An index that cannot be opened shows in the status
// line and is tried again at the next tick. Texts are read on a background thread too: one
// that cannot be read is tried again at the next ticks, and one read earlier is read again
// when its file changes (the capture program may still be writing it). What a row shows of
// a file belongs to one version of it (path, size, modification time), so a file rewritten
// or a new index started by the capture program never shows what was made of another file.
//
// A picture row whose file is archived already (the same path, size and time as a file an
// item was archived from) shows the cards that hold it, looked up in the background at every
// tick; archive asks before it hands such a file to the card again.
//
// Files dropped on either grid from the file manager are copied into the basket folder, each
// with a record appended to the index (BasketDrop), and come in as the next records.
//
// The context-menu commands (183 and 195) are public slots acting on the selected rows or
// the focused row. Opened from the menu, they act on the rows chosen when the menu opened,
// whatever the live update has done to the grid meanwhile. The card dialog is handed in,
// the file-information window and the image viewer are asked for by signals.
//
// The window wires its parts together: BasketLiveUpdate follows the index and says which rows
// come and go, BasketGrids builds and reads the rows, BasketImageRows keeps the thumbnails of
// the image rows in step with their files, BasketTexts the texts of the text rows,
// BasketMenuChoice the rows a menu was opened on, and BasketCommands says what each command
// hands on.
class CFV : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFV)

public:
    static constexpr int ImageGridId = BasketGrids::ImageGridId;
    static constexpr int TextGridId = BasketGrids::TextGridId;
    static constexpr int ImageRowHeight = BasketGrids::ImageRowHeight;
    static constexpr int TextRowHeight = BasketGrids::TextRowHeight;
    static constexpr int LiveUpdateMs = 1000;
    static constexpr int StopWaitMs = 2000;
    // Tries at making a thumbnail that could not be decoded (a picture still being written),
    // one per tick, and at reading a text file that could not be opened.
    static constexpr int ThumbnailAttempts = BasketThumbnailCache::Attempts;
    static constexpr int TextAttempts = BasketTexts::ReadAttempts;
    // Ticks that a text read is checked for changes after it was last found changed.
    static constexpr int TextWatchTicks = BasketTexts::WatchChecks;
    // Thumbnails kept besides those of the page on show.
    static constexpr int ThumbnailCacheSize = BasketThumbnailCache::Budget;
    // Data roles of column 1 of both grids.
    static constexpr int PositionRole = BasketGrids::PositionRole; // qsizetype as qlonglong
    static constexpr int PathRole = BasketGrids::PathRole;         // empty for a refused record
    static constexpr int RefusalRole = BasketGrids::RefusalRole;
    static constexpr int FileNameRole = BasketGrids::FileNameRole; // the record's name as written
    static constexpr int StampRole = BasketGrids::StampRole;       // image rows: the version shown

    // Image grid columns and text grid columns.
    using ImageColumn = BasketGrids::ImageColumn;
    using TextColumn = BasketGrids::TextColumn;
    static constexpr ImageColumn ThumbnailColumn = BasketGrids::ThumbnailColumn;
    static constexpr ImageColumn SequenceColumn = BasketGrids::SequenceColumn;
    static constexpr ImageColumn AnnotationColumn = BasketGrids::AnnotationColumn;
    static constexpr TextColumn TextNameColumn = BasketGrids::TextNameColumn;
    static constexpr TextColumn TextContentsColumn = BasketGrids::TextContentsColumn;

    CFV(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
        QWidget *parent = nullptr);
    ~CFV() override;

    // Opening: the newest page (image basket) or every record (text basket), then the live
    // update every LiveUpdateMs.
    void start();

    bool isImageBasket() const { return m_doc.m_nBasketKind != CFVDoc::TextBasket; }
    const CFVDoc &document() const { return m_doc; }
    CGridCtrl *imageGrid() const { return m_grids->imageGrid(); }
    CGridCtrl *textGrid() const { return m_grids->textGrid(); }
    QMenu *imageMenu() const { return m_imageMenu; } // 183
    QMenu *textMenu() const { return m_textMenu; }   // 195
    const BasketPager &pager() const { return m_live.pager(); }
    BasketReader &reader() { return m_reader; }
    BasketThumbnailer *thumbnailer() const { return m_imageRows->thumbnailer(); }
    BasketTextReader *textReader() const { return m_texts->backgroundReader(); }
    QString statusText() const;
    QTimer *liveUpdateTimer() const { return m_timer; }

    // The card dialog that archive hands rows to.
    void setCardDialog(CCardDlg *dialog);
    // What opens files with the desktop's program (double-click on a non-picture, view).
    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);

    // Print (32931) is enabled only for users with the print permission.
    bool canPrint() const;
    // The paths of the image rows with cell 0, 1 or 2 selected, in row order (refused rows
    // have none).
    QStringList printPaths() const;
    // Prints the selected rows (or the given paths) on an already set-up printer: pictures as
    // pages, other files through the spooler program. Returns the problems met, empty when none.
    QString printTo(QPrinter *printer);
    QString printTo(QPrinter *printer, const QStringList &paths);
    void setSpoolerProgram(const QString &program) { m_spoolerProgram = program; }

public Q_SLOTS:
    // One live-update tick: new records, thumbnails and texts still owed.
    void checkIndex();

    // Image basket buttons.
    void showNewest(); // 1036
    void showOldest(); // 1035
    void showOlder();  // 1033
    void showNewer();  // 1034

    // Menu 183.
    void archiveImages(); // 32930
    void viewImage();     // 32932
    void transferImage(); // 32959
    void printPreview();  // 32931
    // Menu 195.
    void archiveTexts(); // 32956
    void editText();     // 32957
    void transferText(); // 32958

Q_SIGNALS:
    // Double-click on a picture row: the file-information window shows it with the row's
    // annotation as its title (mode 0 reads the annotation itself).
    void fileInfoRequested(const QString &path, const QString &annotation);
    // "عرض": the file as a document of the image viewer. With nothing connected the file is
    // opened with the desktop's program instead.
    void imageViewRequested(const QString &path);

protected:
    // Shows a message modally; tests override it to read the text.
    virtual void showMessage(const QString &text);
    // Yes/No with the question icon and the caption "تأكيد"; true for Yes. Tests override it.
    virtual bool confirm(const QString &question);
    // Runs the transfer dialog modally for the files; tests override it.
    virtual void runTransfer(const QStringList &files);
    // Opens the print preview of the files (or gives the open one the focus); tests override it.
    virtual void openPrintPreview(const QStringList &files);

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildButtons();
    void buildMenus();
    void popUpMenu(CGridCtrl *grid, QMenu *menu, QPoint globalPos);
    // The rows a command acts on: those of the menu just used when it was opened on grid,
    // otherwise those chosen now.
    BasketChoice takeChoice(const CGridCtrl *grid);
    // Shows what the live update or a page move changed; nothing is a look that failed.
    void apply(const std::optional<BasketLiveUpdate::Change> &change);
    void addTextRow(int row, const BasketEntry &entry);
    void showText(qsizetype position);
    void onImageDoubleClicked(int row);
    void updateStatus();
    void updateButtons();
    void openWithDesktop(const QString &path);
    // The one-row commands: the choice's file, or what keeps it from being handed on, said.
    std::optional<QString> fileOf(const BasketChoice &choice);
    // Shows the card after rows were handed to it, or that it refused them.
    void handedToCard(bool accepted, const QString &done);
    void printSelected(const QStringList &paths);
    // Asks which files of the page are archived already (in the background) and marks them.
    void lookForArchived();
    void showArchived(const QStringList &asked, const BasketArchivedMarks::Found &archived);
    // Files dropped from the file manager: copied into the basket and its index (BasketDrop),
    // then shown by a look at the index.
    void copyDropped(const QStringList &paths);
    void stopWork();

    QString m_appDir;
    QString m_dataDir;
    LoginUser m_currentUser;
    CFVDoc m_doc;
    BasketReader m_reader;
    BasketLiveUpdate m_live; // reads through m_reader
    BasketMenuChoice m_menuChoice;
    BasketGrids *m_grids = nullptr;
    BasketImageRows *m_imageRows = nullptr;
    BasketTexts *m_texts = nullptr;
    BasketArchivedMarks *m_marks = nullptr; // image basket
    BasketArchivedMarks::Found m_archived;  // what the last look found, by path
    QTimer *m_timer = nullptr;
    QPointer<CCardDlg> m_cardDlg;
    std::unique_ptr<DesktopOpener> m_desktopOpener;
    QString m_spoolerProgram = QStringLiteral("lp");

    QPushButton *m_newestButton = nullptr; // 1036
    QPushButton *m_oldestButton = nullptr; // 1035
    QPushButton *m_olderButton = nullptr;  // 1033
    QPushButton *m_newerButton = nullptr;  // 1034
    QWidget *m_strip = nullptr;
    QMenu *m_imageMenu = nullptr;
    QMenu *m_textMenu = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusLabel = nullptr;
};
