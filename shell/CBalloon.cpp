/*
 * A popup that builds its labels in the constructor, is aligned, sized and placed by showAt(), and
 * then ends itself. The lifetime timer starts at construction, not at showing. Both the timer and
 * a mouse press end in close(), which deletes the object, so a caller must not use a kept pointer
 * after that. The window background is translucent; paintEvent() draws the rounded body.
 */
#include "CBalloon.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>

CBalloon::CBalloon(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("balloon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(QFont(QStringLiteral("Arial"), 12));
    setAccessibleName(title.trimmed());

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon203"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(IconSize, IconSize));
    icon->setFixedSize(IconSize, IconSize);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("balloonTitle"));
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("balloonText"));
    m_text->setTextFormat(Qt::PlainText);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(icon, 0, 0, Qt::AlignVCenter);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_text, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    for (QLabel *label : {m_title, m_text})
        label->setForegroundRole(QPalette::ToolTipText);

    // The balloon is the timer's context object, so a balloon clicked away earlier takes the
    // pending call with it.
    QTimer::singleShot(LifetimeMs, this, &QWidget::close);
}

QString CBalloon::title() const
{
    return m_title->text();
}

QString CBalloon::text() const
{
    return m_text->text();
}

void CBalloon::showAt(const QPoint &globalAnchor)
{
    // A label aligns plain text by the direction of its first letter, so a file name in
    // Latin letters on the first line would set every line from the left. The balloon's
    // lines follow the window's direction instead, as every other window does.
    const Qt::Alignment side = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel *label : {m_title, m_text})
        label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
    adjustSize();
    QRect frame(QPoint(), size());
    frame.moveBottomRight(globalAnchor);
    if (const QScreen *screen = QGuiApplication::screenAt(globalAnchor)) {
        const QRect available = screen->availableGeometry();
        // On a 1920-pixel screen starting at 0, a 300-pixel balloon gets a left edge within
        // 0..1620. The inner qMax keeps the upper bound from dropping below the lower one when the
        // balloon is wider than the screen.
        frame.moveLeft(qBound(available.left(), frame.left(), qMax(available.left(), available.right() - frame.width() + 1)));
        frame.moveTop(qBound(available.top(), frame.top(), qMax(available.top(), available.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
    show();
}

void CBalloon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels, so the widget's edge
    // does not cut it.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(path);
}

void CBalloon::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    close();
}
