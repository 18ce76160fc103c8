#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class QListWidget;

// The capture dialog (138): "Desktop" for the whole screen, then the program's own visible
// windows with a title and a client area larger than 4 x 4 pixels. chosenRect() is the area
// to copy, in screen coordinates, not yet clipped to the screen.
class CCaptureDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCaptureDlg)

public:
    struct Entry
    {
        QString title;
        QRect rect;
        QWidget *window = nullptr; // null for the desktop
    };

    explicit CCaptureDlg(QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    Entry chosen() const;

    // The windows that may be captured, as listed after "Desktop" (at most 253).
    static QList<Entry> windows(const QWidget *except);
    // rect clipped to the screen; the part beyond a left or top edge is dropped.
    static QRect clipped(const QRect &rect, const QSize &screen);

private:
    QListWidget *m_list;
    QList<Entry> m_entries;
};
