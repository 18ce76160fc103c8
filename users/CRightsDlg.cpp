/*
 * Shows a copy of the given rights as check boxes and builds a new set from the boxes on request;
 * the caller's values are never touched. The index ties everything together: right i, its text,
 * its box in m_boxes and its object name all follow the same order.
 */
#include "CRightsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

CRightsDlg::CRightsDlg(const WorkflowRights &rights, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog204"));
    setWindowTitle(QStringLiteral("صلاحيات"));

    // Two columns: the four column groups of the job grid, then the four job buttons.
    auto *group = new QGroupBox(QStringLiteral("صلاحيات سير العمل"), this);
    auto *grid = new QGridLayout(group);
    const QStringList texts = UserAdmin::workflowRightTexts();
    for (int i = 0; i < WorkflowRightCount; ++i) {
        auto *box = new QCheckBox(texts.at(i), group);
        box->setObjectName(QStringLiteral("check%1").arg(1003 + i));
        box->setChecked(rights[i]);
        // Fills down the first column, then the second: i = 5 lands in row 1, column 1 and is
        // named "check1008".
        grid->addWidget(box, i % 4, i / 4);
        m_boxes.append(box);
    }

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("موافق"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("الغاء"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Can be called whether or not the dialog was accepted, as it reads just the boxes.
WorkflowRights CRightsDlg::rights() const
{
    WorkflowRights rights{};
    for (int i = 0; i < WorkflowRightCount; ++i)
        rights[i] = m_boxes.at(i)->isChecked();
    return rights;
}
