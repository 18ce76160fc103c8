#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

#include "LoginUser.h"
#include "ReportLoader.h"
#include "ReportRequest.h"

class CGridCtrl;
class MovrelLauncher;
class QPrinter;
class QMenu;
class QPushButton;

// The report window (form 186, an MDI child): runs a report request in the background and shows
// its archived items as thumbnails in the item grid (7791) and its texts in the text grid
// (7795), newest first. Stop/Resume control the loader; closing stops it first. The context
// menu commands are public slots acting on the focused row; what belongs to other windows
// (the card dialog, the file-information window) is asked for by signals.
class CFReport final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFReport)

public:
    static constexpr int ItemGridId = 7791;
    static constexpr int TextGridId = 7795;
    static constexpr int ItemRowHeight = 147;
    static constexpr int TextRowHeight = 100;
    static constexpr int ItemGridWidth = 450;
    static constexpr int StopWaitMs = 2000;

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

public Q_SLOTS:
    void stopLoading();   // button 1036
    void resumeLoading(); // button 1035

    void openItem();          // 32945: the stored file in its associated application
    void viewItem();          // 32944: the stored file in the image viewer
    void copyForTextEditor(); // 32946: 300-pixel JPEG copy to COM/tmp.jpg
    void showItemCard();      // 32947
    void editText();          // 32942: the focused text row to COM/Text.txt
    void showTextCard();      // 32943
    void copyToFolder();      // 32961
    void printSelected();     // 32940
    void printAll();          // 57607
    void printPreview();      // 32941: the selected rows in the print-preview window

Q_SIGNALS:
    void showCardRequested(int cardNumber);
    void fileInfoRequested(const QString &path, const QString &title, const QString &text);
    void imageViewRequested(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpItemGrid();
    void setUpTextGrid();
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
    CGridCtrl *m_itemGrid = nullptr;
    CGridCtrl *m_textGrid = nullptr;
    QMenu *m_itemMenu = nullptr;
    QMenu *m_textMenu = nullptr;
    ReportLoader *m_loader = nullptr;
    MovrelLauncher *m_copyLauncher = nullptr;
    QList<QPixmap> m_thumbnails; // slot k = the k-th item row loaded
    int m_printMode = 0;
    QString m_spoolerProgram = QStringLiteral("lp");
};
