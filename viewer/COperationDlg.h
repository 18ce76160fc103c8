#pragma once

#include "ImageCommands.h"

#include <QDialog>
#include <QList>

class QWidget;

// The dialog of an image operation: one field per value, each the buddy of its label,
// filled with the defaults. values() gives them back in order (a choice as its index, a
// check box as 0 or 1).
class COperationDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COperationDlg)

public:
    COperationDlg(const QString &title, const QList<ParamSpec> &params, QWidget *parent = nullptr);
    QList<double> values() const;
    QList<QWidget *> fields() const { return m_fields; }

private:
    QList<ParamSpec> m_params;
    QList<QWidget *> m_fields;
};
