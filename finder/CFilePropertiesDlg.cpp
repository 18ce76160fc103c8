#include "CFilePropertiesDlg.h"

#include "FileProperties.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CFilePropertiesDlg::CFilePropertiesDlg(const QString &path, const QByteArray &localPath, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fileProperties"));
    setWindowTitle(QStringLiteral("خصائص الملف"));
    setLayoutDirection(Qt::RightToLeft);
    auto *form = new QFormLayout;
    for (const FileProperties::Line &line : FileProperties::of(path, localPath)) {
        // Each value keeps its own direction (a path left to right, a kind in Arabic) and its
        // place at the right of the window.
        auto *value = new QLabel(QChar(0x2068) + line.second + QChar(0x2069), this); // FSI … PDI
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        // Beside its label, whatever the direction of its own text.
        value->setAlignment(Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        value->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        auto *label = new QLabel(line.first, this);
        label->setBuddy(value);
        form->addRow(label, value);
    }
    auto *close = new QPushButton(QStringLiteral("اغلاق"), this);
    close->setObjectName(QStringLiteral("buttonClose"));
    close->setAccessibleName(QStringLiteral("اغلاق"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignTrailing);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
