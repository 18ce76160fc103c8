#pragma once

#include <QWizard>

class CInstallPage;
class CWelcomePage;

// Dialog 131, the setup wizard: the welcome/agreement page 136 and the installation page 138.
// Cancel (button, Escape or the close box) asks first and is ignored while installing.
// exec() returns Installed when the installation ran to its end, Accepted for Finish and
// Rejected for Cancel.
class CSetupWizard final : public QWizard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSetupWizard)

public:
    static constexpr int Installed = 2;

    CSetupWizard(const QString &sourceRoot, const QString &homeDir, QWidget *parent = nullptr);

    void reject() override;

    static QString cancelQuestion(); // "Are you sure you want to cancel?"

private:
    CWelcomePage *m_welcome = nullptr;
    CInstallPage *m_install = nullptr;
};
