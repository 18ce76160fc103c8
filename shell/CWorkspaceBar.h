#pragma once

#include <QColor>
#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "LoginUser.h"
#include "MemoStore.h"
#include "ReceivedFilesWatch.h"
#include "ReminderSchedule.h"
#include "ReportRequest.h"
#include "WorkspaceSources.h"

class CArchiveTree;
class CBalloon;
class CGridCtrl;
class QMessageBox;
class QTabWidget;
class QTimer;

// The workspace bar: the docking side panel titled "Baskets" (command 32949) with three
// tabs, the archive tree, the basket sources of "Agencies.dat" (grid 333) and the logged-in
// user's memos (grid 3331, today's painted). It runs the workstation's two timers for as long
// as it exists, shown or hidden: the received-files timer announces each file that arrives in
// the user's received-files folder, once per name for the whole run; the reminder timer shows
// a balloon per memo due today on its second tick and again every 300 ticks of 5 seconds.
// The memos and the known files are read at creation only.
//
// Announcements are non-modal and there is never more than one announcement box open: further
// announcements wait and follow one after another, so that neither timer is held up. They open
// over the bar's window once it is on the screen, never before it (and so behind it).
// The windows that the bar's double-clicks open belong to other parts of the program: the bar
// says what to open through its signals.
class CWorkspaceBar final : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWorkspaceBar)

public:
    static constexpr int CommandId = 32949;
    static constexpr int SourcesGridId = 333;
    static constexpr int MemoGridId = 3331;
    static constexpr int MemoSnColumn = 7;
    static inline const QColor DueColour{220, 224, 255};
    static const QString Title;        // "السلال" (baskets)
    static const QString BalloonTitle; // " تنبيه "

    static const QString OpenMemoText; // the memo grid's context-menu entry

    // Builds the tabs, fills the three grids, takes the first look at the user's
    // received-files folder and starts both timers. currentUser is the application's
    // CurrentUser, kept by reference: the archive tree marks by its class list as it is now.
    CWorkspaceBar(const QString &dataDir, const LoginUser &currentUser, QWidget *parent = nullptr);
    CWorkspaceBar(const QString &dataDir, const LoginUser &&currentUser, QWidget *parent = nullptr) = delete;
    ~CWorkspaceBar() override;

    // 265 × 180, or wider where the tabs' captions need it, so that the bar opens with every
    // caption whole.
    QSize sizeHint() const override;

    // The memo rows' columns share the grid's width: the date keeps its whole text, the
    // other columns get what their texts need as far as the room goes.
    static QList<int> shareWidths(const QList<int> &needs, int available);

    QTabWidget *tabs() const { return m_tabs; }
    CArchiveTree *archiveTree() const { return m_archiveTree; }
    CGridCtrl *sourcesGrid() const { return m_sourcesGrid; }
    CGridCtrl *memoGrid() const { return m_memoGrid; }
    // The reminder balloons now on screen.
    QList<CBalloon *> balloons() const;
    // The announcement shown now, if any, and those waiting behind it.
    QMessageBox *announcementBox() const { return m_announcementBox; }
    QStringList pendingAnnouncements() const { return m_pendingAnnouncements; }

public Q_SLOTS:
    // The classification changed: read the archive tree again.
    void refreshArchiveTree();
    // The system settings were saved: read the basket sources again, so that a source
    // added there can be opened at once.
    void reloadSources();

Q_SIGNALS:
    // The archive tree asks for a report window on a class's cards.
    void reportRequested(const ReportRequest &request);
    // A double-click on a source row: open a basket or the folder view as described.
    void sourceOpenRequested(const SourceOpenRequest &request);
    // A right double-click on the sources grid: open the folder view on the folder the user
    // picked; an empty folder means the picker was cancelled (open the previous folder).
    void folderViewRequested(const QString &folder);
    // A double-click on a memo: open the memo dialog on the item row with this sn.
    void memoOpenRequested(int sn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the reminder balloons stack up from: the bar's bottom corner, or, while the bar
    // is hidden, the main window's.
    QPoint reminderAnchor() const;
    void createSourcesGrid();
    void fillSourcesGrid();
    void showSourceNames();
    void createMemoGrid();
    void fillMemoGrid();
    void fitMemoColumns();
    void openMemoRow(int row);
    void showMemoMenu(const QPoint &globalPos);
    void onSourceDoubleClicked(int row);
    void onReceivedFilesTimer();
    void onReminderTimer();
    void showReminders();
    void announce(const QString &text);
    void showNextAnnouncement();
    bool windowOnScreen() const;
    void showError(const QString &text);

    QString m_dataDir;
    const LoginUser &m_user;
    QTabWidget *m_tabs = nullptr;
    CArchiveTree *m_archiveTree = nullptr;
    CGridCtrl *m_sourcesGrid = nullptr;
    CGridCtrl *m_memoGrid = nullptr;
    QList<MemoRecord> m_dueMemos; // painted in the memo grid
    ReceivedFilesWatch m_watch;
    ReminderSchedule m_schedule;
    QTimer *m_reminderTimer = nullptr;      // 105
    QTimer *m_receivedFilesTimer = nullptr; // 32953
    QList<QPointer<CBalloon>> m_balloons;
    QPointer<QMessageBox> m_announcementBox;
    QPointer<QWidget> m_heldFor; // the window whose showing the announcements wait for
    QStringList m_pendingAnnouncements;
    QPointer<QMessageBox> m_errorBox;
};
