#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "CardTypes.h"

class CGridCtrl;

// The card's attachment grid (grid 94): one header row and a row per attached file or folder,
// in twelve columns (row number, class marks, description, keywords, size, stored folder,
// source folder, name, item number, -, row key, -). A row is archived when column 1 carries
// image 0; archived rows have a light blue row-number cell, folders picked with the folder
// command a grey one; column 0 carries image 1 for a folder and image 3 for an item handed
// over with an icon.
//
// Other windows append rows (appendRow) and the card dialog lists a stored card's items
// (appendArchivedRow) and reads them back (rows()) with the user's descriptions and keywords.
// The card dialog hands in its editing state and card number as functions; the pick commands
// ask for files and folders through chooseFiles()/chooseFolder() and report through
// showMessage(), which tests override. The decisions live in AttachmentPicking. Files dropped
// on the grid from the file manager are announced (filesDropped) for the dialog to add.
class CardFilesGrid : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardFilesGrid)

public:
    static constexpr int GridId = 94;
    static constexpr int ColumnCount = 12;
    static constexpr int RowHeight = 40;         // every data row after renumbering
    static constexpr int ArchivedRowHeight = 22; // a stored card's row until it is renumbered

    // Image numbers of the cells.
    static constexpr int ArchivedImage = 0; // column 1
    static constexpr int FolderImage = 1;   // column 0
    static constexpr int IconImage = 3;     // column 0: handed over with an icon

    explicit CardFilesGrid(QWidget *parent = nullptr);

    CGridCtrl *grid() const { return m_grid; }

    void setEditingPredicate(std::function<bool()> isEditing);
    void setCardNumberProvider(std::function<int()> cardNumber);

    // Whether the description and keywords cells can be typed in.
    void setEditable(bool editable);

    // A row not yet archived, at the end; then renumber(). A row with withIcon gets image 1
    // (folder rows) or image 3 in column 0; a folder row the grey row-number cell.
    void appendRow(const AttachmentRow &row);
    // A stored item of the shown card, 22 pixels high, not renumbered.
    void appendArchivedRow(const AttachmentRow &row);
    // After archiving: the row's stored folder, item number and row key, image 0 in column 1.
    void markArchived(int row, const QString &storedFolder, int itemNumber, int rowKey);
    void setDescription(int row, const QString &text); // column 2, e.g. an extracted text
    void removeRowAt(int row);
    void clear(); // header row only
    // Column 0 of every row becomes its number from 1, every row 40 pixels high.
    void renumber();

    int rowCount() const;
    AttachmentRow rowAt(int row) const;
    QList<AttachmentRow> rows() const; // in grid order, as the user has edited them
    // The file or folder a row stands for (AttachmentRow::path for the current card number).
    QString pathAt(int row) const;

    // The pick commands of menu 174: ask, then addFiles()/addFolder().
    void pickFiles();  // 32922
    void pickFolder(); // 32923
    // Appends each file after the duplicate check against the rows so far; then renumber.
    void addFiles(const QStringList &paths);
    // Appends a folder row and tells when another row has that name; then renumber.
    void addFolder(const QString &path);

    // The row commands of context menu 180 on the focused row.
    void viewFocused();      // 32928: open with the desktop's default application
    void deleteFocused();    // 32929: only while the card is being edited
    void enterTextFocused(); // 32964: only while the card is being edited; enterTextRequested

Q_SIGNALS:
    void enterTextRequested(int row);
    // Files or folders dropped from the file manager, for the card dialog to add as the
    // browse and folder commands do (when the card takes them).
    void filesDropped(const QStringList &paths);
    // Double-click on the row-number cell of an archived row: the memo of that stored item.
    void memoRequested(int rowKey, int itemNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual QStringList chooseFiles();
    virtual QString chooseFolder(); // empty: cancelled
    virtual void showMessage(const QString &text);

private:
    bool isEditing() const;
    int cardNumber() const;
    int focusedRow() const;
    void setImage(int row, int column, int image);
    int imageAt(int row, int column) const; // -1: none
    void applyEditable(int row);

    CGridCtrl *m_grid = nullptr;
    bool m_editable = false;
    std::function<bool()> m_isEditing;
    std::function<int()> m_cardNumber;
};
