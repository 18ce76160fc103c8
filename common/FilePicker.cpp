#include "FilePicker.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

#include <memory>

namespace {

// A combo box draws its current text in the application's direction even when the box
// itself is left to right, so a path would still show as "home/user/Archive/". The folder
// box's style draws its text as a left-to-right isolate instead.
class PathComboStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
            combo && element == CE_ComboBoxLabel) {
            QStyleOptionComboBox isolated(*combo);
            isolated.currentText = QChar(0x2066) + combo->currentText + QChar(0x2069); // LRI … PDI
            QProxyStyle::drawControl(element, &isolated, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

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
    if (auto *folderBox = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        auto *style = new PathComboStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(dialog);
        folderBox->setStyle(style);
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

QString saveFile(QWidget *parent, const QString &title, const QString &filter, const QString &suggestedName)
{
    std::unique_ptr<QFileDialog> dialog(create(parent, title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    static const QRegularExpression firstSuffix(QStringLiteral("\\*\\.(\\w+)"));
    if (const QRegularExpressionMatch match = firstSuffix.match(filter); match.hasMatch())
        dialog->setDefaultSuffix(match.captured(1));
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QString folderTitle()
{
    return QStringLiteral("اختيار مجلد...");
}

} // namespace FilePicker
