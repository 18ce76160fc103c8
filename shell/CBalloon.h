#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;

// A reminder balloon: a small frameless popup with an icon, a title and a few lines of text,
// placed so that its bottom-right corner sits on an anchor point (clamped to the screen). It
// never takes the keyboard focus; a click closes it, and it closes by itself after a while.
// It deletes itself when closed.
class CBalloon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBalloon)

public:
    static constexpr int IconSize = 16;
    static constexpr int LifetimeMs = 60000;

    CBalloon(const QString &title, const QString &text, QWidget *parent = nullptr);

    QString title() const;
    QString text() const;

    // Shows the balloon with its bottom-right corner at globalAnchor.
    void showAt(const QPoint &globalAnchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
};
