#pragma once

#include <QDir>
#include <QString>

// The document of a basket window or a folder sheet: what its opener asked it to show. The
// opener fills it (from a workspace-bar source, the received-files command or a picked
// folder); the view reads it once, when it first shows, and never writes it.
struct CFVDoc
{
    static constexpr int ImageBasket = 5;
    static constexpr int TextBasket = 7;
    static constexpr int FolderSheet = 0; // no index file: every file of the folder

    // The title of the user's own received-files folder. Kept as it is written in stored
    // layouts and by older installations; it does not make a sheet the received-files sheet.
    static QString receivedFilesTitle() { return QStringLiteral("Recived Files"); }

    int m_nBasketKind = FolderSheet;
    QString m_strBasketFolder;
    QString m_strBasketIndex; // relative to the folder; empty for a folder sheet
    QString m_strBasketTitle;
    // Set only by the received-files command for the user's own folder (the only sheet whose
    // files may all be deleted). A source or a picked folder may carry any title, that one too.
    bool m_bReceivedFiles = false;

    QString indexPath() const { return QDir(m_strBasketFolder).filePath(m_strBasketIndex); }
    bool isReceivedFiles() const { return m_bReceivedFiles; }
};
