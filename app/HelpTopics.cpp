/*
 * Turns the widget that has the focus into an address inside the manual. anchorFor climbs from
 * that widget through its parents, asking anchorOfClass about each one's class and base classes,
 * and anchorOfClass scans the fixed table. Independently of that, manualFolders gives the
 * candidate folders, manualFile picks the first that holds the wanted language, and manualUrl
 * joins that file with the anchor. The table is built on first use and is the state kept between
 * calls.
 */
#include "HelpTopics.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

namespace HelpTopics {

const QList<Topic> &topics()
{
    // Parts of a window (its grids, bars and the pop-ups it owns) lead to the window's section;
    // a dialog that only serves another window (the parent picker, the copy-out folder) leads
    // to the section of the window it serves.
    static const QList<Topic> table = {
        {"CMainFrame", "main-window"},
        {"CWorkspaceBar", "workspace-bar"},
        {"CArchiveTree", "workspace-bar"},
        {"CBalloon", "workspace-bar"},
        {"CMemoDlg", "memos"},
        {"CLoginDlg", "login"},
        {"CFirstRunDlg", "first-run"},
        {"CSettingsDlg", "settings"},
        {"CClassDlg", "classification"},
        {"CParentPickerDlg", "classification"},
        {"CCardDlg", "card"},
        {"CardClassList", "card"},
        {"CardFilesGrid", "card"},
        {"CardTextsGrid", "card"},
        {"CClassPickerDlg", "class-picker"},
        {"CFV", "basket"},
        {"CFileInfoDlg", "file-info"},
        {"CFilePropertiesDlg", "file-info"},
        {"CFT", "folder-sheet"},
        {"CFindInComputerDlg", "find-in-computer"},
        {"CArchiveSearchDlg", "search"},
        {"CFReport", "report"},
        {"CCopyToFolderDlg", "report"},
        {"CBrow", "browser"},
        {"CDemoView", "viewer"},
        {"CHistogramBar", "viewer"},
        {"COperationDlg", "viewer"},
        {"CTextToolDlg", "viewer"},
        {"CCaptureDlg", "viewer"},
        {"CPaletteDlg", "viewer"},
        {"CViewPrintPreview", "viewer"},
        {"CSelectSourceDlg", "scanner"},
        {"CTransferDlg", "transfer"},
        {"CWorkflowDlg", "workflow"},
        {"CJobUnitsDlg", "workflow"},
        {"CUsersDlg", "users"},
        {"CRightsDlg", "users"},
        {"CArchiveAuditDlg", "audit"},
        {"CSetupWizard", "installing"},
        {"CSetupStartDlg", "installing"},
        {"CWelcomePage", "installing"},
        {"CInstallPage", "installing"},
        {"TextPadWindow", "text-editor"},
    };
    return table;
}

QString anchorOfClass(const QString &windowClass)
{
    // The match is exact and case-sensitive and the first row wins, so a second row for the same
    // class would have no effect.
    for (const Topic &topic : topics())
        if (windowClass == QLatin1String(topic.windowClass))
            return QString::fromLatin1(topic.anchor);
    return {};
}

QString anchorFor(const QObject *focus)
{
    // The nearest object wins, and its base classes are tried before its parent. For a QLineEdit
    // in CSettingsDlg, QLineEdit, QWidget and QObject have no row, so the climb goes on to the
    // dialog and gives "settings". A null focus skips the loop.
    for (const QObject *object = focus; object; object = object->parent()) {
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
            const QString anchor = anchorOfClass(QString::fromLatin1(meta->className()));
            if (!anchor.isEmpty())
                return anchor;
        }
    }
    return {};
}

QString manualFile(const QStringList &folders, const QString &language)
{
    // The order of folders is the preference: an earlier folder without this language is passed
    // over for a later one that has it.
    for (const QString &folder : folders) {
        const QString file = folder + u'/' + language + QStringLiteral("/index.html");
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

QStringList manualFolders()
{
    // Each folder is listed when the build defines its macro; with neither defined the list is
    // empty and manualFile finds nothing.
    QStringList folders;
#ifdef MARQELO_MANUAL_INSTALLED_DIR
    folders << QStringLiteral(MARQELO_MANUAL_INSTALLED_DIR);
#endif
#ifdef MARQELO_MANUAL_SOURCE_DIR
    folders << QStringLiteral(MARQELO_MANUAL_SOURCE_DIR);
#endif
    return folders;
}

QUrl manualUrl(const QString &file, const QString &anchor)
{
    // fromLocalFile keeps a # in a folder name as part of the path, which is why the anchor is set
    // separately as the fragment.
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

} // namespace HelpTopics
