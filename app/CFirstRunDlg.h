#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// Shown when marqelo starts where there is no installation and none was opened before (a
// start from the desktop's menu on a new workstation): it offers to create an installation
// with the setup program or to open an existing installation folder. Accepted, folder() is the
// installation picked; rejected, the program ends.
class CFirstRunDlg final : public QDialog
{
    Q_OBJECT

public:
    // Starts the setup program and waits for it; false with *error when it could not run.
    using SetupRunner = std::function<bool(QString *error)>;
    // Asks the user for a folder; empty when cancelled.
    using FolderPicker = std::function<QString(QWidget *parent)>;

    CFirstRunDlg(SetupRunner runSetup, FolderPicker pickFolder, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }

    // The setup program beside marqelo (the package's, or the build's).
    static SetupRunner setupBesideProgram();
    static FolderPicker systemFolderPicker();

private:
    void createInstallation();
    void openInstallation();

    SetupRunner m_runSetup;
    FolderPicker m_pickFolder;
    QLabel *m_text = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_folder;
};
