#pragma once

#include "CScannerLink.h"

#include <QDialog>

class QComboBox;
class QListWidget;

// The choice of the scanner and how it scans: the scanners SANE lists, the proposed one
// selected, with the scan mode and resolution.
class CSelectSourceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectSourceDlg)

public:
    CSelectSourceDlg(const QList<ScanSource> &sources, const ScannerChoice &proposed, QWidget *parent = nullptr);

    ScannerChoice choice() const;

private:
    QList<ScanSource> m_sources;
    QListWidget *m_list = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_resolution = nullptr;
};
