/*
 * Joins the agreement page and the installation page into one wizard and decides how it may close.
 * A finished installation closes it with its own result code, while cancelling passes through
 * reject().
 */
#include "CSetupWizard.h"

#include "CInstallPage.h"
#include "CWelcomePage.h"

#include <QAbstractButton>
#include <QMessageBox>

CSetupWizard::CSetupWizard(const QString &sourceRoot, const QString &homeDir, QWidget *parent)
    : QWizard(parent)
    , m_welcome(new CWelcomePage(this))
    , m_install(new CInstallPage(sourceRoot, homeDir, this))
{
    setObjectName(QStringLiteral("dialog131"));
    setWindowTitle(QStringLiteral("Marqelo Setup"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);

    const struct
    {
        WizardButton which;
        const char *text;
        int id;
    } buttons[] = {
        {BackButton, "< Back", 12323},
        {NextButton, "Next >", 12324},
        {FinishButton, "Finish", 12325},
        {CancelButton, "Cancel", 2},
    };
    for (const auto &b : buttons) {
        setButtonText(b.which, QString::fromLatin1(b.text));
        button(b.which)->setObjectName(QStringLiteral("button%1").arg(b.id));
    }

    // By default QWizard moves to the next higher page id, so 136 leads to 138.
    setPage(CWelcomePage::PageId, m_welcome);
    setPage(CInstallPage::PageId, m_install);
    setStartId(CWelcomePage::PageId);
    resize(560, 440);

    // done() does not pass through reject(), so no cancel question appears after an installation.
    connect(m_install, &CInstallPage::installed, this, [this] { done(Installed); });
}

QString CSetupWizard::cancelQuestion()
{
    return QStringLiteral("Are you sure you want to cancel?");
}

void CSetupWizard::reject()
{
    // Events still arrive during the installer's pauses, so a close request must be dropped here.
    if (m_install->isInstalling())
        return;
    // No is the default button, so a stray Enter keeps the wizard open.
    if (QMessageBox::question(this, windowTitle(), cancelQuestion(),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        QWizard::reject();
}
