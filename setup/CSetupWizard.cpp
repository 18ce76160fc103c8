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
    setWindowTitle(QStringLiteral("تنصيب Marqelo"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);

    const struct
    {
        WizardButton which;
        QString text;
        int id;
    } buttons[] = {
        {BackButton, QStringLiteral("السابق"), 12323},
        {NextButton, QStringLiteral("التالي"), 12324},
        {FinishButton, QStringLiteral("إنهاء"), 12325},
        {CancelButton, QStringLiteral("إلغاء"), 2},
    };
    for (const auto &b : buttons) {
        setButtonText(b.which, b.text);
        button(b.which)->setObjectName(QStringLiteral("button%1").arg(b.id));
    }

    setPage(CWelcomePage::PageId, m_welcome);
    setPage(CInstallPage::PageId, m_install);
    setStartId(CWelcomePage::PageId);
    resize(560, 440);

    connect(m_install, &CInstallPage::installed, this, [this] { done(Installed); });
}

QString CSetupWizard::cancelQuestion()
{
    return QStringLiteral("هل تريد إلغاء التنصيب؟");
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
