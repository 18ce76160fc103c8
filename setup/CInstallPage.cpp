#include "CInstallPage.h"

#include "DateField.h"
#include "FilePicker.h"
#include "SetupInstaller.h"
#include "SetupPageStyle.h"

#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>

namespace {

const QString Caption = QStringLiteral("تنصيب Marqelo");

QLabel *labelFor(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The buddy link ties the caption to its field, for screen readers too.
    label->setBuddy(field);
    return label;
}

// Waits while the window keeps handling its events, so it repaints and stays responsive
// during the paced installation.
void waitResponsive(int ms)
{
    // The single-shot timer ends this local loop after ms milliseconds. Clicks and keys are
    // handled meanwhile, so whatever must not happen during the installation has to be blocked by
    // setInstalling().
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

CInstallPage::CInstallPage(const QString &sourceRoot, const QString &homeDir, QWidget *parent)
    : QWizardPage(parent)
    , m_sourceRoot(sourceRoot)
    , m_homeDir(homeDir)
{
    setObjectName(QStringLiteral("page138"));
    SetupPageStyle::paintWhite(this);

    auto *title = SetupPageStyle::titleLabel(QStringLiteral("مرحبًا بك في تنصيب Marqelo"), this);
    title->setObjectName(QStringLiteral("static1018"));

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edit1017"));
    m_browse = new QPushButton(QStringLiteral("...."), this);
    m_browse->setObjectName(QStringLiteral("button1026"));
    m_browse->setAccessibleName(QStringLiteral("اختيار مجلد البرنامج"));
    m_browse->setToolTip(QStringLiteral("اختيار مجلد البرنامج"));

    m_startDate = new DateField(QDate::currentDate(), this);
    m_startDate->setObjectName(QStringLiteral("date1022"));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("editAdminPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("editAdminPasswordConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);

    m_install = new QPushButton(QStringLiteral("تنصيب"), this);
    m_install->setObjectName(QStringLiteral("button1025"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress1027"));
    m_progress->setRange(0, SetupInstaller::ProgressMax);
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);

    auto *fields = new QGridLayout;
    fields->addWidget(labelFor(QStringLiteral("مجلد البرنامج"), m_folder, this), 0, 0);
    fields->addLayout(folderRow, 0, 1);
    fields->addWidget(labelFor(QStringLiteral("تاريخ بداية الأرشيف"), m_startDate, this), 1, 0);
    fields->addWidget(m_startDate, 1, 1, Qt::AlignLeft);
    fields->addWidget(labelFor(QStringLiteral("كلمة مرور مدير النظام MASTER"), m_password, this), 2, 0);
    fields->addWidget(m_password, 2, 1);
    fields->addWidget(labelFor(QStringLiteral("تأكيد كلمة المرور"), m_confirm, this), 3, 0);
    fields->addWidget(m_confirm, 3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addLayout(fields);
    layout->addSpacing(12);
    layout->addWidget(m_install, 0, Qt::AlignLeft);
    layout->addWidget(m_progress);
    layout->addStretch(1);

    connect(m_browse, &QPushButton::clicked, this, &CInstallPage::browse);
    connect(m_install, &QPushButton::clicked, this, &CInstallPage::install);
}

QString CInstallPage::proposedFolder(const QString &parentFolder)
{
    // cleanPath() removes the doubled slash when the parent ends in one: "/home/office/" gives
    // "/home/office/Archive".
    return QDir::cleanPath(parentFolder + QStringLiteral("/Archive"));
}

void CInstallPage::initializePage()
{
    // QWizard calls this whenever the page is entered through Next, so going back and forward
    // again replaces an edited folder with the proposal under m_homeDir.
    proposeFolder(m_homeDir);
}

void CInstallPage::proposeFolder(const QString &parentFolder)
{
    const QString folder = proposedFolder(parentFolder);
    // mkpath() also makes missing parents and succeeds when the folder already exists. A failure
    // only warns: the path is still shown below, so the user can correct it.
    if (!QDir().mkpath(folder))
        showMessage(QStringLiteral("تعذر إنشاء المجلد %1").arg(QDir::toNativeSeparators(folder)),
                    true);
    m_folder->setText(QDir::toNativeSeparators(folder));
}

void CInstallPage::browse()
{
    const QString chosen = FilePicker::existingFolder(this, FilePicker::folderTitle());
    // An empty result leaves the current folder text as it was.
    if (!chosen.isEmpty())
        proposeFolder(chosen);
}

void CInstallPage::showMessage(const QString &text, bool arabic)
{
    QMessageBox box(QMessageBox::Warning, Caption, text, QMessageBox::Ok, this);
    if (arabic)
        box.setLayoutDirection(Qt::RightToLeft);
    box.exec();
}

void CInstallPage::setInstalling(bool on)
{
    // CSetupWizard::reject() reads this flag through isInstalling(). Disabling the Cancel button
    // alone would not stop Escape or the close box.
    m_installing = on;
    for (QWidget *w : {static_cast<QWidget *>(m_folder), static_cast<QWidget *>(m_browse),
                       static_cast<QWidget *>(m_startDate), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_confirm), static_cast<QWidget *>(m_install)})
        w->setEnabled(!on);
    // wizard() is null while the page belongs to no wizard, and then there are no buttons to
    // switch.
    if (QWizard *w = wizard()) {
        for (const QWizard::WizardButton which :
             {QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton})
            w->button(which)->setEnabled(!on);
    }
}

void CInstallPage::install()
{
    // The comparison comes before anything is handed to the installer. Two empty fields count as
    // equal here.
    if (m_password->text() != m_confirm->text()) {
        showMessage(QStringLiteral("كلمتا المرور غير متطابقتين"), true);
        m_password->setFocus();
        return;
    }

    SetupInstaller::Options options;
    options.sourceRoot = m_sourceRoot;
    // The field shows native separators, whereas the installer gets "/" separators and no
    // surrounding blanks.
    options.targetRoot = QDir::fromNativeSeparators(m_folder->text().trimmed());
    options.startDate = m_startDate->date();
    options.adminPassword = m_password->text();

    SetupInstaller::Feedback feedback;
    feedback.progress = [this](int position) { m_progress->setValue(position); };
    feedback.pause = waitResponsive;

    m_progress->setValue(0);
    m_progress->show();
    // The page is locked before the call and unlocked right after it, before any message. The
    // focus changes further down rely on that, since a disabled field cannot take the focus.
    setInstalling(true);
    const SetupInstaller::Result result = SetupInstaller::install(options, feedback);
    setInstalling(false);

    if (result.ok()) {
        QMessageBox box(QMessageBox::Information, Caption, SetupInstaller::finishedMessage(),
                        QMessageBox::Ok, this);
        box.setLayoutDirection(Qt::RightToLeft);
        box.exec();
        // Emitted only after the closing message is dismissed, because the wizard answers the
        // signal by closing itself.
        emit installed();
        return;
    }
    m_progress->hide();
    showMessage(result.message, true);
    // Focus goes to the field the user has to correct. The folder text is also selected, so typing
    // replaces it; other outcomes show just the message.
    switch (result.outcome) {
    case SetupInstaller::Outcome::TargetMissing:
    case SetupInstaller::Outcome::TargetUnusable:
        m_folder->setFocus();
        m_folder->selectAll();
        break;
    case SetupInstaller::Outcome::PasswordRequired:
        m_password->setFocus();
        break;
    default:
        break;
    }
}
