#pragma once

#include <QDialog>
#include <QString>

// A small window with the properties of one file (FileProperties): name, folder, kind, size,
// times, owner and permissions. The finder shows it on a right-button double-click.
class CFilePropertiesDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFilePropertiesDlg)

public:
    explicit CFilePropertiesDlg(const QString &path, QWidget *parent = nullptr);
};
