/*
 * Asks for a destination folder and lets OK close the dialog only when that folder exists. The
 * path is typed or filled in by the browse button, folder() turns the field's text into a path,
 * and accept() checks it, creates it if need be, opens it on request and only then calls the base
 * class.
 */
#include "CCopyToFolderDlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "FilePicker.h"
#include "ReportFiles.h"

CCopyToFolderDlg::CCopyToFolderDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog198"));
    setWindowTitle(QStringLiteral("نسخ الى مجلد"));

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edit1000"));
    auto *label = new QLabel(QStringLiteral("المجلد:"), this);
    label->setBuddy(m_folder);
    auto *browse = new QPushButton(QStringLiteral("....."), this);
    browse->setObjectName(QStringLiteral("button1030"));
    browse->setAccessibleName(QStringLiteral("اختيار مجلد..."));
    m_openFolder = new QCheckBox(QStringLiteral("فتح المجلد"), this);
    m_openFolder->setObjectName(QStringLiteral("check1002"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("الغاء"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_folder, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(m_openFolder, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 3);
    m_folder->setMinimumWidth(300);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = FilePicker::existingFolder(this, FilePicker::folderTitle());
        // An empty result leaves what was typed in place.
        if (!chosen.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(chosen));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CCopyToFolderDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCopyToFolderDlg::reject);
}

QString CCopyToFolderDlg::folder() const
{
    // Undoes toNativeSeparators(), which the browse button applies for display, and drops blanks
    // around a typed path: on Windows, D:\reports with a trailing space becomes D:/reports.
    return QDir::fromNativeSeparators(m_folder->text().trimmed());
}

void CCopyToFolderDlg::accept()
{
    // Each early return below skips QDialog::accept(), so the dialog stays open with its text for
    // the user to correct.
    const QString path = folder();
    if (const QString problem = ReportFiles::destinationFolderProblem(path); !problem.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    // The folder is made with the folders above it that are missing ("D:/2026/March/reports").
    if (!(QDir(path).exists() || QDir().mkpath(path))) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("تعذر إنشاء المجلد: ") + QDir::toNativeSeparators(path));
        return;
    }
    // Comes after the folder is known to exist, so that the file browser has something to show.
    if (m_openFolder->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    QDialog::accept();
}
