#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "CardTypes.h"

class CGridCtrl;
class QKeyEvent;
class QMenu;

// The texts grid of the card dialog (grid 95): one row per typed text with its number, title
// and text in the large Arabic font, under a header row. Rows are at least 80 pixels high and
// grow to show the text's first lines (up to MaxVisibleLines); the title column widens to its
// longest title (up to a third of the grid, then titles wrap) and the text takes the rest. A
// text longer than its row shows whole in its tooltip and with "عرض". A row with the stored image in column 1
// came from the database; any other row is new and is stored at the next Add or Save.
//
// While the grid is editable, Ctrl+1..9 replace the focused row's text with the canned phrase
// of that digit from the database folder, and "(" typed in the last row appends a new row and
// moves to its text cell (the "(" itself is not typed). The actions of context menu 187 are
// public so that the frame's command routing can call them: view, edit (hand-off to the outside
// editor through COM/Text.txt) and delete (only while the card dialog is editing a card).
class CardTextsGrid : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardTextsGrid)

public:
    static constexpr int GridId = 95;
    static constexpr int RowHeight = 80;      // the least height of a row
    static constexpr int MaxVisibleLines = 4; // a row grows to show this many lines at most
    enum Column { NumberColumn = 0, TitleColumn = 1, TextColumn = 2, ColumnCount = 5 };
    enum Command { ViewCommand = 32937, DeleteCommand = 32938, EditCommand = 32939 };

    explicit CardTextsGrid(QWidget *parent = nullptr);

    CGridCtrl *grid() const { return m_grid; }

    // The database folder (canned phrases) and the installation folder (COM/Text.txt).
    void setDataDir(const QString &dataDir) { m_dataDir = dataDir; }
    void setAppDir(const QString &appDir) { m_appDir = appDir; }
    // Whether the card dialog is composing or editing a card; delete asks it every time.
    void setEditingPredicate(std::function<bool()> isEditing) { m_isEditing = std::move(isEditing); }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    // One empty new row numbered "1" (New; Edit of a card without texts).
    void reset();
    // A new row at the end numbered after the last row (the text basket's "append a text").
    void appendTextRow(const QString &title, const QString &text);
    // Replaces the rows (ShowCard's stored texts, or the rows after a save).
    void setRows(const QList<TextRow> &rows);
    QList<TextRow> rows() const;
    int focusedRow() const; // -1 when no row has the focus

    // Menu 187.
    void viewText();            // 32937: the focused row's text in a message box
    bool editText();            // 32939: the focused row's text into COM/Text.txt
    bool canDeleteRow() const;  // a row is focused and the card dialog is editing
    bool deleteRow();           // 32938
    // Adds "عرض", "تحرير" and "حذف" (each action's data is its command number) wired to the
    // actions above; delete is enabled as canDeleteRow() says now.
    void populateContextMenu(QMenu *menu);

protected:
    // Shows a message box with text. Tests override it to capture the text.
    virtual void showMessage(const QString &text);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addRow(int number, const TextRow &row);
    // The title column to its longest title (within bounds), then every row to its content.
    void fitColumns();
    void fitRow(int row);
    void fitRows();
    // The typing rules; true when the key was used (and must not reach the cell). An open
    // cell editor is committed and closed through closeEditor before the grid changes.
    bool handleKey(QKeyEvent *event, const std::function<void()> &closeEditor);

    CGridCtrl *m_grid = nullptr;
    QString m_dataDir;
    QString m_appDir;
    std::function<bool()> m_isEditing;
    bool m_editable = true;
};
