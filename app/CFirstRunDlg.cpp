/*
 * Asks the user for an installation folder by way of two callables handed to the constructor, one
 * that runs the setup program and one that picks a folder. Running the setup leaves m_folder
 * untouched; only openInstallation() sets it, after InstallationChoice has raised no objection,
 * and then accepts the dialog. folder() is therefore empty until the dialog is accepted. The two
 * static functions supply the callables that CMarqeloApp::construct() passes in.
 */
#include "CFirstRunDlg.h"

#include "FilePicker.h"
#include "InstallationChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

// Both callables are kept and called without a check when their button is clicked, so neither may
// be empty: calling an empty std::function throws.
CFirstRunDlg::CFirstRunDlg(SetupRunner runSetup, FolderPicker pickFolder, QWidget *parent)
    : QDialog(parent)
    , m_runSetup(std::move(runSetup))
    , m_pickFolder(std::move(pickFolder))
{
    setObjectName(QStringLiteral("firstRunDlg"));
    // The toolkit adds the program's name: "مجلد التثبيت — Marqelo".
    setWindowTitle(QStringLiteral("مجلد التثبيت"));
    setLayoutDirection(Qt::RightToLeft);

    m_text = new QLabel(QStringLiteral(
        "لا يوجد تثبيت لـ Marqelo في هذا المجلد، ولم يفتح تثبيت من قبل على هذا الجهاز.\n"
        "يمكنك إنشاء تثبيت جديد ببرنامج التنصيب، أو فتح مجلد تثبيت موجود."), this);
    m_text->setObjectName(QStringLiteral("firstRunText"));
    m_text->setWordWrap(true);
    // Wide enough that each of the two sentences keeps to a line.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(m_text->text().section(QLatin1Char('\n'), 0, 0)) + 8);

    m_create = new QPushButton(QStringLiteral("إنشاء تثبيت جديد..."), this);
    m_create->setObjectName(QStringLiteral("buttonCreate"));
    m_create->setAccessibleName(QStringLiteral("إنشاء تثبيت جديد"));
    m_create->setAccessibleDescription(QStringLiteral("يشغل برنامج التنصيب"));
    m_open = new QPushButton(QStringLiteral("فتح مجلد تثبيت موجود..."), this);
    m_open->setObjectName(QStringLiteral("buttonOpen"));
    m_open->setAccessibleName(QStringLiteral("فتح مجلد تثبيت موجود"));
    m_open->setAccessibleDescription(QStringLiteral("يختار مجلدا فيه الملف COM/pathes.txt"));
    m_cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    m_cancel->setObjectName(QStringLiteral("button2"));
    m_cancel->setAccessibleName(QStringLiteral("إلغاء"));
    // Return opens an existing folder rather than starting the setup program, unless another
    // button has the focus.
    m_open->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_create);
    buttons->addWidget(m_open);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);

    connect(m_create, &QPushButton::clicked, this, &CFirstRunDlg::createInstallation);
    connect(m_open, &QPushButton::clicked, this, &CFirstRunDlg::openInstallation);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFirstRunDlg::createInstallation()
{
    // The setup wizard has windows of its own; this one waits hidden, then offers to open
    // the installation just made.
    hide();
    QString error;
    const bool ran = m_runSetup(&error);
    show();
    if (!ran) {
        QMessageBox::warning(this, QStringLiteral("Marqelo"),
                             QStringLiteral("تعذر تشغيل برنامج التنصيب: %1").arg(error));
        return;
    }
    // A true result says only that the setup ran, not that it installed anything, so the new text
    // begins with "if" and leaves the folder to the user.
    m_text->setText(QStringLiteral("إذا انتهى التنصيب فاختر «فتح مجلد تثبيت موجود» ثم المجلد الذي ثبت فيه البرنامج."));
    m_open->setFocus();
}

void CFirstRunDlg::openInstallation()
{
    const QString folder = m_pickFolder(this);
    if (folder.isEmpty())
        return;
    // The refusal text is verdict and message in one: empty means the folder is acceptable. After
    // a refusal the dialog stays open for another choice.
    const QString refusal = InstallationChoice::refusal(folder);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Marqelo"), refusal);
        return;
    }
    // Made absolute because construct() compares it with the launch folder as text and then makes
    // it the current folder.
    m_folder = QDir(folder).absolutePath();
    accept();
}

CFirstRunDlg::SetupRunner CFirstRunDlg::setupBesideProgram()
{
    // False is returned only when the program could not be started. Its exit code is not looked
    // at, so a wizard the user cancelled also gives true.
    return [](QString *error) {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/marqelo-setup");
        QProcess setup;
        setup.setProcessChannelMode(QProcess::ForwardedChannels);
        setup.start(program, {});
        if (!setup.waitForStarted()) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(program), setup.errorString());
            return false;
        }
        // The wizard runs for as long as the user needs; this program's windows stay drawn.
        QEventLoop loop;
        QObject::connect(&setup, &QProcess::finished, &loop, &QEventLoop::quit);
        // A setup that has already ended would never send finished() to the loop, and exec() would
        // wait forever.
        if (setup.state() != QProcess::NotRunning)
            loop.exec();
        return true;
    };
}

CFirstRunDlg::FolderPicker CFirstRunDlg::systemFolderPicker()
{
    return [](QWidget *parent) {
        return FilePicker::existingFolder(parent, QStringLiteral("اختر مجلد تثبيت Marqelo"));
    };
}
