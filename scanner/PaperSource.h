#pragma once

#include <QString>

// The paper sources scanners report through SANE ("Flatbed", "ADF", "Automatic Document
// Feeder", "ADF Duplex", ...), as the source dialog names them for the user.
namespace PaperSource {

// The user's text for a source: the glass, the feeder (one side or both), the transparency
// unit; a source of another name is shown as the device names it.
QString label(const QString &source);

} // namespace PaperSource
