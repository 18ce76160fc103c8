#pragma once

#include "CScannerLink.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The choice of the scanner and how it scans: the scanners SANE lists, the proposed one
// selected, with the paper source (the glass or the feeder, as the selected scanner offers
// them), the scan mode and the resolution. «تحديث القائمة» looks for scanners again (one
// switched on since the list was made), keeping the one selected when it is still there.
class CSelectSourceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectSourceDlg)

public:
    // paperSources gives the sources a scanner offers (CScannerLink::paperSources); it is asked
    // whenever another scanner is selected.
    using PaperSources = std::function<QStringList(const QString &device)>;
    // The scanners found when looking again (CScannerLink::rescan); without it there is no
    // refresh button.
    using RefreshSources = std::function<QList<ScanSource>()>;

    CSelectSourceDlg(const QList<ScanSource> &sources, const ScannerChoice &proposed, QWidget *parent = nullptr,
                     PaperSources paperSources = {}, RefreshSources refresh = {});

    ScannerChoice choice() const;

private:
    void showPaperSources(const QString &wanted);
    // Lists sources, selecting device when it is among them (else the first).
    void showSources(const QList<ScanSource> &sources, const QString &device);
    void refreshSources();

    QList<ScanSource> m_sources;
    PaperSources m_paperSources;
    RefreshSources m_refresh;
    QListWidget *m_list = nullptr;
    QLabel *m_none = nullptr;
    QPushButton *m_select = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_resolution = nullptr;
};
