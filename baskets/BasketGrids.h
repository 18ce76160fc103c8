#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>

#include "BasketFileStamp.h"
#include "BasketMenuChoice.h"
#include "BasketReader.h"
#include "BasketTexts.h"

class BasketPager;
class CGridCtrl;
class QImage;
class QWidget;

// The basket window's two grids (91: pictures, 920: texts): their columns and rows of records.
//
// Rows are made of index records, and the records are read back from them for the commands.
// Column 1 of each row keeps its record (position, path, refusal, the name as written) and,
// in the image grid, the version of the file that the row's thumbnail belongs to; column 3 of
// the image grid marks a file that is archived already with the cards that hold it. Which row
// shows a position is the pager's answer, checked against the row's own record.
class BasketGrids final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketGrids)

public:
    static constexpr int ImageGridId = 91;
    static constexpr int TextGridId = 920;
    static constexpr int ImageRowHeight = 147;
    static constexpr int TextRowHeight = 110;
    // Data roles of column 1 of both grids.
    static constexpr int PositionRole = Qt::UserRole + 1; // qsizetype as qlonglong
    static constexpr int PathRole = Qt::UserRole + 2;     // empty for a refused record
    static constexpr int RefusalRole = Qt::UserRole + 3;
    static constexpr int FileNameRole = Qt::UserRole + 4; // the record's name as written
    static constexpr int StampRole = Qt::UserRole + 5;    // image rows: the version shown

    enum ImageColumn { ThumbnailColumn = 0, SequenceColumn = 1, AnnotationColumn = 2, ArchivedColumn = 3 };
    enum TextColumn { TextNameColumn = 1, TextContentsColumn = 3 };

    // The grids are made as children of window, whose palette colours the texts; pager says
    // which row shows which record position.
    BasketGrids(const BasketPager &pager, QWidget *window);

    CGridCtrl *imageGrid() const { return m_imageGrid; }
    CGridCtrl *textGrid() const { return m_textGrid; }

    // Image grid: a row with the empty frame (refused records: with the reason) until its
    // thumbnail is shown.
    void addImageRow(int row, const BasketEntry &entry);
    void removeImageRowsFromBottom(qsizetype count);
    void setRowStamp(int row, const BasketFileStamp &stamp);
    BasketFileStamp rowStamp(int row) const;
    // The versions of the files that the image rows are for.
    QSet<BasketFileStamp> shownStamps() const;
    void showThumbnail(int row, const QImage &thumbnail, const QString &annotation);
    // Column 3: the cards that hold the row's file already ("البطاقة 12"), or nothing.
    void showArchived(int row, const QString &cards);
    QString archivedText(int row) const;
    // The paths of the image rows that are not refused, top row first.
    QStringList imagePaths() const;

    // Text grid: a row without its text (refused records: with the reason), then its text.
    void addTextRow(int row, const BasketEntry &entry);
    void showText(int row, const BasketTexts::Shown &shown);

    // The row of the grid that shows position, or -1.
    int rowOf(const CGridCtrl *grid, qsizetype position) const;
    BasketEntry entryAt(const CGridCtrl *grid, int row) const;
    // The selected rows, in row order.
    QList<BasketEntry> selectedEntries(const CGridCtrl *grid) const;
    // The rows chosen now: the selected ones and the focused one.
    BasketChoice choiceNow(const CGridCtrl *grid) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpImageGrid();
    void setUpTextGrid();
    void fitTextColumns();
    int keyColumn(const CGridCtrl *grid) const;

    const BasketPager &m_pager;
    QWidget *m_window;
    CGridCtrl *m_imageGrid = nullptr;
    CGridCtrl *m_textGrid = nullptr;
    QPixmap m_emptyFrame;
};
