#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The file and folder pickers of every window. They start in the user's home folder (never
// the installation folder, which is the program's current folder), speak the toolkit's
// language, and show paths left to right inside the right-to-left window: a path keeps its
// leading "/" at the left, as the user types it.
namespace FilePicker {

// A picker dialog, not yet shown, in the home folder. The dialog is Qt's own (not the
// desktop's) so that its texts and the direction of its path fields are ours to set.
QFileDialog *create(QWidget *parent, const QString &title);

// Asks for an existing folder; empty when the user cancels.
QString existingFolder(QWidget *parent, const QString &title);

// Asks for existing files; filter as for QFileDialog ("الكل (*);;صور (*.jpg)"). Empty when
// the user cancels.
QStringList openFiles(QWidget *parent, const QString &title, const QString &filter);

// Asks for the name of a file to write, proposing suggestedName in the home folder; the
// filter's first pattern gives the suffix added to a name typed without one (".pdf" of
// "PDF (*.pdf)"). Asks before replacing an existing file. Empty when the user cancels.
QString saveFile(QWidget *parent, const QString &title, const QString &filter, const QString &suggestedName);

// The folder pickers' title.
QString folderTitle();

} // namespace FilePicker
