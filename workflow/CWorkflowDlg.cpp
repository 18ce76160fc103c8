/*
 * Runs the job register's window: a table over the rows of a JobRegister, with buttons above and
 * search criteria below. The register decides what is allowed and does the storing; the dialog
 * brackets changes of the row set with the model's begin and end calls, then shows the result and
 * updates the buttons. Opening reads one page, and the grid's first paint schedules readRest for
 * the others. Adding and printing call readRest themselves first, because they need the complete
 * list. The model reads m_register directly, so grid and model must be gone before it is.
 */
#include "CWorkflowDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "CJobUnitsDlg.h"
#include "DateField.h"
#include "JobColumns.h"
#include "JobGridPrinter.h"
#include "JobTableModel.h"
#include "PrintTarget.h"

namespace {

// Used for the grid's rows and handed to the printer as well, so a change affects both.
constexpr int RowHeight = 40;
// Also the width of a column whose entry in JobColumns has a negative one.
constexpr int DefaultColumnWidth = 100;

// Drop-down cells: while the cell is edited, a combo box over its list; choosing commits at once.
class ChoiceDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell without choices gets the standard editor. The other overrides tell the two cases
    // apart by casting the editor to QComboBox, so a new kind of editor needs its own branch in
    // each of them.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList choices = index.data(JobTableModel::ChoicesRole).toStringList();
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->addItems(choices);
        combo->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        auto *self = const_cast<ChoiceDelegate *>(this);
        // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
        // editor in setEditorData commits nothing. The cast above is needed because this method is
        // const and the signal is not.
        connect(combo, &QComboBox::activated, self, [self, combo] { Q_EMIT self->commitData(combo); });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            int at = combo->findText(text);
            // A stored text missing from the choices is added to this combo box only, so opening
            // the cell does not alter it. With the choices A and B and the stored text C, C is
            // appended and selected at index 2.
            if (at < 0) {
                combo->addItem(text);
                at = combo->count() - 1;
            }
            combo->setCurrentIndex(at);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // A combo box wider than its cell grows over the next cells, keeping the cell's leading
    // edge, so that its text is read whole in a narrow column.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo) {
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
            return;
        }
        QRect rect = option.rect;
        const int width = qMax(rect.width(), combo->sizeHint().width());
        // The leading edge is the right one here. QRect::right() is left + width - 1, so with
        // right 199 and width 150 the left edge becomes 50 and the right one stays at 199.
        if (option.direction == Qt::RightToLeft)
            rect.setLeft(rect.right() + 1 - width);
        else
            rect.setWidth(width);
        combo->setGeometry(rect);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

QToolButton *button(QWidget *parent, int id, const QString &caption, const QString &description,
                    const QString &themeIcon, QStyle::StandardPixmap fallback)
{
    auto *result = new QToolButton(parent);
    // The id serves only to form the object name, such as "button1055".
    result->setObjectName(QStringLiteral("button%1").arg(id));
    result->setText(caption);
    // The style's standard picture is used when the icon theme lacks the named one.
    result->setIcon(QIcon::fromTheme(themeIcon, parent->style()->standardIcon(fallback)));
    result->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    result->setAutoRaise(true); // flat, highlighted while the mouse is over it
    // Taking the focus on a click ends the cell being edited, so its text is in the row.
    result->setFocusPolicy(Qt::StrongFocus);
    result->setAccessibleName(caption);
    result->setToolTip(description);
    return result;
}

QLabel *label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setBuddy(buddy);
    return result;
}

} // namespace

CWorkflowDlg::CWorkflowDlg(const QString &dataDir, const QString &userName, QWidget *parent)
    : QDialog(parent)
    , m_register(dataDir, userName)
{
    setObjectName(QStringLiteral("dialog202"));
    setWindowTitle(userName);
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);

    m_new = button(this, 1055, QStringLiteral("جديد"), QStringLiteral("عمل جديد في آخر الجدول"),
                   QStringLiteral("document-new"), QStyle::SP_FileIcon);
    m_save = button(this, 1057, QStringLiteral("حفظ"), QStringLiteral("حفظ العمل الجديد"),
                    QStringLiteral("document-save"), QStyle::SP_DialogSaveButton);
    m_modify = button(this, 1060, QStringLiteral("تعديل"), QStringLiteral("حفظ تعديلات العمل المحدد"),
                      QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView);
    m_delete = button(this, 1064, QStringLiteral("حذف"), QStringLiteral("حذف العمل المحدد"),
                      QStringLiteral("edit-delete"), QStyle::SP_TrashIcon);
    m_print = button(this, 1030, QStringLiteral("طباعة"), QStringLiteral("طباعة الجدول"),
                     QStringLiteral("document-print"), QStyle::SP_FileDialogContentsView);
    m_search = button(this, 1065, QStringLiteral("بحث"), QStringLiteral("عرض الأعمال المطابقة لشروط البحث"),
                      QStringLiteral("edit-find"), QStyle::SP_FileDialogStart);
    connect(m_new, &QToolButton::clicked, this, &CWorkflowDlg::addNew);
    connect(m_save, &QToolButton::clicked, this, &CWorkflowDlg::save);
    connect(m_modify, &QToolButton::clicked, this, &CWorkflowDlg::modify);
    connect(m_delete, &QToolButton::clicked, this, &CWorkflowDlg::remove);
    connect(m_print, &QToolButton::clicked, this, &CWorkflowDlg::print);
    connect(m_search, &QToolButton::clicked, this, &CWorkflowDlg::search);
    m_units = button(this, 0, QStringLiteral("الوحدات"), QStringLiteral("وحدات الأعمال الجديدة (للمسؤول)"),
                     QStringLiteral("configure"), QStyle::SP_FileDialogListView);
    // Replaces the name that the id 0 produced.
    m_units->setObjectName(QStringLiteral("buttonUnits"));
    connect(m_units, &QToolButton::clicked, this, &CWorkflowDlg::editUnits);

    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {m_new, m_save, m_modify, m_delete, m_print, m_search})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_units);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("statusLine"));
    m_note->setAccessibleName(QStringLiteral("نتيجة الحفظ"));
    buttons->addWidget(m_note);

    // The first page only: the rest is read once the window has shown it.
    const JobRegister::Result opened = m_register.open(JobRegister::Reading::FirstPage);
    // A failed opening does not stop the construction; its message is kept for showEvent, when
    // there is a window to show it over.
    if (!opened.ok)
        m_openMessage = opened.message;
    buildGrid();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildCriteria());

    updateButtons();
    // Most of an office screen (1280 x 900), so that many rows and columns are in view.
    const QRect screen = this->screen()->availableGeometry();
    // On a 1280 x 900 area this gives 1240 x 780; on 1024 x 768 the screen is the limit and it
    // gives 984 x 688.
    resize(qMin(1240, screen.width() - 40), qMin(780, screen.height() - 80));
}

CWorkflowDlg::~CWorkflowDlg()
{
    // The grid and its model read the register, a member that is gone before the children
    // are destroyed; a cell editor closed on the way still hands its text to a live register.
    delete m_grid;
    // The model goes after the grid, because closing an editor still writes through the model.
    delete m_model;
}

void CWorkflowDlg::buildGrid()
{
    m_model = new JobTableModel(m_register, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid202"));
    m_grid->setAccessibleName(QStringLiteral("جدول الأعمال"));
    m_grid->setModel(m_model);
    // A view does not take ownership of its delegate, so the grid is made its parent.
    m_grid->setItemDelegate(new ChoiceDelegate(m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setWordWrap(false);
    // Lets eventFilter see the viewport's paint events, which start the reading of the remaining
    // rows.
    m_grid->viewport()->installEventFilter(this);

    QHeaderView *rows = m_grid->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(RowHeight);
    // The row header takes the place of column 0 and so gets that column's width as its minimum.
    rows->setMinimumWidth(JobColumns::info(JobColumns::Mark).width);
    rows->setDefaultAlignment(Qt::AlignCenter);

    QHeaderView *columns = m_grid->horizontalHeader();
    columns->setDefaultSectionSize(DefaultColumnWidth);
    columns->setHighlightSections(false);
    // Right to left: the number (33) first at the right, down to 15, then the columns with no
    // place on screen.
    QList<int> order;
    // The two loops together list each column from 0 to Count - 1 once: from Number down to 0,
    // then those after Number.
    for (int c = JobColumns::Number; c >= 0; --c)
        order.append(c);
    for (int c = JobColumns::Number + 1; c < JobColumns::Count; ++c)
        order.append(c);
    // moveSection works on visual positions, so each column's present place is looked up afresh.
    // Places before visual are final, and later moves happen to their right. With four columns and
    // Number 2 the order becomes 2, 1, 0, 3.
    for (int visual = 0; visual < order.size(); ++visual)
        columns->moveSection(columns->visualIndex(order.at(visual)), visual);

    // A column is never narrower than its header text, whatever the font: "رقم التحويل" does
    // not fit 60 pixels in every font the office may have.
    const int margin = 2 * columns->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns) + 6;
    for (const JobColumns::ColumnInfo &info : JobColumns::all()) {
        // Column 0 is drawn by the vertical header, the fixed column.
        int width = info.column == JobColumns::Mark ? 0 : info.width < 0 ? DefaultColumnWidth : info.width;
        // The test keeps a width of 0 as it is, so the minimum for the header text does not bring
        // a hidden column back. A column of 60 whose header measures 70 with a margin of 14
        // becomes 84 wide.
        if (width > 0)
            width = qMax(width, columns->fontMetrics().horizontalAdvance(info.header) + margin);
        // Nor is a date column narrower than its widest date.
        if (width > 0 && (info.kind == JobColumns::Kind::Delivery || info.kind == JobColumns::Kind::Stage))
            width = qMax(width, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("28/12/2026")) + margin);
        setColumnWidth(info.column, width);
    }
    // This comes last, so that the user's rights override every width set above.
    for (const int column : m_register.access().hiddenColumns())
        setColumnWidth(column, 0);
}

QWidget *CWorkflowDlg::buildCriteria()
{
    auto *box = new QGroupBox(QStringLiteral("شروط البحث"), this);
    // chars sets only a minimum width, estimated from the average character; it does not limit
    // what can be typed.
    const auto edit = [box](int id, int chars) {
        auto *result = new QLineEdit(box);
        result->setObjectName(QStringLiteral("edit%1").arg(id));
        result->setMinimumWidth(result->fontMetrics().averageCharWidth() * chars);
        return result;
    };
    m_fromNumber = edit(1000, 8);
    m_toNumber = edit(1001, 8);
    m_title = edit(1002, 20);
    m_owner = edit(1003, 20);

    m_useDates = new QCheckBox(QStringLiteral("تاريخ"), box);
    m_useDates->setObjectName(QStringLiteral("check1008"));
    // The range starts one month back and ends today. addMonths stays within the shorter month:
    // from 31 March it goes to the last day of February.
    m_fromDate = new DateField(QDate::currentDate().addMonths(-1), box);
    m_fromDate->setObjectName(QStringLiteral("date1058"));
    m_toDate = new DateField(QDate::currentDate(), box);
    m_toDate->setObjectName(QStringLiteral("date1059"));

    m_completion = new QComboBox(box);
    m_completion->setObjectName(QStringLiteral("combo1010"));
    // search passes the chosen entry's whole text to JobSearch::choiceValue, so changed wording
    // must still be understood there.
    m_completion->addItems({QStringLiteral("1-الكل"), QStringLiteral("2-المنجزة"), QStringLiteral("3-غير المنجزة")});
    m_stage = new QComboBox(box);
    m_stage->setObjectName(QStringLiteral("combo1011"));
    m_stage->addItems({QStringLiteral("1-الكل"), QStringLiteral("2-الجهة"), QStringLiteral("3-الطبع"),
                       QStringLiteral("4-التجليد-المستودع")});

    auto *grid = new QGridLayout(box);
    QLabel *from = label(QStringLiteral("من"), m_fromNumber, box);
    from->setObjectName(QStringLiteral("label1038"));
    QLabel *to = label(QStringLiteral("الى"), m_toNumber, box);
    to->setObjectName(QStringLiteral("label1061"));
    QLabel *name = label(QStringLiteral("الاسم"), m_title, box);
    name->setObjectName(QStringLiteral("label1062"));
    QLabel *reference = label(QStringLiteral("المرجع"), m_owner, box);
    reference->setObjectName(QStringLiteral("label1063"));
    grid->addWidget(label(QStringLiteral("الرقم:"), m_fromNumber, box), 0, 0);
    grid->addWidget(from, 0, 1);
    grid->addWidget(m_fromNumber, 0, 2);
    grid->addWidget(to, 0, 3);
    grid->addWidget(m_toNumber, 0, 4);
    grid->addWidget(name, 0, 5);
    grid->addWidget(m_title, 0, 6);
    grid->addWidget(reference, 0, 7);
    grid->addWidget(m_owner, 0, 8);

    grid->addWidget(m_useDates, 1, 0);
    grid->addWidget(label(QStringLiteral("من"), m_fromDate, box), 1, 1);
    grid->addWidget(m_fromDate, 1, 2);
    grid->addWidget(label(QStringLiteral("الى"), m_toDate, box), 1, 3);
    grid->addWidget(m_toDate, 1, 4);
    grid->addWidget(label(QStringLiteral("الانجاز"), m_completion, box), 1, 5);
    grid->addWidget(m_completion, 1, 6);
    grid->addWidget(label(QStringLiteral("المرحلة"), m_stage, box), 1, 7);
    grid->addWidget(m_stage, 1, 8);
    // Columns 6 and 8 hold the two long text fields of the first row, so they share the spare
    // width.
    grid->setColumnStretch(6, 1);
    grid->setColumnStretch(8, 1);
    return box;
}

// Counterpart of setColumnWidth: a hidden column reads as 0, so a width read here can be set again
// later and hides the column once more.
int CWorkflowDlg::columnWidth(int column) const
{
    const QHeaderView *header = m_grid->horizontalHeader();
    return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

void CWorkflowDlg::setColumnWidth(int column, int width)
{
    QHeaderView *header = m_grid->horizontalHeader();
    // A width of 0 means hidden throughout this class, so callers need no separate call for
    // hiding.
    if (width <= 0) {
        header->hideSection(column);
        return;
    }
    header->showSection(column);
    header->resizeSection(column, width);
}

void CWorkflowDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_register.sheet().rowCount() > 0)
        focusCell(0, JobColumns::Number);
    if (!m_openMessage.isEmpty()) {
        // The exchange empties the stored text, so a later show event does not repeat it. The zero
        // timer lets this event finish before the message box starts an event loop of its own.
        const QString message = std::exchange(m_openMessage, QString());
        QTimer::singleShot(0, this, [this, message] { showMessage(message); });
    }
}

bool CWorkflowDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Once the first page is painted, the rest of the rows is read, after the paint.
    if (watched == m_grid->viewport() && event->type() == QEvent::Paint && !m_restScheduled
        && m_register.hasRestToRead()) {
        // Paints that arrive before the timer fires would otherwise queue further reads; readRest
        // clears the flag again.
        m_restScheduled = true;
        QTimer::singleShot(0, this, &CWorkflowDlg::readRest);
    }
    return QDialog::eventFilter(watched, event);
}

void CWorkflowDlg::readRest()
{
    // This runs from the timer and also directly from addNew and print. A timer still pending
    // after such a call returns at the next test if nothing is left to read.
    m_restScheduled = false;
    if (!m_register.hasRestToRead())
        return;
    JobRegister::Rest rest = m_register.readRest();
    // Copied now, because rest is moved from before the message is shown.
    const QString problem = rest.result.message;
    if (rest.result.ok && rest.appends) {
        // The rows on show stay as they are, with the cell being edited and the selection.
        const int shown = m_register.sheet().rowCount() - (m_register.isAdding() ? 1 : 0);
        // A job being added is an extra row in the sheet and not one of the keys, so it was left
        // out of shown. With 51 rows including a new one, shown is 50, and 200 keys announce rows
        // 50 to 199.
        const int all = int(rest.keys.size());
        if (all > shown) {
            m_model->beginAppend(shown, all - 1);
            m_register.showRest(std::move(rest));
            m_model->endAppend();
        } else {
            // With no further rows the register still takes over the result, but the model is not
            // told of an empty range.
            m_register.showRest(std::move(rest));
        }
    } else {
        // Another workstation changed the first rows meanwhile: the grid is filled anew and
        // keeps the job it was on.
        const QModelIndex current = m_grid->currentIndex();
        // The key is read before the refill, since afterwards the same row may hold another job.
        const qint64 key = m_register.sheet().key(current.row());
        m_model->beginRefill();
        m_register.showRest(std::move(rest));
        m_model->endRefill();
        // Looks for the former job by its key. With key 0 the loop does not run, and if the job is
        // no longer listed no cell is focused.
        for (int row = 0; key && row < m_register.sheet().rowCount(); ++row) {
            if (m_register.sheet().key(row) == key) {
                focusCell(row, current.column());
                break;
            }
        }
    }
    if (!problem.isEmpty())
        showMessage(problem);
}

void CWorkflowDlg::commitEditor()
{
    // indexWidget also returns the editor open on the current cell. Emitting the delegate's
    // commitData makes the view write the editor's text into the model while the editor stays
    // open.
    if (QWidget *editor = m_grid->indexWidget(m_grid->currentIndex()))
        Q_EMIT m_grid->itemDelegate()->commitData(editor);
}

bool CWorkflowDlg::mayDropUnsaved()
{
    // Done first, so that text still being typed counts when the register judges whether anything
    // is unsaved. An empty question means there is nothing to lose.
    commitEditor();
    const QString question = m_register.unsavedQuestion();
    return question.isEmpty() || confirm(question, QStringLiteral("تأكيد"));
}

void CWorkflowDlg::reject()
{
    // QDialog sends both Escape and the window's close button through reject, so this test covers
    // them; a refusal leaves the window open.
    if (!mayDropUnsaved())
        return;
    QDialog::reject();
}

void CWorkflowDlg::focusCell(int row, int column)
{
    // Callers may pass a row without checking it: an empty table gives -1 in remove and row 0 in
    // search, and both end here.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, column);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    m_grid->setFocus();
    // The rows in view are read now; a register that cannot be read is said so.
    if (const QString error = m_register.sheet().takeReadError(); !error.isEmpty())
        QTimer::singleShot(0, this, [this, error] { showMessage(error); });
}

void CWorkflowDlg::updateButtons()
{
    // The register's answers change with its state, so the commands that alter it call this at
    // their end.
    m_new->setEnabled(m_register.canAdd());
    m_save->setEnabled(m_register.canSave());
    m_modify->setEnabled(m_register.canModify());
    m_delete->setEnabled(m_register.canDelete());
    m_units->setEnabled(m_register.canSetUnits());
}

void CWorkflowDlg::report(const JobRegister::Result &result)
{
    // The message alone decides, not ok, so a successful result can carry a notice too.
    if (!result.message.isEmpty())
        showMessage(result.message);
}

void CWorkflowDlg::addNew()
{
    readRest(); // the new row goes after the last job
    // The register's row set may change only between beginRefill and endRefill, so that the grid
    // drops what it knew of the old rows.
    m_model->beginRefill();
    const JobRegister::Result result = m_register.addNew();
    m_model->endRefill();
    report(result);
    if (result.ok) {
        // The new job is the last row, and typing starts at its title.
        focusCell(m_model->rowCount() - 1, JobColumns::Title);
    }
    updateButtons();
}

void CWorkflowDlg::save()
{
    if (!m_register.isAdding())
        return;
    // The job being added is always the last row, as addNew relies on too.
    const int row = m_model->rowCount() - 1;
    const JobRegister::Result result = m_register.save();
    if (result.ok)
        m_model->rowChanged(row);
    // A job can be missing even after a successful save, so the note is set only when the row
    // yields one.
    if (const FlowJob *job = result.ok ? m_register.sheet().job(row) : nullptr)
        m_note->setText(QStringLiteral("حُفظ العمل رقم %1").arg(job->n2));
    report(result);
    updateButtons();
}

void CWorkflowDlg::modify()
{
    // Without a current cell the row is -1, and it is left to the register to answer that.
    const int row = m_grid->currentIndex().row();
    const JobRegister::Result result = m_register.modify(row);
    if (result.ok)
        m_model->rowChanged(row);
    if (const FlowJob *job = result.ok ? m_register.sheet().job(row) : nullptr)
        m_note->setText(QStringLiteral("حُفظت تعديلات العمل رقم %1").arg(job->n2));
    report(result);
    updateButtons();
}

void CWorkflowDlg::remove()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || !m_register.canDelete())
        return;
    // Nothing has been changed up to here, so a refusal simply returns.
    if (!confirm(JobRegister::deleteQuestion(), JobRegister::deleteCaption()))
        return;
    const int row = current.row();
    m_model->beginRefill();
    const JobRegister::Result result = m_register.remove(row);
    m_model->endRefill();
    // The next job moves up into the deleted row, so the row number stays. After deleting index 4
    // of five rows the focus goes to 3, the new last row; when none is left the result is -1,
    // which focusCell ignores.
    focusCell(qMin(row, m_model->rowCount() - 1), current.column());
    report(result);
    updateButtons();
}

void CWorkflowDlg::print()
{
    readRest(); // every row is printed
    // The columns that are not printed get width 0 for the print and afterwards the width each
    // had just before, so a column the user's rights hide stays hidden.
    const QList<int> notPrinted = JobColumns::hiddenWhilePrinting();
    QList<int> before;
    // All widths are noted before the first one is changed, at the same positions as in
    // notPrinted.
    for (const int column : notPrinted)
        before.append(columnWidth(column));
    const bool rowNumbersShown = !m_grid->verticalHeader()->isHidden();
    for (const int column : notPrinted)
        setColumnWidth(column, 0);
    m_grid->verticalHeader()->hide();

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setPageOrientation(QPageLayout::Landscape);
    // Cancelling skips only the printing; the restoring below runs either way.
    if (choosePrinter(&printer)) {
        QList<JobGridPrinter::Column> columns;
        const QHeaderView *header = m_grid->horizontalHeader();
        // Walks the columns in visual order, so the paper shows them as the screen does; those of
        // width 0 are left out.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (columnWidth(column) > 0)
                columns.append({column, columnWidth(column)});
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        JobGridPrinter::print(printer, *m_model, columns, RowHeight,
                              m_grid->verticalHeader()->isHidden() ? 0 : m_grid->verticalHeader()->width());
        QApplication::restoreOverrideCursor();
    }

    // Entry i of before belongs to entry i of notPrinted. A column that was hidden has 0 there and
    // is hidden again.
    for (qsizetype i = 0; i < notPrinted.size(); ++i)
        setColumnWidth(notPrinted.at(i), before.at(i));
    // Column 0 stays a zero-width model column; the vertical header is the fixed column.
    setColumnWidth(JobColumns::Mark, 0);
    m_grid->verticalHeader()->setVisible(rowNumbersShown);
}

void CWorkflowDlg::search()
{
    JobCriteria criteria;
    criteria.fromNumber = m_fromNumber->text();
    criteria.toNumber = m_toNumber->text();
    criteria.title = m_title->text();
    criteria.owner = m_owner->text();
    criteria.useDates = m_useDates->isChecked();
    criteria.fromDate = m_fromDate->date();
    criteria.toDate = m_toDate->date();
    criteria.completion = JobSearch::choiceValue(m_completion->currentText());
    criteria.stage = JobSearch::choiceValue(m_stage->currentText());
    // Criteria that cannot be read leave the grid as it is.
    if (const JobQuery query = JobSearch::compose(criteria); !query.error.isEmpty()) {
        // The query composed here serves only to find errors; the register receives the criteria
        // themselves.
        showMessage(query.error);
        return;
    }
    // Asked only once the criteria are known to be readable, so a mistyped field does not raise
    // the question about unsaved work.
    if (!mayDropUnsaved())
        return;

    m_model->beginRefill();
    // Whole: a search's first page would cost its query a second time for the rest, more
    // than the keys of a result ever cost.
    const JobRegister::Result result = m_register.search(criteria);
    m_model->endRefill();
    report(result);
    focusCell(0, JobColumns::Number);
    updateButtons();
}

void CWorkflowDlg::editUnits()
{
    if (!m_register.canSetUnits())
        return;
    QStringList shown;
    QString error;
    if (!m_register.unitSlots(&shown, &error)) {
        showMessage(error);
        return;
    }
    // shown stays as it was read while typed is edited, because storeUnits takes both.
    QStringList typed = shown;
    if (askUnits(&typed))
        report(m_register.storeUnits(shown, typed));
}

bool CWorkflowDlg::askUnits(QStringList *units)
{
    CJobUnitsDlg dialog(*units, this);
    // On cancel the caller's list is left untouched; only acceptance overwrites it.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *units = dialog.units();
    return true;
}

void CWorkflowDlg::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

bool CWorkflowDlg::confirm(const QString &question, const QString &caption)
{
    // No is the default button, and any answer other than Yes counts as a refusal.
    return QMessageBox::question(this, caption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool CWorkflowDlg::choosePrinter(QPrinter *printer)
{
    return PrintTarget::choose(printer, this) != PrintTarget::Choice::Cancelled;
}
