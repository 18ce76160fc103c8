#pragma once

#include <QDialog>
#include <QList>
#include <QSet>

#include "ClassificationStore.h"

class QTreeWidget;
class QTreeWidgetItem;

// Picks the parent of the class being entered in the classification dialog from the tree of
// classes, "الارشيف" at its top, instead of typing the parent's numeric code. The classes in
// excluded (the class being changed and those below it, which cannot be its parent) are left
// out with everything under them. Double-click or "اختيار" takes the highlighted class.
class CParentPickerDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CParentPickerDlg)

public:
    // rows in sn order; currentParent is the numeric code in the parent field (its class is
    // highlighted, the top "الارشيف" for 0 or an unknown code).
    CParentPickerDlg(const QList<ClassRow> &rows, const QSet<int> &excluded, int currentParent,
                     QWidget *parent = nullptr);

    // The chosen parent: its code text ("0" for the top) and name ("الارشيف" for the top).
    QString chosenCode() const;
    QString chosenName() const;

private:
    QTreeWidget *m_tree = nullptr;
};
