/*
 * Shows a list of colours as swatches and lets the user replace it from a file or write it to one.
 * m_colours is the working list: show() sets it together with the swatches, load() goes through
 * show(), and save() writes it out. OK and Cancel only end the dialog with a result, so applying
 * the colours is left to the caller, who reads colours() and changed().
 */
#include "CPaletteDlg.h"

#include "FilePicker.h"
#include "PaletteFile.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CPaletteDlg::CPaletteDlg(const QList<quint32> &colours, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("لوحة الألوان"));
    auto *layout = new QVBoxLayout(this);
    m_swatches = new QListWidget(this);
    m_swatches->setViewMode(QListView::IconMode);
    // Matches the size of the pixmaps made in show().
    m_swatches->setIconSize(QSize(16, 16));
    m_swatches->setMinimumSize(360, 240);
    auto *label = new QLabel(QStringLiteral("الألوان:"), this);
    label->setBuddy(m_swatches);
    m_swatches->setAccessibleName(QStringLiteral("الألوان"));
    layout->addWidget(label);
    layout->addWidget(m_swatches);
    auto *row = new QHBoxLayout;
    auto *loadButton = new QPushButton(QStringLiteral("تحميل..."), this);
    loadButton->setAccessibleName(QStringLiteral("تحميل لوحة ألوان"));
    auto *saveButton = new QPushButton(QStringLiteral("حفظ..."), this);
    saveButton->setAccessibleName(QStringLiteral("حفظ لوحة الألوان"));
    row->addWidget(loadButton);
    row->addWidget(saveButton);
    layout->addLayout(row);
    const QString filter = QStringLiteral("لوحات الألوان (*.pal)");
    // The filter is captured by value because the handler runs after the constructor has returned.
    // An empty path means the file dialog was cancelled.
    connect(loadButton, &QPushButton::clicked, this, [this, filter] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("تحميل لوحة ألوان"), {}, filter);
        if (!path.isEmpty())
            load(path);
    });
    connect(saveButton, &QPushButton::clicked, this, [this, filter] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("حفظ لوحة الألوان"), {}, filter);
        if (!path.isEmpty())
            save(path);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("تطبيق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("إلغاء"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("تطبيق لوحة الألوان"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    show(colours);
}

// Fills the list and doesn't open the dialog. The name hides QWidget::show() for this class, so a
// call without arguments on a CPaletteDlg doesn't compile.
void CPaletteDlg::show(const QList<quint32> &colours)
{
    m_colours = colours;
    m_swatches->clear();
    for (const quint32 c : colours) {
        QPixmap swatch(16, 16);
        // Colours are read here as 0xRRGGBB, so 0xFF0000 is red with the tooltip "#ff0000".
        // fromRgb ignores the top byte and gives an opaque colour.
        swatch.fill(QColor::fromRgb(QRgb(c)));
        auto *item = new QListWidgetItem(QIcon(swatch), QString());
        item->setToolTip(QColor::fromRgb(QRgb(c)).name());
        m_swatches->addItem(item);
    }
}

// An error leaves the current colours and m_changed as they were; a warning is shown, but the
// colours are still taken.
void CPaletteDlg::load(const QString &path)
{
    const PaletteFile::Read read = PaletteFile::read(path);
    if (!read.error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), read.error);
        return;
    }
    if (!read.warning.isEmpty())
        QMessageBox::information(this, windowTitle(), read.warning);
    show(read.colours);
    // Set by a successful load even if the file holds the same colours, and not cleared again in
    // this class.
    m_changed = true;
}

// Writes the colours now shown, loaded or original, and speaks up only on failure. m_changed stays
// as it is, since saving doesn't alter the list.
void CPaletteDlg::save(const QString &path)
{
    const QString error = PaletteFile::write(path, m_colours);
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(), error);
}
