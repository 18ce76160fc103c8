#pragma once

#include <QString>
#include <QUrl>

// The decisions of the browser windows, with no web engine: which address a chosen file
// opens, under which name a shown page is saved, and the messages the window shows about a
// save.
namespace BrowserAddress {

// The address a path chosen in the open dialog becomes: when the path holds "www." after its
// first character, "http://" followed by the path from that "www." on (a page saved from the
// web under a folder named after its site); otherwise the path itself.
QString fromChosenPath(const QString &path);

// The address as a URL to navigate to: an absolute local path becomes a file URL, anything
// else is read as a web address.
QUrl toUrl(const QString &address);

// Whether url is a local web archive (.mht or .mhtml, in any case): a page that carries its
// pictures and styles inside one file.
bool isWebArchive(const QUrl &url);

// The file a page is saved to when the user chose `chosen` in the save dialog: ".htm" is
// appended unless the chosen name already ends with ".htm" or ".html", so that the page is an
// HTML file whose "_files" folder the card's archiving finds beside it. A web archive is saved as an archive: ".mht" is appended unless
// the chosen name already ends with ".mht" or ".mhtml", so that it opens as one again.
QString savedPagePath(const QString &chosen, bool webArchive = false);

// The page could not be written to path; nothing was added to the card.
QString saveFailedMessage(const QString &path);
// The window shows no page to save: its page did not load (the browser's error page is
// shown), or it is still loading.
QString notLoadedMessage();
QString stillLoadingMessage();
// The page was written to path, but the card did not take the row, for the reason given.
QString cardRefusedMessage(const QString &path, const QString &reason);
// The reason when there is no card to take the row.
QString noCardText();

} // namespace BrowserAddress
