#include "CUsersDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "CRightsDlg.h"
#include "ClassMarks.h"
#include "ReceivedFolders.h"

namespace {

// Every grid shows its text in column 2 (the columns before it are hidden or, in the classes
// grid, hold the code); that cell carries the mark colour.
constexpr int CodeColumn = 0;
constexpr int NameColumn = 2;

// Settings common to the three grids: read-only cells, no row numbers and a last column that takes
// the spare width. The callers hide columns and choose the selection mode.
CGridCtrl *makeGrid(const QString &title, QWidget *parent)
{
    auto *grid = new CGridCtrl(0, title, parent);
    grid->setColumnCount(3);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    return grid;
}

} // namespace

// These texts are used both as menu items and inside the tooltips that mention them, so the two
// cannot drift apart.
const QString CUsersDlg::ShowUserText = QStringLiteral("عرض المستخدم");
const QString CUsersDlg::GrantText = QStringLiteral("منح");
const QString CUsersDlg::WithdrawText = QStringLiteral("سحب");

CUsersDlg::CUsersDlg(const QString &dataDir, QWidget *parent)
    : QDialog(parent)
    , m_admin(dataDir)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("dialog192"));
    setWindowTitle(QStringLiteral("المستخدمين"));
    setModal(true);

    buildGrids();

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("edit1001"));
    // Login turns the typed name to upper case and that form names the user's received-files
    // folder, so a name typed here is upper-cased as it is typed (Arabic letters are
    // unaffected). A stored name put into the field by selecting a user stays as stored, so
    // that Modify does not rename a user kept in lower case.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = m_nameEdit->cursorPosition();
        m_nameEdit->setText(upper);
        m_nameEdit->setCursorPosition(cursor);
    });
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("edit1000"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_oldNameEdit = new QLineEdit(this);
    m_oldNameEdit->setObjectName(QStringLiteral("edit1002"));
    m_oldNameEdit->setReadOnly(true);

    auto *nameLabel = new QLabel(QStringLiteral("المستخدم"), this);
    nameLabel->setBuddy(m_nameEdit);
    auto *passwordLabel = new QLabel(QStringLiteral("كلمة المرور"), this);
    passwordLabel->setBuddy(m_passwordEdit);
    auto *oldNameLabel = new QLabel(QStringLiteral("الاسم السابق"), this);
    oldNameLabel->setBuddy(m_oldNameEdit);

    auto *form = new QFormLayout;
    form->addRow(nameLabel, m_nameEdit);
    form->addRow(passwordLabel, m_passwordEdit);
    form->addRow(oldNameLabel, m_oldNameEdit);
    const int fieldWidth = fontMetrics().averageCharWidth() * 28;
    for (QLineEdit *edit : {m_nameEdit, m_passwordEdit, m_oldNameEdit})
        edit->setMinimumWidth(fieldWidth);

    const auto makeButton = [this](const QString &text, const QString &name) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        return button;
    };
    m_newButton = makeButton(QStringLiteral("جديد"), QStringLiteral("button1058"));
    m_saveButton = makeButton(QStringLiteral("حفظ"), QStringLiteral("button3"));
    m_saveButton->setDefault(true);
    m_modifyButton = makeButton(QStringLiteral("تعديل"), QStringLiteral("button1059"));
    m_rightsButton = makeButton(QStringLiteral("صلاحيات سير العمل"), QStringLiteral("buttonRights"));
    m_closeButton = makeButton(QStringLiteral("اغلاق"), QStringLiteral("button4"));

    connect(m_newButton, &QPushButton::clicked, this, &CUsersDlg::newUser);
    connect(m_saveButton, &QPushButton::clicked, this, &CUsersDlg::saveUser);
    connect(m_modifyButton, &QPushButton::clicked, this, &CUsersDlg::modifyUser);
    connect(m_rightsButton, &QPushButton::clicked, this, &CUsersDlg::editWorkflowRights);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_modifyButton);
    buttons->addWidget(m_rightsButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);

    // Right to left: the users grid comes first, so it stands at the right edge.
    auto *grids = new QHBoxLayout;
    grids->addWidget(m_usersGrid, 3);
    grids->addWidget(m_classesGrid, 4);
    grids->addWidget(m_permissionsGrid, 4);

    auto *bottom = new QHBoxLayout;
    bottom->addLayout(form);
    bottom->addStretch();

    // What the last Save or Modify stored, so that the administrator sees it was stored.
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAccessibleName(QStringLiteral("نتيجة الحفظ"));
    m_statusLine->setWordWrap(true);
    // Room for two lines from the start: a message must not squeeze the window's grids.
    m_statusLine->setMinimumHeight(m_statusLine->fontMetrics().lineSpacing() * 2 + 4);
    m_statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(bottom);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLine);

    loadLists();
    m_modifyButton->setEnabled(false);
    m_nameEdit->setFocus();
}

void CUsersDlg::buildGrids()
{
    m_usersGrid = makeGrid(QStringLiteral("المستخدم"), this);
    m_usersGrid->setObjectName(QStringLiteral("usersGrid"));
    m_usersGrid->setHeaderTexts({QString(), QString(), QStringLiteral("المستخدم")});
    m_usersGrid->setColumnHidden(0, true);
    m_usersGrid->setColumnHidden(1, true);
    m_usersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_usersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_usersGrid->setMinimumWidth(150 + 24);
    connect(m_usersGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { selectUser(row); });
    m_usersGrid->setToolTip(QStringLiteral("انقر نقرًا مزدوجًا على مستخدم لعرض صلاحياته، أو اختر \"%1\" من القائمة بالزر الأيمن")
                                .arg(ShowUserText));
    connect(m_usersGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, const QPoint &globalPos) { showUserMenu(globalPos); });

    // The mark colour is the state of these two grids; a selection highlight would hide it.
    m_permissionsGrid = makeGrid(QStringLiteral("الصلاحيات"), this);
    m_permissionsGrid->setObjectName(QStringLiteral("permissionsGrid"));
    m_permissionsGrid->setHeaderTexts({QString(), QString(), QStringLiteral("الصلاحيات")});
    m_permissionsGrid->setColumnHidden(0, true);
    m_permissionsGrid->setColumnHidden(1, true);
    m_permissionsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_permissionsGrid->setMinimumWidth(210 + 24);
    // The row number is the index of the permission: showUser() and entryFromFields() use it
    // directly on the permissions arrays, so the rows must not be sorted or filtered.
    const QList<PermissionRow> &rows = UserAdmin::permissionRows();
    m_permissionsGrid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        m_permissionsGrid->setCellText(row, NameColumn, rows.at(row).text);
        setMarked(m_permissionsGrid, row, false);
    }
    connect(m_permissionsGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { toggleMark(m_permissionsGrid, row); });

    m_classesGrid = makeGrid(QStringLiteral("التصنيفات / الارشيف"), this);
    m_classesGrid->setObjectName(QStringLiteral("classesGrid"));
    m_classesGrid->setHeaderTexts(
        {QStringLiteral("الرمز"), QString(), QStringLiteral("التصنيفات / الارشيف")});
    m_classesGrid->setColumnWidth(CodeColumn, 40);
    m_classesGrid->setColumnHidden(1, true);
    m_classesGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_classesGrid->setMinimumWidth(40 + 155 + 24);
    connect(m_classesGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { toggleMark(m_classesGrid, row); });
    const QString markHint = QStringLiteral("السطر الملون ممنوح للمستخدم. انقر نقرًا مزدوجًا على سطر لمنحه أو سحبه، "
                                            "أو اختر \"%1\" أو \"%2\" من القائمة بالزر الأيمن")
                                 .arg(GrantText, WithdrawText);
    // Both grids share one hint and one menu function; each connection captures its own grid, so
    // the menu acts on the grid that was clicked.
    for (CGridCtrl *grid : {m_permissionsGrid, m_classesGrid}) {
        grid->setToolTip(markHint);
        connect(grid, &CGridCtrl::contextMenuRequested, this,
                [this, grid](int, const QPoint &globalPos) { showMarkMenu(grid, globalPos); });
    }

    // Tall enough to show the twelve permissions without scrolling.
    const int rowsHeight = m_permissionsGrid->verticalHeader()->defaultSectionSize() * int(rows.size());
    // Twelve rows of 30 pixels, a header of 30 and a frame of 1 give 360 + 30 + 2 + 4 = 396. The
    // other two grids get the same minimum height.
    const int gridHeight = rowsHeight + m_permissionsGrid->horizontalHeader()->sizeHint().height()
        + 2 * m_permissionsGrid->frameWidth() + 4;
    for (CGridCtrl *grid : {m_usersGrid, m_permissionsGrid, m_classesGrid})
        grid->setMinimumHeight(gridHeight);
}

// The classes are not read when the user names fail. An error does not end the method: the grids
// are filled with what was read, so users are still listed when only the classes fail.
void CUsersDlg::loadLists()
{
    QString error;
    QStringList names;
    QList<ClassRow> classes;
    if (!m_admin.loadUserNames(&names, &error) || !m_admin.loadClasses(&classes, &error)) {
        // Shown once the dialog is up, so that an overriding showMessage() is the one called.
        QTimer::singleShot(0, this, [this, error] { showMessage(error); });
    }

    m_usersGrid->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        m_usersGrid->setCellText(row, NameColumn, names.at(row));

    m_classesGrid->setRowCount(int(classes.size()));
    for (int row = 0; row < classes.size(); ++row) {
        m_classesGrid->setCellText(row, CodeColumn, classes.at(row).code);
        m_classesGrid->setCellText(row, NameColumn, classes.at(row).name);
        setMarked(m_classesGrid, row, false);
    }
}

// The colour is compared exactly, so painting this cell for another purpose would change what
// counts as granted and is later saved.
bool CUsersDlg::isMarked(const CGridCtrl *grid, int row)
{
    return grid->cellBackground(row, NameColumn) == ClassMarks::MarkColour;
}

// The row must exist, since the text colour is set on the cell's item and item() returns null for
// a row out of range. Both states paint a colour explicitly, so a row is always either marked or
// white.
void CUsersDlg::setMarked(CGridCtrl *grid, int row, bool marked)
{
    grid->setCellBackground(row, NameColumn, marked ? ClassMarks::MarkColour : QColor(Qt::white));
    // The background is fixed, so the text colour is too: a dark theme must not put light
    // text on it.
    grid->item(row, NameColumn)->setForeground(QColor(Qt::black));
}

// Changes the screen alone; the database follows with Save or Modify. A row outside the grid is
// ignored.
void CUsersDlg::toggleMark(CGridCtrl *grid, int row)
{
    if (row >= 0 && row < grid->rowCount())
        setMarked(grid, row, !isMarked(grid, row));
}

void CUsersDlg::showUserMenu(const QPoint &globalPos)
{
    // The current row is -1 when there is none; the menu still opens, with its action disabled.
    const int row = m_usersGrid->currentRow();
    QMenu menu(this);
    QAction *show = menu.addAction(ShowUserText);
    show->setObjectName(QStringLiteral("showUserAction"));
    show->setEnabled(row >= 0);
    connect(show, &QAction::triggered, this, [this, row] { selectUser(row); });
    menu.exec(globalPos);
}

void CUsersDlg::showMarkMenu(CGridCtrl *grid, const QPoint &globalPos)
{
    // The grid made the clicked row current (the menu key: the current row).
    const int row = grid->currentRow();
    QMenu menu(this);
    // The text names what the click will do: withdraw on a marked row, grant on an unmarked one.
    // The test for row >= 0 comes first so that isMarked() is not asked about row -1.
    QAction *toggle = menu.addAction(row >= 0 && isMarked(grid, row) ? WithdrawText : GrantText);
    toggle->setObjectName(QStringLiteral("toggleMarkAction"));
    toggle->setEnabled(row >= 0);
    connect(toggle, &QAction::triggered, this, [grid, row] { toggleMark(grid, row); });
    menu.exec(globalPos);
}

void CUsersDlg::clearMarks(CGridCtrl *grid)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        setMarked(grid, row, false);
}

// The buttons are enabled only after a successful load. If it fails, the user shown before stays
// in place along with the state of the buttons.
void CUsersDlg::selectUser(int row)
{
    if (showUser(m_usersGrid->cellText(row, NameColumn))) {
        m_newButton->setEnabled(true);
        m_modifyButton->setEnabled(true);
    }
}

// Loads before touching the screen, so a database error returns false with the fields, marks and
// m_shown still belonging to the previous user. After that they are all replaced together, because
// Modify uses the old name, m_shown and the marks as one set.
bool CUsersDlg::showUser(const QString &name)
{
    StoredUser user;
    bool found = false;
    QString error;
    if (!m_admin.loadUser(name, &user, &found, &error)) {
        showMessage(error);
        return false;
    }

    m_nameEdit->setText(name);
    m_oldNameEdit->setText(name);
    m_passwordEdit->clear();
    // A user deleted meanwhile shows with no marks at all.
    for (int i = 0; i < m_permissionsGrid->rowCount(); ++i)
        setMarked(m_permissionsGrid, i, user.permissions[i]);
    // Classes are matched by the code in their row, not by position as the permissions are. Every
    // row is set, so marks of the user shown before disappear.
    for (int i = 0; i < m_classesGrid->rowCount(); ++i)
        setMarked(m_classesGrid, i, user.hasClass(m_classesGrid->cellText(i, CodeColumn)));
    // Two copies with different roles: m_workflow is the draft that the rights dialog changes,
    // while m_shown stays as loaded and is handed to modifyUser() as the state the editing began
    // from.
    m_workflow = user.workflow;
    m_shown = user;

    // MASTER keeps its name; its rights and password can still change.
    m_nameEdit->setEnabled(name != QLatin1String("MASTER"));
    return true;
}

void CUsersDlg::newUser()
{
    // A new user starts with nothing granted: marks carried over from the user shown before
    // would be given to him without anyone having chosen them (the workflow rights, edited in
    // another dialog, even unseen).
    m_nameEdit->clear();
    m_passwordEdit->clear();
    clearMarks(m_permissionsGrid);
    clearMarks(m_classesGrid);
    m_workflow = {};
    m_shown = {};
    m_statusLine->clear();
    m_nameEdit->setEnabled(true);
    m_nameEdit->setFocus();
    m_newButton->setEnabled(false);
    m_modifyButton->setEnabled(false);
}

// Reads the state back from the screen, the reverse of showUser(). The name is taken as it stands
// in the field, without trimming. Class codes follow the order of the grid: with rows 0 and 2
// marked, the list holds the code of row 0 and then that of row 2.
UserEntry CUsersDlg::entryFromFields() const
{
    UserEntry entry;
    entry.name = m_nameEdit->text();
    entry.password = m_passwordEdit->text();
    for (int i = 0; i < PermissionCount && i < m_permissionsGrid->rowCount(); ++i)
        entry.permissions[i] = isMarked(m_permissionsGrid, i);
    for (int row = 0; row < m_classesGrid->rowCount(); ++row) {
        if (isMarked(m_classesGrid, row))
            entry.classCodes.append(m_classesGrid->cellText(row, CodeColumn));
    }
    entry.workflow = m_workflow;
    return entry;
}

void CUsersDlg::saveUser()
{
    const UserEntry entry = entryFromFields();
    QString error;
    if (m_admin.addUser(entry, &error)) {
        const int row = m_usersGrid->rowCount();
        m_usersGrid->insertRow(row);
        m_usersGrid->setCellText(row, NameColumn, entry.name);
        // Colleagues can send him files from now on.
        const ReceivedFolders::Outcome folder = ReceivedFolders(m_dataDir).ensure(entry.name);
        showSaved(UserAdmin::savedMessage(entry), folder);
    } else {
        showMessage(error);
    }
    m_newButton->setEnabled(true);
}

void CUsersDlg::modifyUser()
{
    const QString oldName = m_oldNameEdit->text();
    const UserEntry entry = entryFromFields();
    QString error;
    if (!m_admin.modifyUser(oldName, m_shown, entry, &error)) {
        showMessage(error);
        return;
    }
    // A renamed user receives under his new name; a user added before these folders were
    // made gets his now.
    const ReceivedFolders::Outcome folder = ReceivedFolders(m_dataDir).ensure(entry.name);
    showSaved(UserAdmin::modifiedMessage(oldName, entry), folder);
    for (int row = 0; row < m_usersGrid->rowCount(); ++row) {
        if (m_usersGrid->cellText(row, NameColumn) == oldName) {
            m_usersGrid->setCellText(row, NameColumn, entry.name);
            break;
        }
    }
    // Shown afresh: what was just written, with what others changed meanwhile, is the base
    // of the next Modify.
    showUser(entry.name);
}

// The dialog works on its own copy, so cancelling leaves m_workflow as it was. Accepted rights
// wait there until Save or Modify, and selecting another user before that replaces them.
void CUsersDlg::editWorkflowRights()
{
    CRightsDlg dialog(m_workflow, this);
    if (dialog.exec() == QDialog::Accepted)
        m_workflow = dialog.rights();
}

void CUsersDlg::showSaved(const QString &saved, const ReceivedFolders::Outcome &folder)
{
    m_statusLine->setText(folder.created ? saved + QLatin1Char(' ') + folder.message : saved);
    if (!folder.ok)
        showMessage(folder.message);
}

void CUsersDlg::showMessage(const QString &text)
{
    QMessageBox::warning(this, windowTitle(), text);
}
