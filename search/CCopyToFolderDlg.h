#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// Dialog 198 "نسخ الى مجلد": asks for the folder that report items are copied to. On OK the
// folder is created when missing (with its missing parents) and, when asked, opened in the file browser; the
// dialog is then accepted and folder() holds the path. An empty or relative path, or a folder
// that cannot be made, keeps the dialog open with a message.
class CCopyToFolderDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCopyToFolderDlg)

public:
    explicit CCopyToFolderDlg(QWidget *parent = nullptr);

    QString folder() const;
    QLineEdit *folderEdit() const { return m_folder; }
    QCheckBox *openFolderCheck() const { return m_openFolder; }

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit *m_folder = nullptr;
    QCheckBox *m_openFolder = nullptr;
};
