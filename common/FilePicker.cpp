#include "FilePicker.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <memory>

namespace FilePicker {

QFileDialog *create(QWidget *parent, const QString &title)
{
    auto *dialog = new QFileDialog(parent, title, QDir::homePath());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The folder box and the name field hold paths and file names, which read left to right.
    // The names are those of the widgets of Qt's own dialog.
    for (const char *name : {"lookInCombo", "fileNameEdit"}) {
        if (QWidget *field = dialog->findChild<QWidget *>(QLatin1String(name)))
            field->setLayoutDirection(Qt::LeftToRight);
    }
    return dialog;
}

QString existingFolder(QWidget *parent, const QString &title)
{
    std::unique_ptr<QFileDialog> dialog(create(parent, title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QStringList openFiles(QWidget *parent, const QString &title, const QString &filter)
{
    std::unique_ptr<QFileDialog> dialog(create(parent, title));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    QStringList files;
    for (const QString &file : dialog->selectedFiles())
        files << QDir::toNativeSeparators(file);
    return files;
}

QString folderTitle()
{
    return QStringLiteral("اختيار مجلد...");
}

} // namespace FilePicker
