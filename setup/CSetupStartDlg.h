#pragma once

#include <QDialog>

// Dialog 102, the first window of the setup program: a picture and the button that opens the
// setup wizard. When the wizard closes through Finish or Cancel it says so and the dialog
// closes; after an installation the wizard has already said that it finished.
class CSetupStartDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSetupStartDlg)

public:
    CSetupStartDlg(const QString &sourceRoot, const QString &homeDir, QWidget *parent = nullptr);

    static QPixmap picture();

private:
    void runWizard();

    QString m_sourceRoot;
    QString m_homeDir;
};
