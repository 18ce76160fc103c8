#pragma once

#include <QDialog>
#include <QList>

class QListWidget;

// The palette of a picture: its colours as swatches, loaded from or saved to a *.pal file.
// On OK the shown colours replace the picture's palette entry by entry.
class CPaletteDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPaletteDlg)

public:
    CPaletteDlg(const QList<quint32> &colours, QWidget *parent = nullptr);
    const QList<quint32> &colours() const { return m_colours; }
    bool changed() const { return m_changed; }

    void load(const QString &path);
    void save(const QString &path);

private:
    void show(const QList<quint32> &colours);

    QList<quint32> m_colours;
    QListWidget *m_swatches;
    bool m_changed = false;
};
