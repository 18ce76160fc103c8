#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// Produces the installation medium: the folders Disk1, Disk2 and Disk3 holding, under the
// source names of the installer's copy table, the programs, the initial databases, the small
// data files, the help page and the file-kind pictures. Needs a QGuiApplication (the pictures
// are drawn with text).
class MediumBuilder final
{
public:
    // Marker file written last into a finished medium. A folder holding it may be rebuilt;
    // any other non-empty folder is refused, so a wrong --out never deletes someone's files.
    static constexpr char MarkerFile[] = ".marqelo-medium";
    // Key of programs under which the setup program itself is placed beside the disks.
    static constexpr char SetupProgram[] = "marqelo-setup";

    // programs maps a copy-table target name ("marqelo", "COM/movrel", ...) to the file of
    // the built program; programs that are not given are left out of the medium, which the
    // installer tolerates. Returns false with *error when the medium could not be made.
    static bool build(const QString &outDir, const QHash<QString, QString> &programs,
                      QString *error = nullptr);

    // The 150 x 135 picture shown for a file kind: a page (a folder for "FOLDER") with a
    // coloured band that carries the kind's label. name is the picture's base name
    // ("pdf", "word", "FOLDER", ...).
    static QImage kindPicture(const QString &name);

    // The single-part MHTML help page "Read me.mht".
    static QByteArray helpPage();
};
