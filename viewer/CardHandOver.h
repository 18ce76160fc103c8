#pragma once

#include <Magick++.h>

#include <QString>

// Hands a picture to the document card: it is saved as a JPEG file whose name is the chosen
// one with ".jpg" added (a name that already ends in .jpg is kept), and the card then takes
// that file as a new attachment row.
namespace CardHandOver {

struct Saved
{
    QString path;   // the file written
    QString folder; // its folder, ending with "/"
    QString name;   // its file name
    qint64 size = 0;
    QString error;  // for the user; nothing was written
};

// The file the picture goes to for a chosen name: the name with ".jpg" added unless it ends
// in .jpg already.
QString finalPath(const QString &chosenPath);
// The question asked before that file replaces one of the same name.
QString replaceQuestion(const QString &path);

Saved save(const Magick::Image &image, const QString &chosenPath, int jpegQuality);

// The picture was saved at path but the card refused it, for the reason given.
QString notAddedMessage(const QString &path, const QString &reason);

} // namespace CardHandOver
