#pragma once

#include "CScannerLink.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QListWidget;

// The choice of the scanner and how it scans: the scanners SANE lists, the proposed one
// selected, with the paper source (the glass or the feeder, as the selected scanner offers
// them), the scan mode and the resolution.
class CSelectSourceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectSourceDlg)

public:
    // paperSources gives the sources a scanner offers (CScannerLink::paperSources); it is asked
    // whenever another scanner is selected.
    using PaperSources = std::function<QStringList(const QString &device)>;

    CSelectSourceDlg(const QList<ScanSource> &sources, const ScannerChoice &proposed, QWidget *parent = nullptr,
                     PaperSources paperSources = {});

    ScannerChoice choice() const;

private:
    void showPaperSources(const QString &wanted);

    QList<ScanSource> m_sources;
    PaperSources m_paperSources;
    QListWidget *m_list = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_resolution = nullptr;
};
