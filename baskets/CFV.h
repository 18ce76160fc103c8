#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "BasketFileStamp.h"
#include "BasketPager.h"
#include "BasketReader.h"
#include "BasketTextReader.h"
#include "BasketTexts.h"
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
// The context-menu commands (183 and 195) are public slots acting on the selected rows or
// the focused row. Opened from the menu, they act on the rows chosen when the menu opened,
// whatever the live update has done to the grid meanwhile. The card dialog is handed in,
// the file-information window and the image viewer are asked for by signals.
class CFV : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFV)

public:
    static constexpr int ImageGridId = 91;
    static constexpr int TextGridId = 920;
    static constexpr int ImageRowHeight = 147;
    static constexpr int TextRowHeight = 110;
    static constexpr int LiveUpdateMs = 1000;
    static constexpr int StopWaitMs = 2000;
    // Tries at making a thumbnail that could not be decoded (a picture still being written),
    // one per tick, and at reading a text file that could not be opened.
    static constexpr int ThumbnailAttempts = 5;
    static constexpr int TextAttempts = BasketTexts::ReadAttempts;
    // Ticks that a text read is checked for changes after it was last found changed.
    static constexpr int TextWatchTicks = BasketTexts::WatchChecks;
    // Thumbnails kept besides those of the page on show.
    static constexpr int ThumbnailCacheSize = 2000;
    // Data roles of column 1 of both grids.
    static constexpr int PositionRole = Qt::UserRole + 1; // qsizetype as qlonglong
    static constexpr int PathRole = Qt::UserRole + 2;     // empty for a refused record
    static constexpr int RefusalRole = Qt::UserRole + 3;
    static constexpr int FileNameRole = Qt::UserRole + 4; // the record's name as written
    static constexpr int StampRole = Qt::UserRole + 5;    // image rows: the version shown

    // Image grid columns and text grid columns.
    enum ImageColumn { ThumbnailColumn = 0, SequenceColumn = 1, AnnotationColumn = 2 };
    enum TextColumn { TextNameColumn = 1, TextContentsColumn = 3 };

    CFV(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
        QWidget *parent = nullptr);
    ~CFV() override;

    // Opening: the newest page (image basket) or every record (text basket), then the live
    // update every LiveUpdateMs.
    void start();

    bool isImageBasket() const { return m_doc.m_nBasketKind != CFVDoc::TextBasket; }
    const CFVDoc &document() const { return m_doc; }
    CGridCtrl *imageGrid() const { return m_imageGrid; }
    CGridCtrl *textGrid() const { return m_textGrid; }
    QMenu *imageMenu() const { return m_imageMenu; } // 183
    QMenu *textMenu() const { return m_textMenu; }   // 195
    const BasketPager &pager() const { return m_pager; }
    BasketReader &reader() { return m_reader; }
    BasketThumbnailer *thumbnailer() const { return m_thumbnailer; }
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
    // Runs the transfer dialog modally for the files; tests override it.
    virtual void runTransfer(const QStringList &files);
    // Opens the print preview of the files (or gives the open one the focus); tests override it.
    virtual void openPrintPreview(const QStringList &files);

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows a command acts on: the selected ones in row order and the focused one.
    struct Choice
    {
        const CGridCtrl *grid = nullptr;
        QList<BasketEntry> selected;
        std::optional<BasketEntry> focused;
        // The selected entries, or the focused one when none is selected.
        QList<BasketEntry> chosen() const;
    };
    // Reads the record count and lets move place the page by it (true: show the new page); an
    // index that cannot be read leaves the page as it is and says why in the status line.
    void movePage(const std::function<bool(qsizetype)> &move);
    // The index's record count, kept as m_recordCount; when the index cannot be read, nothing,
    // and the status line says why.
    std::optional<qsizetype> readRecordCount();
    // The choice of the menu just used when it was opened on grid, otherwise the rows chosen
    // now.
    Choice takeChoice(const CGridCtrl *grid);
    Choice choiceNow(const CGridCtrl *grid) const;
    void popUpMenu(CGridCtrl *grid, QMenu *menu, QPoint globalPos);
    // The choice's focused entry; nothing when no row was focused or the row is refused
    // (which is then said).
    std::optional<BasketEntry> focusedEntry(const Choice &choice);
    void setUpImageGrid();
    void setUpTextGrid();
    void buildMenus();
    void fitTextColumns();
    // Shows the index of recordCount records as at opening; also when the capture program
    // has started a new index.
    void reopen(qsizetype recordCount);
    // Whether the records read from the last seen position on are not those seen any more:
    // the capture program started a new index.
    bool indexWasReplaced(const QList<BasketEntry> &fromLastSeen) const;
    // Reads the records of the pager's page and shows them.
    void showPage();
    // Reads every record and lists it (text basket).
    void showTexts();
    void addImageRow(int row, const BasketEntry &entry);
    void addTextRow(int row, const BasketEntry &entry);
    // Shows the thumbnail of the row's file at stamp when made already, else asks for it.
    void requestThumbnail(int row, const BasketFileStamp &stamp);
    BasketFileStamp rowStamp(int row) const;
    void onThumbnail(const BasketThumbnail &thumbnail);
    void retryOwed();
    void trimCache();
    // The annotation of the file's current version: as shown when its thumbnail was made,
    // otherwise read now.
    QString annotationOf(const BasketEntry &entry) const;
    void showText(qsizetype position);
    // The row of the grid that shows position, or -1.
    int rowOf(const CGridCtrl *grid, qsizetype position) const;
    BasketEntry entryAt(const CGridCtrl *grid, int row) const;
    int focusedRow(const CGridCtrl *grid) const;
    void setProblem(const QString &problem);
    void updateStatus();
    void updateButtons();
    void openWithDesktop(const QString &path);
    void printSelected(const QStringList &paths);
    void refusedByCard();

    QString m_appDir;
    QString m_dataDir;
    LoginUser m_currentUser;
    CFVDoc m_doc;
    BasketReader m_reader;
    BasketPager m_pager;
    BasketThumbnailer *m_thumbnailer = nullptr;
    BasketTexts *m_texts = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<CCardDlg> m_cardDlg;
    std::unique_ptr<DesktopOpener> m_desktopOpener;
    QString m_spoolerProgram = QStringLiteral("lp");

    QPushButton *m_newestButton = nullptr; // 1036
    QPushButton *m_oldestButton = nullptr; // 1035
    QPushButton *m_olderButton = nullptr;  // 1033
    QPushButton *m_newerButton = nullptr;  // 1034
    QWidget *m_strip = nullptr;
    CGridCtrl *m_imageGrid = nullptr;
    CGridCtrl *m_textGrid = nullptr;
    QMenu *m_imageMenu = nullptr;
    QMenu *m_textMenu = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusLabel = nullptr;

    struct Loaded
    {
        QPixmap thumbnail;
        QString annotation;
    };
    QHash<BasketFileStamp, Loaded> m_loaded;      // made thumbnails by file version
    QHash<BasketFileStamp, int> m_thumbnailTries; // versions that could not be decoded
    QSet<qsizetype> m_thumbnailsOwed;             // positions to look at again at the next tick
    std::optional<Choice> m_menuChoice;           // taken when a menu opens
    quint64 m_menuGeneration = 0;                 // menus opened so far
    std::optional<BasketEntry> m_lastSeen;        // the record at the last seen position
    QPixmap m_emptyFrame;
    QString m_problem;                            // the index could not be read
    qsizetype m_recordCount = 0;                  // whole records at the last look
};
