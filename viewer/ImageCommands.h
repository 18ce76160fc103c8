#pragma once

#include "CDemoDoc.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Command numbers of the image viewer.
namespace ImageCommandId {
inline constexpr int Open = 57601;
inline constexpr int Save = 57603;
inline constexpr int SaveAs = 57604;
inline constexpr int PrintSetup = 57606;
inline constexpr int Print = 57607;
inline constexpr int PrintPreview = 57609;
inline constexpr int Copy = 57634;
inline constexpr int Paste = 57637;
inline constexpr int Undo = 57643;
inline constexpr int Redo = 57644;
inline constexpr int About = 57664;
inline constexpr int ZoomIn = 32786;
inline constexpr int ZoomOut = 32787;
inline constexpr int ZoomNormal = 32788;
inline constexpr int Capture = 32789;
inline constexpr int CloseAll = 32791;
inline constexpr int SetTransparency = 32792;
inline constexpr int RemoveTransparency = 32793;
inline constexpr int Stretch = 32771;
inline constexpr int Smooth = 32919;
inline constexpr int Duplicate = 32776;
inline constexpr int Crop = 32848;
inline constexpr int ToolMove = 32869;
inline constexpr int ToolSelect = 32871;
inline constexpr int ToolZoom = 32874;
inline constexpr int ToolText = 32886;
inline constexpr int ToolTracker = 32916;
inline constexpr int Histogram = 32876;
inline constexpr int Palette = 32877;
inline constexpr int Combine = 32879;
inline constexpr int Mix = 32903;
inline constexpr int HandOver = 32960;
} // namespace ImageCommandId

// One value of an operation's dialog.
struct ParamSpec
{
    enum Kind { Int, Double, Choice, Check };
    QString label;
    Kind kind = Int;
    double minimum = 0;
    double maximum = 0;
    double value = 0; // the default; the index for Choice, 0/1 for Check
    QStringList choices;
    int decimals = 0;
};

// What an operation may need besides its values: the document's title and the running
// number that new documents are titled with.
struct OperationContext
{
    QString title;
    int number = 0;
};

// The table of image operations that run on a document's worker: menu text, the dialog's
// values with their defaults (from the picture where they depend on it) and the call made
// with the chosen values.
struct ImageCommand
{
    int id = 0;
    QString text;
    // Empty: the operation runs without a dialog.
    std::function<QList<ParamSpec>(const Magick::Image &)> params;
    std::function<CDemoDoc::Operation(const QList<double> &values, const OperationContext &context)> make;
    bool createsDocuments = false; // the result goes to new documents, the picture stays
};

namespace ImageCommands {
const QList<ImageCommand> &all();
const ImageCommand *find(int id);
// The undo command's menu text, with the steps left (the menu adds the shortcut Ctrl+Z).
QString undoText(int steps);

// Crop keeps what the selection holds. The tracker's rectangle (closed, sides along the axes)
// keeps the pixels inside its outline; a turned rectangle (closed, four corners) comes out
// upright; any other outline keeps its bounding box.
CDemoDoc::Operation crop(const QList<QPoint> &selection);

// Mix and Combine take other open pictures besides the active one: their dialogs choose them
// by title (titles: every picture window in order, active: the active one's index there).
// Mix puts the chosen picture onto a copy of the active one, the new document "Mix number".
QList<ParamSpec> mixParams(const QStringList &titles, int active);
CDemoDoc::Operation mix(const Magick::Image &source, const QList<double> &values, int number);
// Combine makes "NewImage number" of one picture per channel of the chosen colour model; the
// channels are offered from the active picture on.
QList<ParamSpec> combineParams(const QStringList &titles, int active);
// How many channel pictures Combine takes for its chosen values (four for CMYK, else three);
// channel k is the picture of index values[k + 1].
int combineChannelCount(const QList<double> &values);
CDemoDoc::Operation combine(std::vector<Magick::Image> channels, const QList<double> &values, int number);
} // namespace ImageCommands
