#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the standard buttons of message boxes, the file and folder pickers, the
// context menus of edits) in Arabic, from Qt's translation catalogue qtbase_ar.qm. Every
// program of the system calls install() once, right after its application object exists.
namespace ToolkitTranslation {

// Loads qtbase_ar.qm from folder (Qt's translations folder when empty) into a translator
// owned by app and installs it. Returns false when the catalogue is missing or unreadable:
// the program then runs on with the toolkit's English texts and a warning is logged.
bool install(QCoreApplication &app, const QString &folder = {});

} // namespace ToolkitTranslation
