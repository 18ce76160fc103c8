#pragma once

#include "CCaptureDlg.h"

#include <QtGlobal>

class CDemoView;
class ViewerCommands;

// The image viewer's edit commands: undo, redo, copy, paste, crop, duplicate, screen capture.
class ViewerEditCommands final
{
    Q_DISABLE_COPY_MOVE(ViewerEditCommands)

public:
    explicit ViewerEditCommands(ViewerCommands &viewer);

    void registerCommands();

    void paste();
    CDemoView *captureWindow(const CCaptureDlg::Entry &entry);

private:
    void copyToClipboard();
    void capture();
    void crop();
    void duplicate();

    ViewerCommands &m_viewer;
    // Whether the clipboard holds a picture, kept from its change signal: asking the clipboard
    // is a round trip to the program that owns it (on X11), far too slow for a command state
    // that is evaluated after every change of the windows.
    bool m_clipboardHasImage = false;
};
