/*
 * Builds fixed RGB colours on each call, with no shared state.
 */
#include "CardPalette.h"

namespace CardPalette {

QColor archivedRow() { return QColor(220, 220, 255); }
QColor folderRow() { return QColor(220, 220, 220); }
QColor textCell() { return QColor(236, 233, 216); }

} // namespace CardPalette
