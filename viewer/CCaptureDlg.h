#pragma once

#include "WindowList.h"

#include <QDialog>
#include <QList>
#include <QRect>

class QListWidget;

// The capture dialog (138): "Desktop" for the whole screen, selected at first, then the
// top-level windows of the session that may be captured (WindowList::capturable). chosen()
// is the area to copy, in screen coordinates, not yet clipped to the screen.
class CCaptureDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCaptureDlg)

public:
    struct Entry
    {
        QString title;
        QRect rect;
        quint64 window = 0; // 0 for the desktop
    };

    explicit CCaptureDlg(QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    Entry chosen() const;
    // Every entry as listed: the desktop first.
    const QList<Entry> &entries() const { return m_entries; }

private:
    QListWidget *m_list;
    QList<Entry> m_entries;
};
