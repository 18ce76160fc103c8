#pragma once

#include <QWizardPage>

class QRadioButton;

// Page 136 of the setup wizard: the welcome text, the licence agreement and the choice to
// accept it. Next is refused until the agreement is accepted.
class CWelcomePage final : public QWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWelcomePage)

public:
    static constexpr int PageId = 136;

    explicit CWelcomePage(QWidget *parent = nullptr);

    bool validatePage() override;

    static QString notAcceptedMessage(); // "You must accept the agreement", in Arabic

private:
    QRadioButton *m_accept = nullptr;
    QRadioButton *m_decline = nullptr;
};
