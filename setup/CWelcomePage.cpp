/*
 * Shows the licence text and lets the wizard go on only once it has been accepted. The two radio
 * buttons hold the whole state of the page, and validatePage() reads it when the user tries to
 * move forward. Nothing is stored elsewhere, so other code learns of the acceptance only by the
 * wizard having moved on.
 */
#include "CWelcomePage.h"

#include "SetupPageStyle.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Adjacent literals join into one string. A line break appears only where "\n" is written, so each
// clause is one long paragraph that the text box wraps to its width. The constructor decodes the
// bytes as UTF-8.
const char AgreementText[] =
    "MARQELO LICENCE AGREEMENT\n"
    "\n"
    "Please read this agreement before installing Marqelo.\n"
    "\n"
    "1. Marqelo is licensed, not sold, to the office that installs it. The office may install "
    "it on as many of its own workstations as it needs and may keep copies of the installation "
    "medium for that purpose.\n"
    "\n"
    "2. The documents, databases and files that the office archives with Marqelo belong to the "
    "office. Marqelo keeps them in ordinary folders and database files on the office's own "
    "computers and sends nothing elsewhere.\n"
    "\n"
    "3. The office is responsible for backing up its database folder and file-server folder "
    "and for choosing who may use the archive and with which permissions.\n"
    "\n"
    "4. Marqelo is provided \"as is\", without warranty of any kind. The authors are not liable "
    "for any loss of data, profit or time arising from its use or from the inability to use it.\n"
    "\n"
    "5. The office may not remove the copyright and licence notices from the program or its "
    "documentation.\n"
    "\n"
    "By choosing \"I Accept the Agreement\" you accept these terms on behalf of your office.\n";

} // namespace

CWelcomePage::CWelcomePage(QWidget *parent)
    : QWizardPage(parent)
{
    setObjectName(QStringLiteral("page136"));
    SetupPageStyle::paintWhite(this);

    auto *title = SetupPageStyle::titleLabel(QStringLiteral("Welcome to the Setup Wizard"), this);
    auto *intro = new QLabel(QStringLiteral("Marqelo will now set up  on your computer"), this);

    auto *agreement = new QPlainTextEdit(this);
    agreement->setObjectName(QStringLiteral("edit1017"));
    // Read-only still allows scrolling and selecting, which a disabled box would not.
    agreement->setReadOnly(true);
    agreement->setPlainText(QString::fromUtf8(AgreementText));
    agreement->setAccessibleName(QStringLiteral("License Agreement"));

    m_accept = new QRadioButton(QStringLiteral("I Accept the Agreement"), this);
    m_accept->setObjectName(QStringLiteral("radio1011"));
    m_decline = new QRadioButton(QStringLiteral("I Do Not Accept the Agreeement"), this);
    m_decline->setObjectName(QStringLiteral("radio1012"));
    // A button group is exclusive by default: checking one button clears the other, and the user
    // cannot leave both unchecked once one is set.
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_accept);
    choice->addButton(m_decline);
    m_decline->setChecked(true); // accepting is a deliberate act

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(intro);
    // The stretch factor gives the agreement box the spare height when the wizard grows.
    layout->addWidget(agreement, 1);
    layout->addWidget(m_accept);
    layout->addWidget(m_decline);
}

QString CWelcomePage::notAcceptedMessage()
{
    return QStringLiteral("You must accept the agreement");
}

bool CWelcomePage::validatePage()
{
    // QWizard calls this on Next and stays on the page when it returns false. Back and Cancel do
    // not come through here, so declining never traps the user.
    if (m_accept->isChecked())
        return true;
    QMessageBox::warning(this, QStringLiteral("Marqelo Setup"), notAcceptedMessage());
    return false;
}
