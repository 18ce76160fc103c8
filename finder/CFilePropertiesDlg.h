#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

// A small window with the properties of one file (FileProperties): name, folder, kind, size,
// times, owner and permissions. The finder shows it on a right-button double-click.
class CFilePropertiesDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFilePropertiesDlg)

public:
    // localPath: the bytes that name the file where path's text does not (FileProperties::of).
    explicit CFilePropertiesDlg(const QString &path, const QByteArray &localPath = {}, QWidget *parent = nullptr);
};
