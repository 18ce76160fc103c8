#pragma once

#include <QString>

class QWidget;

// The file pickers of the image viewer, on the shared picker (home folder, our texts).
namespace ViewerPickers {

// An existing file; empty when cancelled.
QString openPath(QWidget *parent, const QString &title, const QString &filter);

// A file to write, overwrite confirmed by the picker. *selectedFilter starts as the entry to
// preselect and returns the chosen one. A name typed without extension gets the first
// extension of the chosen entry before the picker asks whether to replace an existing file.
// Empty when cancelled.
QString savePath(QWidget *parent, const QString &title, const QString &filter, QString *selectedFilter,
                 const QString &proposedName);

// The first extension of a filter entry ("PNG files (*.png)" -> "png"); empty for "*".
QString firstExtension(const QString &filterEntry);

} // namespace ViewerPickers
