/*
 * Builds a form from a list of parameter descriptions, one editor per entry, and reads the editors
 * back as plain doubles. The kind of an entry decides its widget; values() then no longer looks at
 * the descriptions but tells the kind from the widget's class. m_fields keeps the editors in
 * parameter order, and that position is all that ties a result to its parameter.
 */
#include "COperationDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

COperationDlg::COperationDlg(const QString &title, const QList<ParamSpec> &params, QWidget *parent)
    : QDialog(parent)
    , m_params(params)
{
    // A menu text can serve as the title: "Name..." becomes "Name". The copy is needed because
    // remove() changes its string in place.
    setWindowTitle(QString(title).remove(QStringLiteral("...")));
    auto *form = new QFormLayout(this);
    for (const ParamSpec &spec : params) {
        QWidget *field = nullptr;
        switch (spec.kind) {
        case ParamSpec::Int: {
            auto *box = new QSpinBox(this);
            // The range must come before the value: a new spin box runs from 0 to 99 and would cut
            // 150 down to 99.
            box->setRange(int(spec.minimum), int(spec.maximum));
            box->setValue(int(spec.value));
            field = box;
            break;
        }
        case ParamSpec::Double: {
            auto *box = new QDoubleSpinBox(this);
            // Decimals go first because range and value are rounded to them; at the default of
            // two, 0.001 would become 0.
            box->setDecimals(spec.decimals);
            box->setRange(spec.minimum, spec.maximum);
            box->setValue(spec.value);
            field = box;
            break;
        }
        case ParamSpec::Choice: {
            auto *box = new QComboBox(this);
            box->addItems(spec.choices);
            // The index can only select an item that has already been added.
            box->setCurrentIndex(int(spec.value));
            field = box;
            break;
        }
        case ParamSpec::Check: {
            auto *box = new QCheckBox(this);
            box->setChecked(spec.value != 0);
            field = box;
            break;
        }
        }
        field->setAccessibleName(spec.label);
        auto *label = new QLabel(spec.label, this);
        label->setBuddy(field);
        form->addRow(label, field);
        m_fields.append(field);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("إلغاء"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QList<double> COperationDlg::values() const
{
    QList<double> result;
    for (QWidget *field : m_fields) {
        // The four classes don't derive from one another, so at most one cast succeeds and the
        // order of the tests doesn't matter.
        if (auto *box = qobject_cast<QSpinBox *>(field))
            result.append(box->value());
        else if (auto *box = qobject_cast<QDoubleSpinBox *>(field))
            result.append(box->value());
        else if (auto *box = qobject_cast<QComboBox *>(field))
            result.append(box->currentIndex());
        else if (auto *box = qobject_cast<QCheckBox *>(field))
            result.append(box->isChecked() ? 1 : 0);
    }
    return result;
}
