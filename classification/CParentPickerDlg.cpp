/*
 * Shows the classes as a tree under a fixed top item and lets the user choose one as a parent. The
 * constructor turns the flat list from ClassTree::arrange into nested items, leaving out excluded
 * subtrees, and highlights the present parent. The caller runs the dialog and, if it was accepted,
 * reads chosenCode and chosenName, which both take the tree's current item.
 */
#include "CParentPickerDlg.h"

#include "ClassTree.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The code as text, kept on column 0 of each item, where chosenCode reads it.
constexpr int CodeRole = Qt::UserRole + 1;

} // namespace

CParentPickerDlg::CParentPickerDlg(const QList<ClassRow> &rows, const QSet<int> &excluded,
                                   int currentParent, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("parentPicker"));
    setWindowTitle(QStringLiteral("اختيار التصنيف الرئيسي"));
    setModal(true);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("parentTree"));
    m_tree->setAccessibleName(QStringLiteral("شجرة التصنيفات"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("التصنيف"), QStringLiteral("الرمز")});
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setMinimumSize(fontMetrics().averageCharWidth() * 48, fontMetrics().height() * 18);

    auto *top = new QTreeWidgetItem(m_tree, {ClassificationStore::RootName, QStringLiteral("0")});
    top->setData(0, CodeRole, QStringLiteral("0"));
    QTreeWidgetItem *current = top;

    // Items by level: the last item seen on each level is the parent of the next one deeper.
    QList<QTreeWidgetItem *> levels{top};
    int skipBelow = -1; // level of an excluded class whose subtree is being passed over
    for (const ClassTreeRow &entry : ClassTree::arrange(rows)) {
        // Deeper rows right after an excluded class belong to it. With one excluded at level 1,
        // rows at 2 and 3 are passed over, and the next row at level 1 or 0 ends the skip and is
        // tested itself.
        if (skipBelow >= 0 && entry.level > skipBelow)
            continue;
        skipBelow = -1;
        if (excluded.contains(entry.row.sn)) {
            skipBelow = entry.level;
            continue;
        }
        // Entry n + 1 holds the last item of level n, and entry 0 the top. For levels 0, 1, 1 the
        // third row cuts the list back to two entries and so hangs under the first, not the
        // second. A row may be at most one level deeper than the one before it.
        levels.resize(entry.level + 1);
        auto *item = new QTreeWidgetItem(levels.at(entry.level), {entry.row.name, entry.row.code});
        item->setData(0, CodeRole, entry.row.code);
        item->setToolTip(0, entry.path);
        levels.append(item);
        // The first class with this value wins if several share it.
        if (current == top && currentParent != 0 && entry.row.codeValue == currentParent)
            current = item;
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(current);
    m_tree->scrollToItem(current);

    auto *label = new QLabel(QStringLiteral("اختر التصنيف الذي يندرج تحته التصنيف:"), this);
    label->setBuddy(m_tree);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *choose = buttons->addButton(QStringLiteral("اختيار"), QDialogButtonBox::AcceptRole);
    choose->setObjectName(QStringLiteral("chooseButton"));
    choose->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("الغاء"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
}

// Without a current item the answer is the top, as in chosenName, so code and name still match.
QString CParentPickerDlg::chosenCode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, CodeRole).toString() : QStringLiteral("0");
}

QString CParentPickerDlg::chosenName() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->text(0) : ClassificationStore::RootName;
}
