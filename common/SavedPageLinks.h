#pragma once

#include <QByteArray>
#include <QString>

// The links of a saved web page to its companion folder (the "_files" folder a browser writes
// beside the page, holding its pictures and style sheets). When the copy program stores that
// folder under another name, the page it stores beside it has its links moved to the new name,
// so that the stored page shows its own pictures.
namespace SavedPageLinks {

// The page's bytes with every link into the folder `folder` ("page_files", as it lies beside
// the page) led into the folder prefix + folder instead. A link is the folder's name followed
// by "/" where a link begins (after a quote, "=", "(", a space or a comma, or "./"), written
// as browsers write it: as plain UTF-8 or code page 1256 bytes, with its letters as HTML
// character references, or percent-encoded. The prefix is written percent-encoded, so it
// reads the same in an attribute, a style sheet or a script. Everything else stays as it was.
QByteArray moveFolder(const QByteArray &page, const QString &folder, const QString &prefix);

} // namespace SavedPageLinks
