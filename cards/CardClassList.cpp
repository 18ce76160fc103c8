/*
 * Keeps the classes of one card as grid rows; there is no second list, so codes(), names() and
 * classCount() read the grid itself. Rows come in by two paths that both end in appendRow():
 * addClass() asks ClassListRules first, appendShownClass() takes the class unchecked. Buttons,
 * double-clicks and the context menu all run through requestPicker() and removeClassAt(), which
 * test the editing predicate themselves, while updateActions() only brings the buttons in line
 * with it.
 */
#include "CardClassList.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "ClassListRules.h"

namespace {

// Column 1 is filled by appendShownClass() and stays empty for classes that addClass() adds, so a
// class's code has to be read from column 0, as codes() does.
enum Column { CodeColumn = 0, HiddenCodeColumn = 1, NameColumn = 2 };

const QString AddText = QStringLiteral("إضافة تصنيف...");
const QString RemoveText = QStringLiteral("إزالة التصنيف");
const QString AddTip = QStringLiteral("يفتح قائمة التصنيفات لاختيار تصنيف للبطاقة (أو انقر نقرا مزدوجا على رأس القائمة)");
const QString RemoveTip = QStringLiteral("يزيل التصنيف المحدد من البطاقة (أو انقر نقرا مزدوجا على التصنيف)");
const QString GridTip = QStringLiteral("تصنيفات البطاقة. أثناء الإضافة أو التعديل: انقر نقرا مزدوجا على رأس القائمة "
                                       "لإضافة تصنيف، وعلى تصنيف لإزالته، أو استعمل الزرين أسفلها أو القائمة بالزر الأيمن");

} // namespace

CardClassList::CardClassList(QWidget *parent)
    : QWidget(parent)
{
    m_grid = new CGridCtrl(GridId, QStringLiteral("تصنيفات البطاقة"), this);
    m_grid->setObjectName(QStringLiteral("grid93"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumnCount(3);
    m_grid->setHeaderTexts({QString(), QStringLiteral("الرقم"), QStringLiteral("التصنيف")});
    m_grid->setColumnHidden(HiddenCodeColumn, true);
    m_grid->verticalHeader()->hide(); // the code column is the grid's fixed column
    QHeaderView *header = m_grid->horizontalHeader();
    header->setFixedHeight(qMax(20, fontMetrics().height() + 6));
    header->setStretchLastSection(true);
    m_grid->setColumnWidth(CodeColumn, qMax(55, fontMetrics().averageCharWidth() * 8));
    m_grid->setColumnWidth(NameColumn, 160);
    m_grid->setMinimumSize(m_grid->columnWidth(CodeColumn) + 160 + 4, 130);
    m_grid->setToolTip(GridTip);
    header->setToolTip(GridTip);

    m_addButton = new QPushButton(AddText, this);
    m_addButton->setObjectName(QStringLiteral("addClassButton"));
    m_addButton->setAccessibleName(AddText);
    m_addButton->setToolTip(AddTip);
    // Left auto-default, the button could be pressed by an Enter typed in another field of the
    // surrounding dialog.
    m_addButton->setAutoDefault(false);
    m_removeButton = new QPushButton(RemoveText, this);
    m_removeButton->setObjectName(QStringLiteral("removeClassButton"));
    m_removeButton->setAccessibleName(RemoveText);
    m_removeButton->setToolTip(RemoveTip);
    m_removeButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(header, &QHeaderView::sectionDoubleClicked, this, &CardClassList::requestPicker);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row) { removeClassAt(row); });
    connect(m_addButton, &QPushButton::clicked, this, &CardClassList::requestPicker);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeClassAt(m_grid->currentRow()); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, &CardClassList::updateActions);
    // The menu is built anew for each request and lives on the stack while exec() runs. The row in
    // the signal is ignored: the remove entry acts on the grid's current row.
    connect(m_grid, &CGridCtrl::contextMenuRequested, this, [this](int, const QPoint &globalPos) {
        QMenu menu(this);
        populateContextMenu(&menu);
        menu.exec(globalPos);
    });
    // No predicate is set yet, so isEditing() is false and both buttons start disabled.
    updateActions();
}

void CardClassList::requestPicker()
{
    // A double-click on the header arrives in any state, so disabling the button alone would not
    // be enough.
    if (isEditing())
        emit pickerRequested();
}

bool CardClassList::removeClassAt(int row)
{
    if (!isEditing() || row < 0 || row >= m_grid->rowCount())
        return false;
    const QString name = m_grid->cellText(row, NameColumn);
    // A class whose name was not found has an empty name; the question then shows its code, so the
    // user still sees what would be removed.
    const QString shown = name.isEmpty() ? m_grid->cellText(row, CodeColumn) : name;
    if (!confirm(QStringLiteral("إزالة التصنيف «%1» من البطاقة؟").arg(shown)))
        return false;
    m_grid->removeRow(row);
    // Repeated once the row is gone, because the grid may report a new current cell while the old
    // row still counts. After the last class goes, the remove button ends up disabled.
    updateActions();
    return true;
}

void CardClassList::updateActions()
{
    const bool editing = isEditing();
    m_addButton->setEnabled(editing);
    const int row = m_grid->currentRow();
    m_removeButton->setEnabled(editing && row >= 0 && row < m_grid->rowCount());
}

void CardClassList::populateContextMenu(QMenu *menu)
{
    // The buttons are brought up to date first, since both entries copy their enabled state from
    // them.
    updateActions();
    QAction *add = menu->addAction(AddText, this, &CardClassList::requestPicker);
    add->setObjectName(QStringLiteral("addClassAction"));
    add->setEnabled(m_addButton->isEnabled());
    QAction *remove = menu->addAction(RemoveText, this, [this] { removeClassAt(m_grid->currentRow()); });
    remove->setObjectName(QStringLiteral("removeClassAction"));
    remove->setEnabled(m_removeButton->isEnabled());
}

// Leaves the buttons as they are; they take up the new predicate at the next updateActions().
void CardClassList::setEditingPredicate(std::function<bool()> isEditing)
{
    m_isEditing = std::move(isEditing);
}

bool CardClassList::isEditing() const
{
    // Calling an empty std::function throws, so it is tested first; without a predicate the card
    // counts as not being edited.
    return m_isEditing && m_isEditing();
}

QString CardClassList::addClass(const QString &code, const QString &name)
{
    switch (ClassListRules::addOutcome(codes(), code)) {
    case ClassListRules::AddOutcome::Full:
        // To the caller a full list looks like a successful add, as both return an empty text;
        // only classCount() tells them apart.
        return QString();
    case ClassListRules::AddOutcome::Exists:
        return ClassListRules::existsMessage();
    case ClassListRules::AddOutcome::Add:
        break;
    }
    appendRow(code, QString(), name);
    return QString();
}

void CardClassList::appendShownClass(const QString &code, const QString &name)
{
    appendRow(code, code, name);
}

QString CardClassList::addClassByCode(const QString &dataDir, const QString &code)
{
    QString error;
    // The lookup runs while the arguments are evaluated, before the row is appended. A failure
    // does not stop the append, so the code still appears in codes().
    appendShownClass(code, ClassListRules::className(dataDir, code, &error));
    return error;
}

void CardClassList::appendRow(const QString &code, const QString &hiddenCode, const QString &name)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setCellText(row, CodeColumn, code);
    m_grid->setCellText(row, HiddenCodeColumn, hiddenCode);
    m_grid->setCellText(row, NameColumn, name);
}

QStringList CardClassList::codes() const
{
    QStringList list;
    // Entry i comes from grid row i, and names() walks the same order, so equal positions in the
    // two lists describe one class.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        list << m_grid->cellText(row, CodeColumn);
    return list;
}

QStringList CardClassList::names() const
{
    QStringList list;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        list << m_grid->cellText(row, NameColumn);
    return list;
}

int CardClassList::classCount() const
{
    return m_grid->rowCount();
}

void CardClassList::clear()
{
    m_grid->setRowCount(0);
    updateActions();
}

void CardClassList::pickClass(const QString &code, const QString &name)
{
    // Only a duplicate produces a text here; a pick that meets a full list is dropped without a
    // message.
    const QString message = addClass(code, name);
    if (!message.isEmpty())
        showMessage(message);
}

void CardClassList::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}

bool CardClassList::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), question, QMessageBox::Yes | QMessageBox::No, this);
    // With No as the default, a hasty Enter keeps the class; closing the box with Escape counts as
    // No too.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
