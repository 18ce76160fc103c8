#pragma once

#include <QString>

// The icon number stored in `n5` for an item's extension, and the picture-extension test
// that makes an item of kind 2 (picture). The report view chooses a picture for a non-image
// item by this number.

// Upper-case extension (without the dot) -> icon number; 14 for anything not in the table
// and for an empty extension (a name without one).
int ExtensionIcon(const QString &extension);

// Whether the extension is one of the picture extensions (BMP, gif, JPG, TIF, JPEG, png, ico,
// tiff, tga, pcx, wbmp, wmf, emf, j2k, jp2, jbg, j2c, jpc, pgx, pnm, pgm, ppm, ras), compared
// without regard to letter case. The empty extension is none of them.
bool isImageExtension(const QString &extension);

// The item kinds of FILESERVER `n3` for attached files.
enum ItemKind : int { FileItem = 1, PictureItem = 2, FolderItem = 3 };
