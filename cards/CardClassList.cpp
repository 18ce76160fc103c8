#include "CardClassList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "ClassListRules.h"

namespace {

enum Column { CodeColumn = 0, HiddenCodeColumn = 1, NameColumn = 2 };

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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    connect(header, &QHeaderView::sectionDoubleClicked, this, [this] {
        if (isEditing())
            emit pickerRequested();
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (isEditing())
            m_grid->removeRow(row);
    });
}

void CardClassList::setEditingPredicate(std::function<bool()> isEditing)
{
    m_isEditing = std::move(isEditing);
}

bool CardClassList::isEditing() const
{
    return m_isEditing && m_isEditing();
}

QString CardClassList::addClass(const QString &code, const QString &name)
{
    switch (ClassListRules::addOutcome(codes(), code)) {
    case ClassListRules::AddOutcome::Full:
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
    for (int row = 0; row < m_grid->rowCount(); ++row)
        list << m_grid->cellText(row, CodeColumn);
    return list;
}

int CardClassList::classCount() const
{
    return m_grid->rowCount();
}

void CardClassList::clear()
{
    m_grid->setRowCount(0);
}

void CardClassList::pickClass(const QString &code, const QString &name)
{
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
