#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;

// The administrator's list of the units a job is counted in ("نسخة", "رزمة", …): the ten unit
// fields of the register's settings row, one line each, the first being what every new job
// proposes. It shows and edits the texts only; the workflow window stores them.
class CJobUnitsDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CJobUnitsDlg)

public:
    // units: the ten fields as stored (an empty one as an empty text).
    explicit CJobUnitsDlg(const QStringList &units, QWidget *parent = nullptr);

    // The ten texts as the user left them.
    QStringList units() const;
    QLineEdit *unitEdit(int index) const { return m_edits.value(index); }

private:
    QList<QLineEdit *> m_edits;
};
