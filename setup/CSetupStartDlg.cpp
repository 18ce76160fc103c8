#include "CSetupStartDlg.h"

#include "CSetupWizard.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

CSetupStartDlg::CSetupStartDlg(const QString &sourceRoot, const QString &homeDir,
                               QWidget *parent)
    : QDialog(parent)
    , m_sourceRoot(sourceRoot)
    , m_homeDir(homeDir)
{
    setObjectName(QStringLiteral("dialog102"));
    setWindowTitle(QStringLiteral("تنصيب Marqelo ......."));

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("bitmap136"));
    image->setPixmap(picture());
    image->setAccessibleName(QStringLiteral("Marqelo"));

    auto *start = new QPushButton(QStringLiteral("تنصيب برنامج Marqelo"), this);
    start->setObjectName(QStringLiteral("button1006"));
    start->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(start, &QPushButton::clicked, this, &CSetupStartDlg::runWizard);
}

QPixmap CSetupStartDlg::picture()
{
    QPixmap pixmap(420, 170);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pixmap.height());
    sky.setColorAt(0, QColor(32, 74, 135));
    sky.setColorAt(1, QColor(14, 36, 72));
    painter.fillRect(pixmap.rect(), sky);

    // A stack of filed cards.
    for (int i = 0; i < 3; ++i) {
        const QRectF card(300 + i * 14, 36 + i * 16, 70, 90);
        painter.setPen(QPen(QColor(70, 70, 70), 1.5));
        painter.setBrush(QColor(250, 250, 245));
        painter.drawRect(card);
        painter.setPen(QPen(QColor(180, 180, 180), 2));
        for (int y = 18; y < 80; y += 12)
            painter.drawLine(QPointF(card.left() + 8, card.top() + y),
                             QPointF(card.right() - 8, card.top() + y));
    }

    QFont font = painter.font();
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(28, 30, 260, 60), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Marqelo"));
    font.setPixelSize(18);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(200, 218, 240));
    painter.drawText(QRectF(30, 92, 260, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("أرشفة الوثائق"));
    return pixmap;
}

void CSetupStartDlg::runWizard()
{
    CSetupWizard wizard(m_sourceRoot, m_homeDir, this);
    const int result = wizard.exec();
    if (result != CSetupWizard::Installed) {
        QMessageBox::information(this, windowTitle(),
                                 result == QDialog::Accepted ? QStringLiteral("انتهى التنصيب")
                                                             : QStringLiteral("ألغي التنصيب"));
    }
    accept();
}
