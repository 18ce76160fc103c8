/*
 * Shows ten line edits filled from the given texts and hands back what stands in them. The
 * constructor records the fields in m_edits in order and units reads them in that order, so a text
 * keeps its position both ways. Nothing is stored here: the caller looks at the dialog's result
 * and then decides whether to call units.
 */
#include "CJobUnitsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CJobUnitsDlg::CJobUnitsDlg(const QStringList &units, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogJobUnits"));
    setWindowTitle(QStringLiteral("وحدات الأعمال"));
    setLayoutDirection(Qt::RightToLeft);

    auto *intro = new QLabel(QStringLiteral("الوحدات التي تعرضها خلية «الوحدة» في كل عمل جديد، بهذا الترتيب.\n"
                                            "الأولى هي ما يقترحه العمل الجديد، والسطر الفارغ لا يعرض."),
                             this);
    intro->setWordWrap(true);
    auto *form = new QFormLayout;
    // value(i) gives an empty text past the end, so a shorter list still yields ten fields;
    // entries after the tenth are not shown.
    for (int i = 0; i < 10; ++i) {
        auto *edit = new QLineEdit(units.value(i), this);
        edit->setObjectName(QStringLiteral("editUnit%1").arg(i + 1));
        // The limit also cuts a text already in the field to 50 characters.
        edit->setMaxLength(50);
        auto *label = new QLabel(i == 0 ? QStringLiteral("الوحدة 1 (المقترحة):") : QStringLiteral("الوحدة %1:").arg(i + 1), this);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_edits.append(edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("حفظ"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("حفظ الوحدات"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("الغاء"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("الغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QStringList CJobUnitsDlg::units() const
{
    QStringList texts;
    // Empty fields are kept, so positions hold: with the third field cleared, index 2 is an empty
    // text.
    for (const QLineEdit *edit : m_edits)
        texts.append(edit->text());
    return texts;
}
