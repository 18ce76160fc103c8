#pragma once

#include "CScannerLink.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <optional>

class CommandTable;
class Profile;
class QWidget;
class ViewerCommands;

// The scanner commands of the main frame: "Select Source..." (32824) chooses the scanner and
// remembers it in the profile, "Acquire..." (32825) scans, showing a progress dialog that can
// cancel, and opens every page as a new image document "Acquired Image %d". Without SANE both
// commands do nothing.
class ScannerCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScannerCommands)

public:
    enum : int { SelectSource = 32824, Acquire = 32825 };

    struct Services
    {
        QWidget *frame = nullptr; // parent of the dialogs
        CommandTable *commands = nullptr;
        ViewerCommands *viewer = nullptr;
        Profile *profile = nullptr;
        std::function<void()> refresh; // re-evaluate command states
    };

    ScannerCommands(SaneCalls calls, Services services, QObject *parent = nullptr);
    ~ScannerCommands() override;

    void registerCommands();
    // The toolbar picture of Acquire: a flatbed scanner with its light bar.
    static QIcon acquireIcon();
    CScannerLink *link() { return &m_link; }
    QProgressDialog *progressDialog() const { return m_progress; }

    void selectSource();
    void acquire();

    // The selection dialog and messages, replaceable by tests. pickSource returns nothing
    // when the user cancels.
    std::function<std::optional<ScannerChoice>(const QList<ScanSource> &sources, const ScannerChoice &proposed)>
        pickSource;
    std::function<void(const QString &message)> inform;

Q_SIGNALS:
    // The acquisition has ended and every page it delivered is open.
    void acquisitionDone();

private:
    void pageArrived(const QImage &page);
    void batchEnded(const ScanBatchResult &result);

    Services m_s;
    CScannerLink m_link;
    QPointer<QProgressDialog> m_progress;
    bool m_batchRunning = false;
};
