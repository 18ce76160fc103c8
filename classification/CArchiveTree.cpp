/*
 * Shows one level of the archive tree in a grid and turns double-clicks and the context menu into
 * moves of m_tree. Before a move, the tree is given the user's present class list; the
 * ArchiveTreeMove it returns then goes to apply(), which repaints the grid, shows an error or
 * emits reportRequested(). The grid is also the source of the clicked row: code, parent code and
 * name are read back from its cells, so all three columns must be filled.
 */
#include "CArchiveTree.h"

#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "ClassMarks.h"

const QString CArchiveTree::ClimbText = QStringLiteral("المستوى الأعلى");

namespace {

const QString ClimbHint = QStringLiteral("انقر هنا نقرًا مزدوجًا للصعود إلى المستوى الأعلى");

} // namespace

CArchiveTree::CArchiveTree(const QString &dataDir, const LoginUser &currentUser, QWidget *parent)
    : QWidget(parent)
    , m_user(currentUser)
    , m_tree(dataDir, currentUser.classList)
{
    m_grid = new CGridCtrl(GridId, ArchiveTree::RootPath, this);
    m_grid->setObjectName(QStringLiteral("grid376"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnCount(3);
    // The fixed column is the code column; the fixed row is the horizontal header.
    m_grid->verticalHeader()->hide();
    // The font can only raise the height: a font 14 pixels high keeps 20, one of 22 gives 26.
    const int rowHeight = qMax(RowHeight, fontMetrics().height() + 4);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setFixedHeight(rowHeight);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_grid->setColumnWidth(CodeColumn, 55);
    // A hidden column keeps its texts, so a double-click can still read the parent code from it.
    m_grid->setColumnHidden(ParentColumn, true);
    m_grid->setColumnWidth(NameColumn, 175);
    header->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CArchiveTree::onCellDoubleClicked);
    connect(header, &QHeaderView::sectionDoubleClicked, this, [this] { move(&ArchiveTree::climb); });
    // The way up is also in the context menu, where it can be found without knowing the
    // header double-click; the menu opens over the header too.
    m_grid->setToolTip(QStringLiteral("انقر نقرًا مزدوجًا على تصنيف لعرض فروعه ووثائقه"));
    connect(m_grid, &CGridCtrl::contextMenuRequested, this,
            [this](int, const QPoint &globalPos) { showContextMenu(globalPos); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &pos) { showContextMenu(header->mapToGlobal(pos)); });

    move(&ArchiveTree::build);
    showLevel(); // the header even when the table could not be read
}

void CArchiveTree::refresh()
{
    move(&ArchiveTree::refresh);
}

void CArchiveTree::onCellDoubleClicked(int row, int column)
{
    const ArchiveTreeRow clicked{m_grid->cellText(row, CodeColumn), m_grid->cellText(row, ParentColumn),
                                 m_grid->cellText(row, NameColumn), false};
    // This must come before the move, which decides by this list whether the class's cards are
    // opened.
    m_tree.setClassList(m_user.classList);
    apply(column == CodeColumn ? m_tree.descend(clicked) : m_tree.descendAndOpen(clicked));
}

void CArchiveTree::showContextMenu(const QPoint &globalPos)
{
    // exec() returns only when the menu has closed, so a menu on the stack outlives the triggered
    // signal of its action.
    QMenu menu(this);
    QAction *climb = menu.addAction(ClimbText);
    climb->setObjectName(QStringLiteral("climbAction"));
    climb->setToolTip(ClimbHint);
    connect(climb, &QAction::triggered, this, [this] { move(&ArchiveTree::climb); });
    menu.exec(globalPos);
}

void CArchiveTree::move(ArchiveTreeMove (ArchiveTree::*step)())
{
    // Only steps without an argument fit this signature; onCellDoubleClicked() passes a row, so it
    // repeats the same two calls itself.
    m_tree.setClassList(m_user.classList);
    apply((m_tree.*step)());
}

void CArchiveTree::apply(const ArchiveTreeMove &move)
{
    // The three parts are independent: one move may change the level and ask for a report as well.
    if (move.levelChanged)
        showLevel();
    if (!move.error.isEmpty())
        showError(move.error);
    // Emitted last, so the grid already shows the new level when the receiver runs.
    if (move.report)
        emit reportRequested(*move.report);
}

void CArchiveTree::showLevel()
{
    const ArchiveTreeRow header = m_tree.header();
    m_grid->setHeaderTexts({header.code, header.parentCode, header.name});
    m_grid->horizontalHeader()->setToolTip(header.name + QLatin1Char('\n') + ClimbHint);
    const QList<ArchiveTreeRow> &rows = m_tree.rows();
    // Removes the old items with their backgrounds. Changing the row count alone keeps the items
    // of the remaining rows, and since only marked rows are painted below, an old mark colour
    // could stay on an unmarked class.
    m_grid->clearContents();
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ArchiveTreeRow &row = rows.at(i);
        m_grid->setCellText(i, CodeColumn, row.code);
        m_grid->setCellText(i, ParentColumn, row.parentCode);
        m_grid->setCellText(i, NameColumn, row.name);
        if (row.marked)
            m_grid->setCellBackground(i, NameColumn, ClassMarks::MarkColour);
    }
}

void CArchiveTree::showError(const QString &text)
{
    // Not modal: the tree is part of the main window and must not hold up the timers or
    // other windows; a second failure replaces the text of the box already open.
    if (!m_errorBox) {
        // The box deletes itself on closing, which sets the QPointer to null, so the next failure
        // builds a new one.
        m_errorBox = new QMessageBox(QMessageBox::Warning, ArchiveTree::RootPath, QString(),
                                     QMessageBox::Ok, this);
        m_errorBox->setAttribute(Qt::WA_DeleteOnClose);
        m_errorBox->setWindowModality(Qt::NonModal);
    }
    m_errorBox->setText(text);
    m_errorBox->show();
}
