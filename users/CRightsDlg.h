#pragma once

#include <QDialog>
#include <QList>

#include "UserAdmin.h"

class QCheckBox;

// Rights dialog (dialog 204): one check box per print-job workflow right (ex1..ex8), opened
// from the users dialog to edit the rights of the user being entered or changed. It only
// edits the values it was given; the users dialog stores them with Save or Modify.
class CRightsDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRightsDlg)

public:
    explicit CRightsDlg(const WorkflowRights &rights, QWidget *parent = nullptr);

    // The boxes' current state; the caller takes it only when the dialog was accepted.
    WorkflowRights rights() const;

private:
    QList<QCheckBox *> m_boxes; // ex1..ex8, objectNames "check1003".."check1010"
};
