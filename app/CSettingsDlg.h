#pragma once

#include <QDialog>
#include <functional>

class CGridCtrl;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
struct SystemSettings;

// The system settings dialog (dialog 181): shared folders, company name, basket sources,
// volume size and number, archive start date. It shows what SystemSettings reads and hands
// the controls' values back to it on Save; the data files are always those of the database
// folder given at construction, whatever the data-server field says. Save keeps the dialog
// open and says in the status line what it stored; Escape or the close box leaves without
// saving, and Return never closes it. "فك القفل" asks first, saying who holds the lock.
class CSettingsDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSettingsDlg)

public:
    // Asks the user for a folder, starting at current; an empty result means "cancelled".
    using FolderPicker = std::function<QString(QWidget *parent, const QString &current)>;

    CSettingsDlg(const QString &appDir, const QString &dataDir, QWidget *parent = nullptr);
    ~CSettingsDlg() override;

    // Replaces the platform folder browser (tests supply a path this way).
    void setFolderPicker(FolderPicker picker);

    // The values the controls hold now, as Save would write them.
    SystemSettings values() const;
    // Why something could not be read when the dialog opened; empty when all was read.
    QString loadWarning() const { return m_loadWarning; }

Q_SIGNALS:
    // After a Save that stored everything: the basket sources may have changed.
    void saved();

private:
    void buildGrid();
    QLineEdit *addFolderRow(QFormLayout *form, const QString &label, int editId, int buttonId,
                            const QString &buttonName);
    void pickFolderInto(QLineEdit *edit);
    void pickSourceFolder(int row, int column);
    void showValues(const SystemSettings &settings);
    void save();
    void resetLock();

    QString m_appDir;
    QString m_dataDir;
    QString m_loadWarning;
    FolderPicker m_pickFolder;

    QLineEdit *m_company = nullptr;
    QLineEdit *m_dataDirEdit = nullptr;
    QLabel *m_engine = nullptr;
    QLineEdit *m_serverDir = nullptr;
    QLineEdit *m_scanDir = nullptr;
    QLineEdit *m_faxDir = nullptr;
    QLineEdit *m_spareDir = nullptr;
    QComboBox *m_marking = nullptr;
    QLineEdit *m_volumeSize = nullptr;
    QLineEdit *m_currentVolume = nullptr;
    QDateEdit *m_startDate = nullptr;
    CGridCtrl *m_sources = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_status = nullptr;
};
