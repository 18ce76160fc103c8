#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

// The one grid widget of the system. Every grid carries an integer identifier that the window
// uses to pick the grid's context menu and double-click behaviour; right clicks are reported
// with that identifier. Cells hold text, an image (decoration) and a background colour; a row
// of height 0 is hidden; cells may be drop-down cells whose editor is a combo box over a list
// of choices given per column or per cell (the per-cell list wins). The fixed header row and
// column are the table's horizontal and vertical headers. Right-to-left follows the layout
// direction.
class CGridCtrl final : public QTableWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CGridCtrl)

public:
    // Item data role that holds a cell's own list of choices (a QStringList).
    static constexpr int ChoicesRole = Qt::UserRole + 100;

    explicit CGridCtrl(QWidget *parent = nullptr);
    CGridCtrl(int gridId, const QString &accessibleName, QWidget *parent = nullptr);

    int gridId() const { return m_gridId; }
    void setGridId(int gridId) { m_gridId = gridId; }

    // Cell helpers create the cell's item when it has none yet.
    void setCellText(int row, int column, const QString &text);
    QString cellText(int row, int column) const; // empty for a cell without an item
    void setCellImage(int row, int column, const QPixmap &pixmap); // shown at its own size
    void setCellImage(int row, int column, const QIcon &icon);     // shown at iconSize()
    void setCellBackground(int row, int column, const QColor &colour);
    QColor cellBackground(int row, int column) const; // invalid when none was set
    void setCellEditable(int row, int column, bool editable);

    // Height 0 hides the row (it stays in the table); any other height shows it at that height.
    void setRowHeightOrHide(int row, int height);

    // Texts of the fixed header row and, when given, of the fixed column. The table grows to
    // hold as many columns (rows) as there are texts.
    void setHeaderTexts(const QStringList &columnTexts, const QStringList &rowTexts = {});

    // Drop-down cells. An empty string is a valid choice (it stands for "none"). Choosing in
    // the combo box commits at once; the cell keeps the chosen text. An empty list turns the
    // drop-down off again.
    void setColumnChoices(int column, const QStringList &choices);
    void setCellChoices(int row, int column, const QStringList &choices);
    QStringList choicesAt(int row, int column) const; // empty: an ordinary text cell

    // Columns of paths and other left-to-right texts: shown and edited left to right inside
    // a right-to-left grid.
    void setColumnLeftToRight(int column, bool leftToRight = true);
    bool isColumnLeftToRight(int column) const { return m_leftToRightColumns.contains(column); }

    // Selection ranges, inclusive on both ends.
    void selectRange(int topRow, int leftColumn, int bottomRow, int rightColumn, bool select = true);
    QList<int> selectedRows() const; // ascending, each row once

Q_SIGNALS:
    // Right click (or the menu key) on the grid; globalPos is where the menu should open.
    void contextMenuRequested(int gridId, QPoint globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTableWidgetItem *ensureItem(int row, int column);

    int m_gridId = 0;
    QHash<int, QStringList> m_columnChoices;
    QSet<int> m_leftToRightColumns;
};
