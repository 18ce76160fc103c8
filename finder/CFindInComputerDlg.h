#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "FileSearchCriteria.h"
#include "FoundFilesList.h"

class DesktopOpener;
class FileSearchRun;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct FoundFile;

// Search in the computer (dialog 185): looks for files by folder, name, size and contained
// text, collects them in a list, opens them or shows their properties, and hands the selected
// ones to the card. The search runs on a worker thread (FileSearchRun), so the window keeps
// working; the search button reads "الغاء" meanwhile and, like Escape and the close box, then
// only stops the search, keeping the rows found so far. OK is disabled while a search runs.
//
// The card is reached through the hand-over function given at construction: it receives the
// selected full paths in list order and returns why the card refused them (it is busy storing
// a card, or a stored card is only on show), empty when it took them; after a refusal the
// window says why and stays open with its list. A file whose name is
// not UTF-8 is opened and shown through its name's bytes, but is not handed to the card, which
// stores names as text: the window names such files and hands over the others.
class CFindInComputerDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFindInComputerDlg)

public:
    using HandOver = std::function<QString(const QStringList &paths)>;

    explicit CFindInComputerDlg(HandOver handOver, QWidget *parent = nullptr);
    ~CFindInComputerDlg() override;

    // Replaces the desktop service that opens a file with its program (tests).
    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);
    // The text extractor (wrindo of the installation) through which "تحوي النص" looks inside
    // Word and OpenDocument files; without one their bytes are searched.
    void setTextExtractor(const QString &program);

    FoundFilesList *results() const { return m_results; }
    bool isSearching() const { return m_searching; }
    // The criteria the dialog's fields give; nullopt with a message shown when a size field
    // is not a whole number.
    std::optional<FileSearchCriteria> readCriteria();

public Q_SLOTS:
    void searchOrStop(); // 1041
    void browse();       // 1004
    void accept() override; // 1: hand the selection to the card
    void reject() override; // Escape, close box: stop a running search, else close

Q_SIGNALS:
    // A search ended (also after a stop) with the number of entries it found.
    void searchFinished(int found);

protected:
    // Tests override these to capture texts and answer in place of the user.
    virtual void showMessage(const QString &text);
    virtual QString chooseFolder(); // empty: cancelled
    // localPath: the bytes that name the file where path's text does not; else empty.
    virtual void showProperties(const QString &path, const QByteArray &localPath);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onFilesMatched(const QList<FoundFile> &files, int found, const QString &folder);
    void onFinished(int found);
    void setStatus(const QString &text);
    // Opens the row's file with the desktop's program for its type, with the wait cursor
    // meanwhile.
    void open(int row);

    HandOver m_handOver;
    std::unique_ptr<DesktopOpener> m_opener;
    FileSearchRun *m_run = nullptr;
    FoundFilesList *m_results = nullptr;
    bool m_searching = false;
    FoundFilesList::ListMode m_runMode = FoundFilesList::ListMode::Replace; // of the running search
    int m_runChanged = 0; // rows the running search added or removed
    QString m_status;

    QLineEdit *m_folderEdit = nullptr;  // 1002
    QLineEdit *m_nameEdit = nullptr;    // 1001
    QLineEdit *m_textEdit = nullptr;    // 1003
    QCheckBox *m_subfolders = nullptr;  // 1000
    QCheckBox *m_sizeCheck = nullptr;   // 1007
    QLineEdit *m_minSizeEdit = nullptr; // 1008
    QLineEdit *m_maxSizeEdit = nullptr; // 1009
    QButtonGroup *m_listMode = nullptr; // 1013, 1014, 1015
    QPushButton *m_searchButton = nullptr; // 1041
    QPushButton *m_okButton = nullptr;     // 1
    QLabel *m_statusLine = nullptr;        // 1011
    QTableView *m_list = nullptr;          // 1006
};
