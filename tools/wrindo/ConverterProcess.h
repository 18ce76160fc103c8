#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs an outside converter (catdoc, antiword) for wrindo so that it never outlives wrindo:
// Debian's catdoc 0.95 loops forever on some damaged .doc files, and an orphan would spin at
// full processor use until the machine restarts.
//
// The converter runs in a process group of its own, which is ended as a whole when it
// overruns its time and when wrindo is asked to end (SIGTERM, SIGINT, SIGHUP: the handlers
// that installSignalHandlers() sets); and it asks the kernel for SIGKILL when wrindo dies
// without a chance to do so (PR_SET_PDEATHSIG). One converter at a time, from the main thread.
namespace ConverterProcess {

struct Result
{
    bool started = false;
    bool timedOut = false;
    bool normalExit = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

Result run(const QString &program, const QStringList &arguments, int timeoutMs);

// Called once by wrindo's main before any converter starts.
void installSignalHandlers();

} // namespace ConverterProcess
