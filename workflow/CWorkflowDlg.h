#pragma once

#include <QDialog>
#include <QList>

#include "JobRegister.h"

class JobTableModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;
class QTableView;
class QToolButton;

// Print-job workflow dialog (dialog 202): the job register in a right-to-left grid edited in
// place, six buttons (New, Save, Modify, Delete, Print, Search) and the search criteria. The
// rules live in JobRegister; this window shows its rows and states and reports its messages.
// Modal; built anew for every opening, titled with the logged-in user's name.
//
// The grid shows the first page of jobs at once and reads the keys of the others right after
// it is first painted, so a register of a hundred thousand jobs opens as fast as a small one. Cells typed over and not stored are tinted and their rows marked;
// Search and closing the window ask before they drop them.
class CWorkflowDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWorkflowDlg)

public:
    // userName names the user whose rights apply (and titles the window).
    CWorkflowDlg(const QString &dataDir, const QString &userName, QWidget *parent = nullptr);
    ~CWorkflowDlg() override;

    JobRegister &jobRegister() { return m_register; }
    QTableView *grid() const { return m_grid; }

    // A column's width: 0 while it is hidden.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // Reads the rows after the first page now, when they have not been read yet.
    void readRest();

    // The buttons' actions.
    void addNew();
    void save();
    void modify();
    void remove();
    void print();
    void search();
    // The units window (the administrator's): the units new jobs offer.
    void editUnits();

    // Escape and the close box: asks first when typed texts would be lost.
    void reject() override;

protected:
    // Seams for the tests: a message, the delete question, and the print dialog (true when
    // the user chose to print on printer).
    virtual void showMessage(const QString &text);
    virtual bool confirm(const QString &question, const QString &caption);
    virtual bool choosePrinter(QPrinter *printer);
    // Shows the units window on units; true with *units as typed when the user saves them.
    virtual bool askUnits(QStringList *units);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid();
    QWidget *buildCriteria();
    void updateButtons();
    void report(const JobRegister::Result &result);
    void focusCell(int row, int column);
    // Ends the cell editor that is open, so that its text is in the row.
    void commitEditor();
    // true when nothing typed would be lost, or the user agreed to lose it.
    bool mayDropUnsaved();

    JobRegister m_register;
    JobTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QString m_openMessage; // shown once the window is up
    bool m_restScheduled = false; // the rest of the rows is read after the next paint

    QToolButton *m_new = nullptr;    // 1055
    QToolButton *m_save = nullptr;   // 1057
    QToolButton *m_modify = nullptr; // 1060
    QToolButton *m_delete = nullptr; // 1064
    QToolButton *m_print = nullptr;  // 1030
    QToolButton *m_search = nullptr; // 1065
    QToolButton *m_units = nullptr;
    QLabel *m_note = nullptr; // what the last Save or Modify stored

    QLineEdit *m_fromNumber = nullptr; // 1000
    QLineEdit *m_toNumber = nullptr;   // 1001
    QLineEdit *m_title = nullptr;      // 1002
    QLineEdit *m_owner = nullptr;      // 1003
    QCheckBox *m_useDates = nullptr;   // 1008
    QDateEdit *m_fromDate = nullptr;   // 1058
    QDateEdit *m_toDate = nullptr;     // 1059
    QComboBox *m_completion = nullptr; // 1010
    QComboBox *m_stage = nullptr;      // 1011
};
