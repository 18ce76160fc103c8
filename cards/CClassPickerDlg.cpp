/*
 * Lists the classifications in a grid window and reports the chosen one by signal, knowing nothing
 * of the card itself. refresh() is the one place that fills the grid: it reads the store, puts the
 * user's own classes ahead and gives every row its full height. applyFilter() then works on the
 * loaded rows without reading the store again. A double-click and the button both end in
 * pickRow(), which turns a row number into the code and name that classPicked carries.
 */
#include "CClassPickerDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"

namespace {

enum Column { CodeColumn = 0, KeyColumn = 1, NameColumn = 2 };

// Rows are 20 pixels high, or as high as the font needs.
constexpr int ShownRowHeight = 20;

} // namespace

CClassPickerDlg::CClassPickerDlg(const QString &dataDir, const LoginUser &currentUser, QWidget *parent)
    : QDialog(parent)
    , m_dataDir(dataDir)
    , m_user(currentUser)
{
    setObjectName(QStringLiteral("dialog177"));
    setWindowTitle(QStringLiteral("التصنيفات"));
    setModal(false);

    m_grid = new CGridCtrl(GridId, QStringLiteral("التصنيفات"), this);
    m_grid->setObjectName(QStringLiteral("grid1193"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnCount(3);
    m_grid->setHeaderTexts({QString(), QStringLiteral("الرقم"), QStringLiteral("التصنيف")});
    m_grid->setColumnHidden(KeyColumn, true);
    m_grid->verticalHeader()->hide(); // the code column is the grid's fixed column
    // Must be set before refresh() runs at the end of the constructor, since each row gets this
    // height there. A header minimum of 24 wins over 20; a minimum of 18 leaves 20.
    m_rowHeight = qMax(ShownRowHeight, m_grid->verticalHeader()->minimumSectionSize());
    m_grid->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const int charWidth = fontMetrics().averageCharWidth();
    m_grid->setColumnWidth(CodeColumn, qMax(35, charWidth * 6));
    m_grid->setColumnWidth(NameColumn, 135);
    m_grid->setMinimumSize(qMax(200, charWidth * 30), 170);
    m_grid->setToolTip(QStringLiteral("تصنيفاتك ملونة وفي أول القائمة. انقر نقرا مزدوجا على تصنيف، "
                                      "أو حدده واضغط «إضافة إلى البطاقة»، لإضافته إلى البطاقة"));
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CClassPickerDlg::pickRow);

    const QString pickText = QStringLiteral("إضافة إلى البطاقة");
    m_pickButton = new QPushButton(pickText, this);
    m_pickButton->setObjectName(QStringLiteral("pickButton"));
    m_pickButton->setAccessibleName(pickText);
    m_pickButton->setToolTip(QStringLiteral("يضيف التصنيف المحدد إلى البطاقة (أو انقر عليه نقرا مزدوجا)"));
    // A push button in a dialog is auto-default unless told otherwise, and Enter would then press
    // it instead of filtering.
    m_pickButton->setAutoDefault(false);
    connect(m_pickButton, &QPushButton::clicked, this, [this] { pickRow(m_grid->currentRow()); });

    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("edit1000"));
    auto *filterLabel = new QLabel(QStringLiteral("تصفية"), this);
    filterLabel->setBuddy(m_filterEdit);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterEdit, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid, 1);
    layout->addLayout(filterRow);
    layout->addWidget(m_pickButton);

    refresh(); // a failure is reported when the picker is first asked for
}

QString CClassPickerDlg::refresh()
{
    QString error;
    const QList<ClassRow> rows = ClassificationStore(m_dataDir).loadAll(&error);
    // Old rows go first, so a repeated refresh does not pile up duplicates and a failed load
    // leaves no class of an earlier load standing.
    m_grid->setRowCount(0);
    // The user's own classes come first: they are the ones a card can be filed under.
    QList<ClassRow> ordered;
    // Two passes with opposite tests keep record order within each group and take each record
    // once: with records A, B, C, D and a user holding B and D, the grid reads B, D, A, C.
    for (const ClassRow &row : rows) {
        if (ClassMarks::contains(m_user.classList, row.code))
            ordered.append(row);
    }
    for (const ClassRow &row : rows) {
        if (!ClassMarks::contains(m_user.classList, row.code))
            ordered.append(row);
    }
    for (const ClassRow &row : std::as_const(ordered)) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        m_grid->setCellText(r, CodeColumn, row.code);
        m_grid->setCellText(r, KeyColumn, QString::number(row.sn));
        m_grid->setCellText(r, NameColumn, row.name);
        if (ClassMarks::contains(m_user.classList, row.code))
            m_grid->setCellBackground(r, NameColumn, ClassMarks::MarkColour);
        m_grid->setRowHeight(r, m_rowHeight);
    }
    return error;
}

void CClassPickerDlg::pickRow(int row)
{
    // The button passes currentRow(), which is -1 when no cell is current and may also be a row
    // the filter has since removed from sight. Such a row must not be reported; testing the hidden
    // flag and the height covers either way of hiding it.
    if (row < 0 || row >= m_grid->rowCount() || m_grid->isRowHidden(row) || m_grid->rowHeight(row) == 0)
        return;
    emit classPicked(m_grid->cellText(row, CodeColumn), m_grid->cellText(row, NameColumn));
}

void CClassPickerDlg::refreshAndShow()
{
    const QString error = refresh();
    show();
    raise();
    activateWindow();
    // Comes last because the message box is modal and would otherwise hold up showing the window.
    if (!error.isEmpty())
        showMessage(error);
}

void CClassPickerDlg::applyFilter()
{
    const QString filter = m_filterEdit->text();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        // Undoes the previous filter before the row is tested: when the text goes from "ab" to
        // "a", rows hidden by the first text can come back.
        m_grid->setRowHeightOrHide(row, m_rowHeight);
        if (ClassificationStore::isFilteredOut(m_grid->cellText(row, NameColumn), filter))
            m_grid->setRowHeightOrHide(row, 0);
    }
}

void CClassPickerDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter filters wherever the focus is; the dialog has no button it could press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning here keeps the key from QDialog, whose own handling of Enter looks for a
        // default button to press.
        applyFilter();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape hides (reject)
}

void CClassPickerDlg::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
