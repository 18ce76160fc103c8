#pragma once

#include <QObject>
#include <QString>

class CArchiveSearchDlg;
class CCardDlg;
class CClassDlg;
class CClassPickerDlg;
class CommandTable;
class FrameActions;
class Profile;
class QWidget;
struct LoginUser;
struct ReportRequest;

// The dialogs the frame's commands open, with those commands; owns the class and card dialogs.
class FrameDialogs final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameDialogs)

public:
    struct Services
    {
        QWidget *frame = nullptr; // parent of every dialog
        CommandTable *commands = nullptr;
        FrameActions *actions = nullptr; // the card grids' context menus
        QString appDir;
        QString dataDir;
        QString serverDir;
        LoginUser *currentUser = nullptr; // the application's record, which outlives the frame
        Profile *profile = nullptr;       // the search dialog's stored switches
        CClassPickerDlg *classPicker = nullptr;
    };

    FrameDialogs(Services services, QObject *parent);

    // Classification, users, archive search, the card and its row commands, print jobs and
    // search in the computer. The handlers reach the dialogs only when invoked, so this may
    // come before createDialogs().
    void registerCommands();
    // The classification and card dialogs, created hidden and only shown and hidden afterwards.
    void createDialogs();

    CClassDlg *classDialog() const { return m_classDlg; }
    CCardDlg *cardDialog() const { return m_cardDlg; }

    // Opens memo rowKey of the workspace bar or the card, modally.
    void openMemo(int rowKey);
    // Hands over a copy list that an earlier run wrote and never gave to the copy program (it
    // stopped in between); any message about it is shown over the frame.
    void handOverLeftCopies();

Q_SIGNALS:
    // The search dialog asks for a report window.
    void reportRequested(const ReportRequest &request);

private:
    void showCardDialog();
    void showSearchDialog();
    // Modal; the selection it hands over becomes new rows of the card, which is then shown.
    void openFileFinder(QWidget *parent);
    // The user's name as his row stores it (the login name when none), which memos and print
    // jobs go by.
    QString storedUserName() const;

    Services m_s;
    CClassDlg *m_classDlg = nullptr;
    CCardDlg *m_cardDlg = nullptr;
    CArchiveSearchDlg *m_searchDlg = nullptr; // created on first use
};
