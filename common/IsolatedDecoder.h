#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Pictures whose decoding library may end the whole process are decoded by a child process,
// the program marqelo-decode: JBIG pictures and TIFF files with JBIG-compressed pages (libjbig
// calls abort() when a header asks for more memory than it can have; a 75-byte file does it).
// The child runs with a memory, CPU-time and wall-time limit and without core files; it gets
// the file's bytes on its standard input and writes the decoded frames back on its standard
// output, every size checked here against what arrived before anything is used. When the
// child fails in any way the result carries an error and no frames: the caller shows an empty
// frame or the message, and the program goes on.
//
// Thread safety: decode() may be called from several threads at once; each call runs its own
// child and waits for it.
namespace IsolatedDecoder {

// The program next to the running executable, or $MARQELO_DECODER when that is set (the test
// executables live apart from the programs).
QString program();

// Whether a file of this coder (PictureCoder's name) and content must be decoded in a child.
bool isNeeded(const QByteArray &bytes, const QString &coder);

// Whether any page of the TIFF file held in bytes is compressed with JBIG. Only the
// directories are read, never a page; a file with too many pages to check counts as yes.
bool tiffUsesJbig(const QByteArray &bytes);

struct Frame
{
    int width = 0;
    int height = 0;
    int channels = 1;       // 1: grey; 4: red, green, blue, alpha (8 bits each, not premultiplied)
    QByteArray samples;     // width × height × channels bytes, row by row; empty when only sized
    double xResolution = 0; // as the file records it, in resolutionUnits
    double yResolution = 0;
    int resolutionUnits = 0; // 0 undefined, 1 pixels per inch, 2 pixels per centimetre
};

struct Result
{
    int frameCount = 0;        // frames in the file
    std::vector<Frame> frames; // the frames asked for, in order
    QString error;             // for the user, when the child failed (frames is then empty)
};

// Limits of the child.
inline constexpr qint64 MemoryLimit = qint64(2) * 1024 * 1024 * 1024; // address space, bytes
inline constexpr int TimeLimitSeconds = 30;                           // CPU time and wall time

// count for every frame from first to the end.
inline constexpr int AllFrames = 100000;

// Decodes count frames from frame first (counted from 0) of the picture held in bytes with the
// given coder. count 0 only counts the frames and gives their sizes (samples stay empty). A
// frame of more than maxPixels pixels is refused.
Result decode(const QByteArray &bytes, const QString &coder, int first, int count, qint64 maxPixels);

// The child's side: reads the picture from standard input and writes the reply to standard
// output as decode() expects it. Returns the process's exit code.
int runChild(int argc, char **argv);

} // namespace IsolatedDecoder
