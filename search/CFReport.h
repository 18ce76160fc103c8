#pragma once

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <memory>

#include "LoginUser.h"
#include "ReportLoader.h"
#include "ReportOrder.h"
#include "PageTextMatch.h"
#include "ReportRequest.h"

class CGridCtrl;
class DesktopOpener;
class CProgressDlg;
class MovrelLauncher;
class QBoxLayout;
class QLabel;
class QPrinter;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableWidgetItem;

// The report window (form 186, an MDI child): runs a report request in the background and shows
// its archived items as thumbnails in the item grid (7791) and its texts in the text grid
// (7795), newest first, each with its card. Stop/Resume control the loader; closing stops it
// first. A status bar counts the items found; a result without any shows "لا توجد نتائج" in
// place of the grids. The context menu commands are public slots acting on the focused row,
// or on the selected rows (a click on any cell selects the whole row); what belongs to other
// windows (the card dialog, the file-information window) is asked for by signals.
//
// The grids share the width (the item grid a little less than the text grid) and never get
// narrower than their columns need; where the window is too narrow for both side by side (a
// main window that is not maximised, beside the workspace bar) the text grid goes below the
// item grid. The window's minimum size is the size at which a thumbnail, the headers and a few
// words per text line still show whole.
//
// A click on a column's header sorts the grid by it (again: the other way round); rows loaded
// afterwards take their place in that order. Where a row shows what the search looked for
// (the phrase in the keywords, the notes, the text or the card's name; the keywords' pieces in
// the keywords), it is highlighted. "تصدير كملف CSV" writes the rows shown, in their order.
class CFReport final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFReport)

public:
    static constexpr int ItemGridId = 7791;
    static constexpr int TextGridId = 7795;
    static constexpr int ItemRowHeight = 147;
    static constexpr int ThumbnailColumnWidth = 160;
    static constexpr int StopWaitMs = 2000;
    // The card column of each grid: number and name of the row's card.
    static constexpr int ItemCardColumn = 6;
    static constexpr int TextCardColumn = 5;
    // A text row shows at most this many lines of its text; the tooltip holds all of it.
    static constexpr int TextRowMaxLines = 8;

    CFReport(const QString &appDir, const QString &dataDir, const QString &serverDir,
             const LoginUser &currentUser, const ReportRequest &request, QWidget *parent = nullptr);
    ~CFReport() override;

    // Begins loading from the first record (only for a request of mode 2).
    void start();

    CGridCtrl *itemGrid() const { return m_itemGrid; }
    CGridCtrl *textGrid() const { return m_textGrid; }
    ReportLoader *loader() const { return m_loader; }
    QMenu *itemMenu() const { return m_itemMenu; } // menu 189
    QMenu *textMenu() const { return m_textMenu; } // menu 191

    // The print commands are enabled only for users with the print permission.
    bool canPrint() const;
    // ReportPrinting::Mode of the print in progress; NoPrint between prints.
    int printMode() const { return m_printMode; }
    // The stored paths of the item rows a print of the mode covers, in row order: in
    // SelectedRows only rows with cell 0, 1 or 2 selected.
    QStringList printPaths(int mode) const;
    // Prints the rows of the mode on an already set-up printer: other files go to the spooler
    // program, pictures become pages. Nothing is started on the printer when there is no page.
    // Returns the problems met, empty when none.
    QString printTo(QPrinter *printer, int mode);
    // The command non-picture files are handed to ("lp" unless changed).
    void setSpoolerProgram(const QString &program) { m_spoolerProgram = program; }
    // What hands stored files to the desktop's programs (open and view).
    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);

    QStatusBar *statusBar() const { return m_statusBar; }
    QString countText() const; // the status bar's count line

    // The rows shown, as the CSV export writes them: a header, the item grid's rows, then the
    // text grid's, each grid in the order it shows.
    QList<QStringList> csvRows() const;
    // Writes csvRows() to path; the reason when it cannot, empty when written.
    QString exportCsvTo(const QString &path);

public Q_SLOTS:
    void stopLoading();   // button 1036
    void resumeLoading(); // button 1035

    void openItem();          // 32945: the stored file in its associated application
    // 32944: the stored file in the image viewer when one listens to imageViewRequested,
    // else, like 32945, in the desktop's program for it.
    void viewItem();
    void copyForTextEditor(); // 32946: 300-pixel JPEG copy to COM/tmp.jpg
    void showItemCard();      // 32947
    void editText();          // 32942: the focused text row to COM/Text.txt
    void showTextCard();      // 32943
    void copyToFolder();      // 32961
    void printSelected();     // 32940
    void printAll();          // 57607
    void printPreview();      // 32941: the selected rows in the print-preview window
    void exportCsv();         // asks for a file name, then exportCsvTo()

Q_SIGNALS:
    void showCardRequested(int cardNumber);
    // found: where the text holds the searched phrase (in the text read off the picture).
    void fileInfoRequested(const QString &path, const QString &title, const QString &text, const TextSpans &found);
    void imageViewRequested(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The column a grid is sorted by (-1: as loaded, newest first) and which way.
    struct GridSort
    {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    void sortBy(CGridCtrl *grid, GridSort &sort, int column);
    // The row a newly loaded row goes to: the top as loaded, else its place in the order.
    int rowFor(const CGridCtrl *grid, const GridSort &sort, const QTableWidgetItem &key) const;
    QTableWidgetItem *newCell(const QString &text, const QVariant &sortKey, qint64 loaded) const;
    TextSpans marksIn(const QString &text, bool keywords) const;
    void placeGrids();
    void fitTextColumns();
    void setUpItemGrid();
    void setUpTextGrid();
    void fitTextRow(int row);
    void updateCount();
    void openWithDesktop();
    void buildMenus();
    void addItemRow(const ReportItemRow &row);
    void addTextRow(const ReportTextRow &row);
    void onPassFinished(bool stopped, const QString &error);
    QString focusedItemPath() const;
    void showError(const QString &message);
    void print(int mode);
    QString jobName() const;

    QString m_appDir;
    ReportRequest m_request;
    LoginUser m_currentUser;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_resumeButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QWidget *m_gridsPage = nullptr;
    QBoxLayout *m_grids = nullptr;
    ReportOrder m_order;
    GridSort m_itemSort;
    GridSort m_textSort;
    // What the text grid's sequence and keywords columns would take to show their texts whole
    // (at most SizedColumnMaxWidth); they get less where the text column would be too narrow.
    int m_sequenceMinimum = 0;
    int m_sequenceWanted = 0;
    int m_textKeywordsWanted = 0;
    QStackedWidget *m_pages = nullptr; // the grids, or the no-results page
    QLabel *m_noResults = nullptr;
    CGridCtrl *m_itemGrid = nullptr;
    CGridCtrl *m_textGrid = nullptr;
    QFont m_readingFont; // of the text grid's cells
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_countLabel = nullptr;
    std::unique_ptr<DesktopOpener> m_desktopOpener;
    bool m_stopped = false; // the last pass ended on a stop request
    QString m_copyFolder;   // the destination of the last copy to a folder
    QMenu *m_itemMenu = nullptr;
    QMenu *m_textMenu = nullptr;
    ReportLoader *m_loader = nullptr;
    MovrelLauncher *m_copyLauncher = nullptr;
    CProgressDlg *m_copyProgress = nullptr; // the copy program's progress, made after the launcher it outlives
    QList<QPixmap> m_thumbnails; // slot k = the k-th item row loaded
    int m_printMode = 0;
    QString m_spoolerProgram = QStringLiteral("lp");
};
