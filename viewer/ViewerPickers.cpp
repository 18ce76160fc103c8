/*
 * Asks for a file to open or to write through a dialog made by FilePicker. Both functions split
 * the filter at ";;" into entries and return an empty text when nothing was chosen. savePath uses
 * firstExtension for the dialog's default suffix and again for a last check of the returned name.
 */
#include "ViewerPickers.h"

#include "FilePicker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace ViewerPickers {

QString openPath(QWidget *parent, const QString &title, const QString &filter)
{
    std::unique_ptr<QFileDialog> dialog(FilePicker::create(parent, title));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filter.split(QStringLiteral(";;")));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

QString firstExtension(const QString &filterEntry)
{
    // The match ends at the first character that is no letter, digit or underscore: "(*.jpg
    // *.jpeg)" gives "jpg", "*.tar.gz" gives "tar" and "*.*" gives nothing.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filterEntry);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString savePath(QWidget *parent, const QString &title, const QString &filter, QString *selectedFilter,
                 const QString &proposedName)
{
    std::unique_ptr<QFileDialog> dialog(FilePicker::create(parent, title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filter.split(QStringLiteral(";;")));
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    // A name typed without extension gets the chosen entry's extension inside the dialog, so
    // that the dialog's overwrite question is asked for the name that will be written.
    QFileDialog *picker = dialog.get();
    const auto takeSuffixOf = [picker](const QString &entry) { picker->setDefaultSuffix(firstExtension(entry)); };
    // filterSelected reports later choices only, so the suffix of the preselected entry is set
    // here first.
    takeSuffixOf(dialog->selectedNameFilter());
    QObject::connect(picker, &QFileDialog::filterSelected, picker, takeSuffixOf);
    if (!proposedName.isEmpty())
        dialog->selectFile(proposedName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    QString path = dialog->selectedFiles().constFirst();
    const QString chosen = dialog->selectedNameFilter();
    // Written only after acceptance; a cancelled dialog leaves the caller's entry as it was.
    if (selectedFilter)
        *selectedFilter = chosen;
    // With a "*.png" entry "scan" becomes "scan.png", while "page.v2" stays, since "v2" already
    // counts as a suffix.
    if (QFileInfo(path).suffix().isEmpty() && !firstExtension(chosen).isEmpty())
        path += QLatin1Char('.') + firstExtension(chosen);
    return path;
}

} // namespace ViewerPickers
