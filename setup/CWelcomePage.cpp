#include "CWelcomePage.h"

#include "SetupPageStyle.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

const char AgreementText[] =
    "اتفاقية ترخيص Marqelo\n"
    "\n"
    "اقرأ هذه الاتفاقية قبل تنصيب Marqelo.\n"
    "\n"
    "1. يُرخَّص Marqelo ولا يُباع للمكتب الذي ينصّبه. للمكتب أن ينصّبه على ما يحتاج إليه من حواسيبه، "
    "وأن يحتفظ لذلك بنسخ من وسيط التنصيب.\n"
    "\n"
    "2. الوثائق وقواعد البيانات والملفات التي يؤرشفها المكتب بـ Marqelo ملك للمكتب. يحفظها Marqelo "
    "في مجلدات وملفات قواعد بيانات عادية على حواسيب المكتب نفسه، ولا يرسل منها شيئًا إلى أي جهة أخرى.\n"
    "\n"
    "3. المكتب مسؤول عن النسخ الاحتياطي لمجلد قاعدة البيانات ومجلد خادم الملفات، وعن تحديد من يستعمل "
    "الأرشيف وبأي صلاحيات.\n"
    "\n"
    "4. يقدَّم Marqelo \"كما هو\" دون أي ضمان. لا يتحمل مؤلفوه مسؤولية أي فقد للبيانات أو الربح أو "
    "الوقت ينشأ عن استعماله أو عن تعذر استعماله.\n"
    "\n"
    "5. لا يجوز للمكتب أن يزيل إشعارات حقوق النشر والترخيص من البرنامج أو من وثائقه.\n"
    "\n"
    "باختيارك \"أوافق على الاتفاقية\" تقبل هذه الشروط نيابة عن مكتبك.\n";

} // namespace

CWelcomePage::CWelcomePage(QWidget *parent)
    : QWizardPage(parent)
{
    setObjectName(QStringLiteral("page136"));
    SetupPageStyle::paintWhite(this);

    auto *title = SetupPageStyle::titleLabel(QStringLiteral("مرحبًا بك في معالج التنصيب"), this);
    auto *intro = new QLabel(QStringLiteral("سيُنصَّب Marqelo الآن على حاسوبك"), this);

    auto *agreement = new QPlainTextEdit(this);
    agreement->setObjectName(QStringLiteral("edit1017"));
    agreement->setReadOnly(true);
    // Every paragraph starts at the right edge and reads right to left, also one that starts
    // with the product's name or a number: the plain-text layout would otherwise take each
    // paragraph's direction from its first letter and mirror a relative alignment once more.
    QTextOption option = agreement->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
    agreement->document()->setDefaultTextOption(option);
    agreement->setPlainText(QString::fromUtf8(AgreementText));
    agreement->setAccessibleName(QStringLiteral("اتفاقية الترخيص"));

    m_accept = new QRadioButton(QStringLiteral("أوافق على الاتفاقية"), this);
    m_accept->setObjectName(QStringLiteral("radio1011"));
    m_decline = new QRadioButton(QStringLiteral("لا أوافق على الاتفاقية"), this);
    m_decline->setObjectName(QStringLiteral("radio1012"));
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_accept);
    choice->addButton(m_decline);
    m_decline->setChecked(true); // accepting is a deliberate act

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addWidget(agreement, 1);
    layout->addWidget(m_accept);
    layout->addWidget(m_decline);
}

QString CWelcomePage::notAcceptedMessage()
{
    return QStringLiteral("لا يتم التنصيب دون الموافقة على الاتفاقية");
}

bool CWelcomePage::validatePage()
{
    if (m_accept->isChecked())
        return true;
    QMessageBox::warning(this, QStringLiteral("تنصيب Marqelo"), notAcceptedMessage());
    return false;
}
