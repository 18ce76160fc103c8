#pragma once

#include <QColor>

// Colours of the card dialog's grids.
namespace CardPalette {

QColor archivedRow();   // row-number cell of an archived attachment row; a description that
                        // matches a picked duplicate
QColor folderRow();     // row-number cell of a folder picked with the folder command
QColor textCell();      // title and text cells of the texts grid

} // namespace CardPalette
