#pragma once

#include <QString>
#include <QStringList>

// Whether browser windows may be made, decided before the web engine starts. The engine
// keeps each page in a sandbox, a process that cannot read the user's files or reach other
// programs; it refuses to start as root with that sandbox on, and ends the whole program
// instead. The program never turns the sandbox off by itself: as root it makes no browser
// window unless whoever started it turned the sandbox off knowingly.
namespace BrowserSandbox {

// Whether the sandbox was turned off by whoever started the program: QTWEBENGINE_DISABLE_SANDBOX
// set, or "--no-sandbox" in QTWEBENGINE_CHROMIUM_FLAGS or among the arguments after
// "--webEngineArgs" (the engine's own ways).
bool disabledByUser(const QStringList &arguments);

// Empty when windows may be made; otherwise why not, for the user. root: the program runs
// with user id 0.
QString refusal(bool root, bool disabledByUser);

// The warning written to the error output when the sandbox is off as root by the user's choice.
QString rootWarning();

} // namespace BrowserSandbox
