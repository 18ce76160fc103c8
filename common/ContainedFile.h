#pragma once

#include <QString>

class QFile;

// The one rule for a file name that comes from outside the program (a basket's index record,
// a file found in a received-files folder or a picked folder, a user name that becomes a
// folder): it names something inside its folder and nothing else. Whoever can write to a
// shared folder can put a symbolic link, a named pipe or a device there; followed blindly,
// a link hands any file the operator may read to the archive or to a colleague, and a pipe
// holds the reading thread for good.
//
// resolve() checks the name and walks it through the file system: every symbolic link on the
// way must lead to a place inside the folder's canonical path, and what the name finally
// names must be of the kind asked for (a regular file; a folder). The path it gives is
// canonical, with no link left in it, so that a later check can tell whether the file was
// exchanged meanwhile (recheck(), openResolved()). Reasons are Arabic texts for the user, the
// name in them kept left to right.
//
// Opening never blocks: files are opened with O_NONBLOCK (a pipe opens at once instead of
// waiting for a writer) and without following a link in the last place, and what was opened
// must be a regular file before anything is read from it.
//
// Thread safety: every function may be called from any thread.
namespace ContainedFile {

enum class Kind { File, Folder };

struct Resolved
{
    QString path;        // canonical and inside the folder's canonical path; empty when refused
    QString refusal;     // why the name was refused; empty when it was not
    bool exists = false; // something of the asked kind is there now; false: nothing by that
                         // name yet (the capture program may still be writing it)

    bool isRefused() const { return path.isEmpty(); }
};

// Why name, relative to a folder with "/" or "\" as separators, cannot name anything inside it:
// empty, absolute (also "C:..." and "\\server\..."), climbing through "..", naming the folder
// itself, or holding characters no file name from outside should hold (control characters,
// the direction marks and embeddings that make a name read other than it is, characters that
// did not decode). An empty text when it can.
QString nameProblem(const QString &name);

// The path name leads to inside folder, or a refusal. A name that leads to nothing yet is not
// refused (exists is false) unless a dangling link stands on its way.
Resolved resolve(const QString &folder, const QString &name, Kind kind = Kind::File);

// Checks a path that resolve() gave once more, right before it is handed to code that opens
// it by name (a picture decoder, the printer, the desktop): it must still be a regular file
// reached without any link. Empty when it is; the reason otherwise (also when it is gone).
QString recheck(const QString &path);

// The descriptor of path opened for reading, only when it is a regular file, and never
// blocking on what it finds: the name is first opened as a bare reference (O_PATH, which
// neither blocks on a pipe nor touches a device), and only a regular file is opened for
// reading, through that reference, so it is the same file. A lease another program holds is
// waited for as by any reader (a share's locks keep working). -1 otherwise, with *error the
// errno of the failure, or 0 and *mode the kind of what the name named (a link in its last
// place is such a kind unless followLink).
int openRegularDescriptor(const QByteArray &path, bool followLink, int *error, unsigned *mode);

// Opens path for reading, never blocking, without following a link in its last place, and
// only when it is a regular file. false with *reason otherwise.
bool openRegular(QFile &file, const QString &path, QString *reason = nullptr);

// openRegular() of a path that resolve() gave, which must still be the file reached by that
// canonical path once it is open, so that exchanging a folder on the way for a link at the
// wrong moment gets nothing.
bool openResolved(QFile &file, const QString &path, QString *reason = nullptr);

} // namespace ContainedFile
