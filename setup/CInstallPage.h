#pragma once

#include <QWizardPage>

class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Page 138 of the setup wizard: the installation folder (proposed as the user's home folder
// + "/Archive", created at once), the archive start date, the administrator's password and
// the Install button that runs SetupInstaller with a visible, paced progress bar.
class CInstallPage final : public QWizardPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CInstallPage)

public:
    static constexpr int PageId = 138;

    // sourceRoot: the folder holding Disk1..Disk3. homeDir: where the proposed installation
    // folder is made.
    CInstallPage(const QString &sourceRoot, const QString &homeDir, QWidget *parent = nullptr);

    void initializePage() override;
    bool isInstalling() const { return m_installing; }

    static QString proposedFolder(const QString &parentFolder); // parentFolder + "/Archive"

Q_SIGNALS:
    // The installation completed and the closing message was shown; the setup program ends.
    void installed();

private:
    void browse();
    void install();
    void setInstalling(bool on);
    void proposeFolder(const QString &parentFolder);
    void showMessage(const QString &text, bool arabic);

    QString m_sourceRoot;
    QString m_homeDir;
    bool m_installing = false;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QDateEdit *m_startDate = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_install = nullptr;
    QProgressBar *m_progress = nullptr;
};
