#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

// Where the manual speaks of each window. Every window class of the program has a section of
// its own in the manual (docs/manual/<language>/index.html), named by a fixed anchor; F1 opens
// the manual at the section of the window that has the focus. Both languages use the same
// anchors, so one table serves both.
namespace HelpTopics {

struct Topic
{
    const char *windowClass; // the class name as its meta-object gives it
    const char *anchor;      // the id of the section in both manual files
};

// Every window class with its section, the main frame first.
const QList<Topic> &topics();

// The section of a window class; empty when the class has none.
QString anchorOfClass(const QString &windowClass);

// The section for the widget that has the focus: the first of it and its parents whose class
// (or a base class of it) has a section, so that a grid inside the card dialog leads to the
// card's section and a report shown as a tab of the main frame to the report's. Empty when
// none has one: the manual opens at its beginning.
QString anchorFor(const QObject *focus);

// The manual's file for language ("ar" or "en") in the first of folders that holds it; empty
// when none does.
QString manualFile(const QStringList &folders, const QString &language);

// Where the manual is looked for: installed beside the program's documentation, then in the
// source tree the program was built from (a program run from its build folder).
QStringList manualFolders();

// The address of the manual file at anchor (at its beginning when anchor is empty).
QUrl manualUrl(const QString &file, const QString &anchor);

} // namespace HelpTopics
