#pragma once

#include <QString>

// The file named on marqelo's command line, which start-up opens once the main window is
// shown: a picture in the image viewer, another file with the desktop's application for it.
namespace CommandLineFile {

// The argument as an absolute path, relative names taken from launchDir (the folder the
// program was started in, which --home may change afterwards).
QString absolutePath(const QString &argument, const QString &launchDir);

// Why path cannot be opened (missing, a folder, unreadable), for the user; empty when it can.
QString problem(const QString &path);

// The message when the desktop has no application that opened path.
QString notOpenedMessage(const QString &path);

} // namespace CommandLineFile
