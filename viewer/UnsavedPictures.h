#pragma once

#include <QString>
#include <QStringList>

// The questions asked before pictures that hold unsaved work (CDemoDoc::isModified) are
// closed: one picture by its tab's close box, all of them at once by «إغلاق الكل», by leaving
// the program or by changing the user.
namespace UnsavedPictures {

// The answer: save first (a picture without a file is saved under a name the user gives),
// close without saving, or keep everything open.
enum class Choice { Save, Discard, Cancel };

// The mark of such a picture in its tab's title.
QString markedTitle(const QString &title, bool modified);

QString question(const QString &title);
// One question for several pictures, naming them (the first ten, then how many more).
QString questionForAll(const QStringList &titles);

} // namespace UnsavedPictures
