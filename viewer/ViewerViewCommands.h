#pragma once

#include "CDemoDoc.h"

#include <QPoint>
#include <QString>
#include <QtGlobal>

class CDemoView;
class ViewerCommands;

// The image viewer's view and window commands: zoom, fit, the mouse and text tools, histogram, close all, about.
class ViewerViewCommands final
{
    Q_DISABLE_COPY_MOVE(ViewerViewCommands)

public:
    explicit ViewerViewCommands(ViewerCommands &viewer);

    void registerCommands();

    // Writes the text tool's text into view's picture at pos (the click of the text tool).
    void textAt(CDemoView *view, const QPoint &pos);

private:
    void setTool(ImageTool tool);
    void about();

    ViewerCommands &m_viewer;
    QString m_text; // the text tool's text of this run
    int m_textSize = 24;
};
