/*
 * Lets the user browse and edit classes through one set of fields beside a grid drawn as a tree.
 * Clicks and typed values go to m_store, and the ClassResult that comes back either fills the
 * fields through showRow or is reported as a message. m_rows is the grid's model: Add, Modify and
 * Delete change it first and then call fillGrid, which rebuilds the grid from it. m_shown follows
 * the fields and gives Modify the class as it was read, until newEntry empties it. Grid rows are
 * matched to classes by sn, because their positions move when the tree is filled again.
 */
#include "CClassDlg.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "CGridCtrl.h"
#include "CParentPickerDlg.h"
#include "ClassMarks.h"
#include "ClassTree.h"
#include "UserAdmin.h"

namespace {

// SnColumn is hidden from the user but must stay filled: fillGrid and showFocusedRow read it to
// learn which class a row stands for.
enum Column { CodeColumn = 0, SnColumn = 1, NameColumn = 2 };

// The level of a class in the tree, held by its name cell.
constexpr int LevelRole = Qt::UserRole + 1;

// Draws a name cell set in by its class's level, from the right in a right-to-left grid, so
// that the grid reads as the tree it is. The cell's background (the mark colour) still fills
// the whole cell.
class LevelDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One and a half widths of "M" per level. The multiplication comes first so that the integer
    // division loses less: at level 1 with a width of 11 the result is 33 / 2 = 16, while 11 * (3
    // / 2) would give 11.
    static int indent(const QStyleOptionViewItem &option, int level)
    {
        return level * option.fontMetrics.horizontalAdvance(QLatin1Char('M')) * 3 / 2;
    }

    // Paints in two passes for a class below the top level: the panel over the whole cell, then
    // the content in a rectangle narrowed by the indent. Narrowing the rectangle for both would
    // leave the indent without the mark colour or the selection.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int level = index.data(LevelRole).toInt();
        if (level <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem full(option);
        // The option handed in carries the geometry and state but not the item's text or
        // background; they are read from the index here, before either pass draws.
        initStyleOption(&full, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (!style)
            return;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, widget);
        QStyleOptionViewItem text(full);
        const int by = indent(option, level);
        if (option.direction == Qt::RightToLeft)
            text.rect.setRight(text.rect.right() - by);
        else
            text.rect.setLeft(text.rect.left() + by);
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    }

    // Adds the same indent that paint takes away, so that a width computed from the hint still has
    // room for the whole name.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(option, index.data(LevelRole).toInt());
        return size;
    }
};

} // namespace

const QString CClassDlg::GrantFailedMessage =
    QStringLiteral("أضيف التصنيف، لكن تعذر إضافته إلى تصنيفات المستخدم");

// Builds the widgets, wires them and fills the grid last. A read that fails here is only kept in
// m_loadError, because the dialog is not on screen yet; showEvent reports it.
CClassDlg::CClassDlg(const QString &dataDir, LoginUser &currentUser, QWidget *parent)
    : QDialog(parent)
    , m_dataDir(dataDir)
    , m_store(dataDir)
    , m_user(currentUser)
{
    setObjectName(QStringLiteral("dialog171"));
    setWindowTitle(QStringLiteral("التصنيفات -الارشيف الجزئي"));
    setModal(false);

    m_grid = new CGridCtrl(GridId, QStringLiteral("التصنيفات"), this);
    m_grid->setObjectName(QStringLiteral("grid193"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnCount(3);
    m_grid->setHeaderTexts({QString(), QStringLiteral("الرقم"), QStringLiteral("التصنيف")});
    m_grid->setColumnHidden(SnColumn, true);
    m_grid->verticalHeader()->hide(); // the code column is the grid's fixed column
    QHeaderView *header = m_grid->horizontalHeader();
    header->setMinimumSectionSize(35);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    const int charWidth = fontMetrics().averageCharWidth();
    m_grid->setColumnWidth(CodeColumn, qMax(35, charWidth * 8));
    m_grid->setMinimumSize(qMax(210, charWidth * 34), 260);
    // For the key "0", which eventFilter must catch before the grid handles it as ordinary typing.
    m_grid->installEventFilter(this);
    // The view does not take ownership of a delegate, so the grid is made its parent and destroys
    // it.
    m_grid->setItemDelegateForColumn(NameColumn, new LevelDelegate(m_grid));
    // The signal's row and column are dropped: the slot works on the grid's current row, which
    // lets the context menu share it.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CClassDlg::showFocusedRow);
    connect(m_grid, &CGridCtrl::contextMenuRequested, this,
            [this](int, const QPoint &globalPos) { showGridMenu(globalPos); });
    m_grid->setToolTip(QStringLiteral("انقر نقرًا مزدوجًا على تصنيف لعرضه، أو اختره تصنيفًا رئيسيًا "
                                      "من القائمة بالزر الأيمن"));

    // The order of these calls is also the Tab order among the fields, since no other order is
    // set.
    m_numberEdit = addField("edit1004");
    m_numberEdit->setReadOnly(true);
    m_parentCodeEdit = addField("edit1006");
    m_parentCodeEdit->installEventFilter(this);
    m_parentNameEdit = addField("edit1002");
    m_parentNameEdit->setAccessibleName(QStringLiteral("اسم التصنيف الرئيسي"));
    m_codeEdit = addField("edit1000");
    m_nameEdit = addField("edit1001");
    m_notesEdit = addField("edit1003");
    m_filterEdit = addField("edit1005");
    m_numberEdit->setMaximumWidth(charWidth * 12);
    m_parentCodeEdit->setMaximumWidth(charWidth * 10);
    m_codeEdit->setMaximumWidth(charWidth * 12);
    m_nameEdit->setMinimumWidth(charWidth * 28);
    m_filterEdit->setMinimumWidth(charWidth * 20);

    // Beside the parent fields: the parent is picked from the tree rather than typed by code.
    QPushButton *pickParent = addButton("buttonPickParent", QStringLiteral("اختيار…"));
    pickParent->setAccessibleName(QStringLiteral("اختيار التصنيف الرئيسي من الشجرة"));
    pickParent->setToolTip(pickParent->accessibleName());
    connect(pickParent, &QPushButton::clicked, this, &CClassDlg::pickParentFromTree);

    auto *fields = new QGridLayout;
    // Adds one labelled line to the form. A single field spans the three columns after the label;
    // when a second one is given, the two fields and the pick button share them, so only the
    // parent line may pass it.
    const auto addRow = [this, fields, pickParent](const QString &text, QLineEdit *edit, QLineEdit *second = nullptr) {
        auto *label = new QLabel(text, this);
        label->setBuddy(edit);
        // Taken once, before the label goes in: adding a widget makes the grid grow, and a later
        // call would return the next row.
        const int row = fields->rowCount();
        fields->addWidget(label, row, 0);
        if (!second) {
            fields->addWidget(edit, row, 1, 1, 3);
            return;
        }
        fields->addWidget(edit, row, 1);
        fields->addWidget(second, row, 2);
        fields->addWidget(pickParent, row, 3);
    };
    addRow(QStringLiteral("الرقم"), m_numberEdit);
    addRow(QStringLiteral("التصنيف الرئيسي"), m_parentCodeEdit, m_parentNameEdit);
    addRow(QStringLiteral("الرمز"), m_codeEdit);
    addRow(QStringLiteral("الاسم"), m_nameEdit);
    addRow(QStringLiteral("ملاحظات"), m_notesEdit);
    fields->setColumnStretch(2, 1);

    auto *editButtons = new QHBoxLayout;
    const auto command = [this, editButtons](const char *name, const QString &text, void (CClassDlg::*slot)()) {
        QPushButton *button = addButton(name, text);
        connect(button, &QPushButton::clicked, this, slot);
        editButtons->addWidget(button);
    };
    command("button1081", QStringLiteral("جديد"), &CClassDlg::newEntry);
    command("button1078", QStringLiteral("اضافة"), &CClassDlg::addClass);
    command("button1079", QStringLiteral("حذف"), &CClassDlg::deleteClass);
    command("button1080", QStringLiteral("تعديل"), &CClassDlg::modifyClass);

    auto *navigation = new QHBoxLayout;
    // The move is copied into the connection and runs at each click, so previous and next start
    // from the number that is in the field at that moment, not from the one present when the
    // button was made.
    const auto navigate = [this, navigation](const char *name, const QString &text, auto move) {
        QPushButton *button = addButton(name, text);
        connect(button, &QPushButton::clicked, this, [this, move] { showResult(move()); });
        navigation->addWidget(button);
    };
    navigate("button1048", QStringLiteral("الاول"), [this] { return m_store.first(); });
    navigate("button1049", QStringLiteral("سابق"), [this] { return m_store.previous(m_numberEdit->text()); });
    navigate("button1073", QStringLiteral("تالي"), [this] { return m_store.next(m_numberEdit->text()); });
    navigate("button1074", QStringLiteral("الاخير"), [this] { return m_store.last(); });

    auto *form = new QVBoxLayout;
    form->addLayout(fields);
    form->addLayout(editButtons);
    form->addLayout(navigation);
    form->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_grid, 1);
    top->addLayout(form);

    auto *filterLabel = new QLabel(QStringLiteral("تصفية"), this);
    filterLabel->setBuddy(m_filterEdit);
    QPushButton *searchButton = addButton("button1", QStringLiteral("بحث"));
    searchButton->setDefault(true);
    // addButton has just switched this off, as it does for each button; the default button gets it
    // back.
    searchButton->setAutoDefault(true);
    connect(searchButton, &QPushButton::clicked, this, &CClassDlg::filterGrid);
    QPushButton *cancelButton = addButton("button2", QStringLiteral("الغاء"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(searchButton);
    bottom->addWidget(cancelButton);
    bottom->addStretch(1);
    bottom->addWidget(filterLabel);
    bottom->addWidget(m_filterEdit);

    // What the last Add, Modify or Delete stored.
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAccessibleName(QStringLiteral("نتيجة الحفظ"));
    m_statusLine->setWordWrap(true);
    // Room for two lines from the start: a message must not squeeze the window's grids.
    m_statusLine->setMinimumHeight(m_statusLine->fontMetrics().lineSpacing() * 2 + 4);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    layout->addWidget(m_statusLine);

    // Must come after the grid, its columns and its delegate are set up, as it fills the rows
    // straight away.
    loadGrid();
}

QLineEdit *CClassDlg::addField(const char *objectName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

QPushButton *CClassDlg::addButton(const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(objectName));
    // Only "بحث" answers the Return key, so that Return in any field filters the grid.
    button->setAutoDefault(false);
    return button;
}

// Blocks until the user closes the box, so whatever a caller does after it, such as emitting a
// signal, waits for that. With an empty detail the box has no details button.
void CClassDlg::showMessage(const QString &text, QMessageBox::Icon icon, const QString &detail)
{
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, this);
    box.setDetailedText(detail);
    box.exec();
}

// Watches two children: the grid for the key "0" and the parent code field for losing the focus.
// The key is compared by its text, so the digit on the keypad works too. It is consumed, which
// keeps the grid from starting a keyboard search with it, while the focus event is passed on
// because the field still needs it.
bool CClassDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->text() == QLatin1String("0")) {
        pickFocusedRowAsParent();
        return true;
    }
    if (watched == m_parentCodeEdit && event->type() == QEvent::FocusOut) {
        // Switching to another window or opening a menu does not leave the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            lookUpParentName();
    }
    return QDialog::eventFilter(watched, event);
}

void CClassDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_loadError.isEmpty())
        return;
    // After the dialog is on screen, so that the message box has a visible owner.
    QTimer::singleShot(0, this, [this, text = std::exchange(m_loadError, QString())] {
        showMessage(text, QMessageBox::Warning, QString());
    });
}

// The rows returned are listed even when an error came with them; the error only waits for
// showEvent.
void CClassDlg::loadGrid()
{
    QString error;
    m_rows = m_store.loadAll(&error);
    m_loadError = error;
    fillGrid();
}

// Rebuilds the whole grid instead of patching it, since one changed parent can move a class
// together with those below it. The hidden rows are noted by sn before the rows are dropped: if sn
// 7 was hidden in row 3 and now lands in row 5, row 5 is hidden.
void CClassDlg::fillGrid(int currentSn)
{
    // Rows the filter hid stay hidden; a new row shows.
    QSet<int> hidden;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->isRowHidden(r) || m_grid->rowHeight(r) == 0)
            hidden.insert(m_grid->cellText(r, SnColumn).toInt());
    }
    const QList<ClassTreeRow> tree = ClassTree::arrange(m_rows);
    // Going through zero discards the old items, so that no mark colour, level or tooltip of an
    // earlier class stays behind in a reused row.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(tree.size()));
    const int shownHeight = m_grid->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < tree.size(); ++r) {
        const ClassRow &row = tree.at(r).row;
        m_grid->setCellText(r, CodeColumn, row.code);
        // The row's own sn (stored in s4 as well) is what double-click shows.
        m_grid->setCellText(r, SnColumn, QString::number(row.sn));
        m_grid->setCellText(r, NameColumn, row.name);
        // item() returns null for a cell that has no item, so the level and tooltip can be set
        // only after the name's text.
        m_grid->item(r, NameColumn)->setData(LevelRole, tree.at(r).level);
        m_grid->item(r, NameColumn)->setToolTip(tree.at(r).path);
        if (ClassMarks::contains(m_user.classList, row.code))
            m_grid->setCellBackground(r, NameColumn, ClassMarks::MarkColour);
        if (hidden.contains(row.sn))
            m_grid->setRowHeightOrHide(r, 0);
        else
            m_grid->setRowHeightOrHide(r, shownHeight);
        if (row.sn == currentSn) {
            m_grid->setCurrentCell(r, NameColumn);
            m_grid->scrollToItem(m_grid->item(r, NameColumn));
        }
    }
}

// The row goes to the end of m_rows whatever its parent; its place in the grid comes from
// ClassTree::arrange.
void CClassDlg::appendGridRow(const ClassRow &row)
{
    m_rows.append(row);
    fillGrid(row.sn);
}

// Fields and m_shown change together here. Filling the fields without m_shown would make Modify
// compare them with another class.
void CClassDlg::showRow(const ClassRow &row)
{
    m_shown = row;
    m_parentCodeEdit->setText(QString::number(row.parentValue));
    m_parentNameEdit->setText(row.parentName);
    m_numberEdit->setText(QString::number(row.sn));
    m_codeEdit->setText(row.code);
    m_nameEdit->setText(row.name);
    m_notesEdit->setText(row.notes);
}

// A result without a row leaves the fields as they are and only shows its message, if it has one.
void CClassDlg::showResult(const ClassResult &result)
{
    if (result.row)
        showRow(*result.row);
    else
        report(result);
}

// An empty message means there is nothing to tell, and no box opens.
void CClassDlg::report(const ClassResult &result)
{
    if (result.message.isEmpty())
        return;
    showMessage(result.message, result.ok ? QMessageBox::Information : QMessageBox::Warning,
                result.detail);
}

// Filled by position, in the order parent code, parent name, code, name, notes, number. All six
// are texts, so two swapped ones would still compile. The texts are passed on as typed.
ClassEntry CClassDlg::entry() const
{
    return {m_parentCodeEdit->text(), m_parentNameEdit->text(), m_codeEdit->text(),
            m_nameEdit->text(),       m_notesEdit->text(),      m_numberEdit->text()};
}

// Takes only the sn from the grid and reads the class from the store, as the grid does not show
// the notes or the parent and may still show an old code.
void CClassDlg::showFocusedRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    showResult(m_store.show(m_grid->cellText(row, SnColumn).toInt()));
}

// Fills the parent fields from the grid's texts without reading the store. Setting the code from
// here raises no focus event, so the name is written directly instead of through lookUpParentName.
void CClassDlg::pickFocusedRowAsParent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    m_parentNameEdit->setText(m_grid->cellText(row, NameColumn));
    m_parentCodeEdit->setText(m_grid->cellText(row, CodeColumn));
}

// Both actions need a current row and are disabled without one. The menu lives on the stack, which
// works because exec returns only after it has closed.
void CClassDlg::showGridMenu(const QPoint &globalPos)
{
    const int row = m_grid->currentRow();
    QMenu menu(this);
    QAction *show = menu.addAction(QStringLiteral("عرض التصنيف"));
    show->setObjectName(QStringLiteral("showClassAction"));
    show->setEnabled(row >= 0);
    connect(show, &QAction::triggered, this, &CClassDlg::showFocusedRow);
    QAction *asParent = menu.addAction(QStringLiteral("اختياره تصنيفًا رئيسيًا"));
    asParent->setObjectName(QStringLiteral("pickParentAction"));
    asParent->setEnabled(row >= 0);
    connect(asParent, &QAction::triggered, this, &CClassDlg::pickFocusedRowAsParent);
    menu.exec(globalPos);
}

void CClassDlg::pickParentFromTree()
{
    // Read afresh: another administrator may have added classes since the grid was filled.
    QString error;
    const QList<ClassRow> rows = m_store.loadAll(&error);
    if (!error.isEmpty()) {
        showMessage(error, QMessageBox::Warning, QString());
        return;
    }
    // A class shown for Modify cannot go under itself or under a class below it.
    const QSet<int> excluded = m_shown ? ClassTree::withDescendants(rows, m_shown->sn) : QSet<int>();
    // A parent field that is empty or does not start with a digit counts as 0 here, which
    // highlights the top of the tree.
    CParentPickerDlg picker(rows, excluded, ClassMarks::codeValue(m_parentCodeEdit->text()), this);
    if (picker.exec() != QDialog::Accepted)
        return;
    m_parentCodeEdit->setText(picker.chosenCode());
    m_parentNameEdit->setText(picker.chosenName());
}

// There are three outcomes: a name found replaces the field, an error is shown, and no name
// without an error leaves the field as it was.
void CClassDlg::lookUpParentName()
{
    QString error;
    const std::optional<QString> name = m_store.parentName(m_parentCodeEdit->text(), &error);
    if (name)
        m_parentNameEdit->setText(*name);
    else if (!error.isEmpty())
        showMessage(error, QMessageBox::Warning, QString());
}

void CClassDlg::newEntry()
{
    // The parent code stays, so that several children of one parent are entered in a row.
    m_codeEdit->clear();
    m_nameEdit->clear();
    m_parentNameEdit->clear();
    m_notesEdit->clear();
    m_numberEdit->clear();
    // Only the text is cleared. Rows hidden by the last search stay hidden until filterGrid runs
    // again.
    m_filterEdit->clear();
    m_shown.reset();
}

// Only the two code errors return early and keep the fields. After any other outcome, failed or
// not, the archive tree is told to refresh and the fields are emptied. A successful result must
// carry its row, as it is read here without a check.
void CClassDlg::addClass()
{
    const ClassResult result = m_store.add(entry());
    if (!result.ok
        && (result.message == ClassificationStore::InvalidCodeMessage
            || result.message == ClassificationStore::ZeroCodeMessage)) {
        report(result); // nothing was tried: the fields stay for the user to correct
        return;
    }
    if (result.ok) {
        // Before appendGridRow, because fillGrid picks the mark colour from the user's class list;
        // the other way round the new class would stay unpainted until the next fill.
        grantToCurrentUser(result.row->code);
        appendGridRow(*result.row);
        m_statusLine->setText(ClassificationStore::addedMessage(*result.row));
    } else {
        report(result);
    }
    emit archiveTreeRefreshRequested();
    newEntry();
}

void CClassDlg::grantToCurrentUser(const QString &code)
{
    // Only the user's own list changes; every other user keeps his.
    if (!m_user.isGranted(Permission::Classes))
        return;
    const QString name = m_user.storedName.isEmpty() ? m_user.name : m_user.storedName;
    QString error;
    // The stored list is written first and the one in memory changes only when that succeeded, so
    // a failure leaves the user without the class in both.
    if (!UserAdmin(m_dataDir).grantClass(name, code, &error)) {
        showMessage(GrantFailedMessage, QMessageBox::Warning, error);
        return;
    }
    m_user.classList = ClassMarks::withCode(m_user.classList, code);
}

// Passes the fields together with the class as it was read; with nothing shown, an empty ClassRow
// stands in for it. A failure leaves fields and grid alone, but the refresh signal is still sent.
void CClassDlg::modifyClass()
{
    const ClassResult result = m_store.modify(entry(), m_shown.value_or(ClassRow()));
    if (result.ok) {
        // The code column keeps the old code until the grid is filled again; the class takes
        // its new name and its new place in the tree.
        const int sn = ClassMarks::codeValue(m_numberEdit->text());
        for (ClassRow &row : m_rows) {
            if (row.sn == sn) {
                // The code and its numeric value are kept as a pair. If 12 was changed to 15, the
                // grid goes on showing 12 while showRow puts 15 into the field.
                const QString shownCode = row.code;
                const int shownValue = row.codeValue;
                row = *result.row;
                row.code = shownCode;
                row.codeValue = shownValue;
                break;
            }
        }
        fillGrid(sn);
        m_statusLine->setText(ClassificationStore::modifiedMessage(*result.row));
        // The fields keep this user's values and take on what another administrator changed
        // in the other fields meanwhile, so that the next Modify does not undo it.
        showRow(*result.row);
    } else {
        report(result);
    }
    emit archiveTreeRefreshRequested();
}

// The class is looked up by the code in the field, not by its number. On failure the fields stay
// and no refresh is sent. On success the refresh comes last, after the user has closed any
// message.
void CClassDlg::deleteClass()
{
    const QString code = m_codeEdit->text();
    const ClassResult result = m_store.remove(code);
    if (!result.ok) {
        report(result);
        return;
    }
    newEntry();
    // The row of the deleted class, found by its sn: codes may repeat a numeric value. Its
    // subclasses move to the top of the tree, where their parent code no longer leads.
    const int sn = result.row->sn;
    m_rows.removeIf([sn](const ClassRow &row) { return row.sn == sn; });
    fillGrid();
    m_statusLine->setText(ClassificationStore::deletedMessage(*result.row));
    report(result);
    emit archiveTreeRefreshRequested();
}

// Sets each row anew, so a row hidden by an earlier filter comes back if it passes this one. Rows
// are judged one by one on their own name: a subclass can show while its parent is hidden.
void CClassDlg::filterGrid()
{
    const QString filter = m_filterEdit->text();
    const int shownHeight = m_grid->verticalHeader()->defaultSectionSize();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const bool hidden = ClassificationStore::isFilteredOut(m_grid->cellText(row, NameColumn), filter);
        m_grid->setRowHeightOrHide(row, hidden ? 0 : shownHeight);
    }
}
