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

    // The buttons' actions.
    void addNew();
    void save();
    void modify();
    void remove();
    void print();
    void search();

protected:
    // Seams for the tests: a message, the delete question, and the print dialog (true when
    // the user chose to print on printer).
    virtual void showMessage(const QString &text);
    virtual bool confirm(const QString &question, const QString &caption);
    virtual bool choosePrinter(QPrinter *printer);

    void showEvent(QShowEvent *event) override;

private:
    void buildGrid();
    QWidget *buildCriteria();
    void updateButtons();
    void report(const JobRegister::Result &result);
    void focusCell(int row, int column);

    JobRegister m_register;
    JobTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QString m_openMessage; // shown once the window is up

    QToolButton *m_new = nullptr;    // 1055
    QToolButton *m_save = nullptr;   // 1057
    QToolButton *m_modify = nullptr; // 1060
    QToolButton *m_delete = nullptr; // 1064
    QToolButton *m_print = nullptr;  // 1030
    QToolButton *m_search = nullptr; // 1065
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
