#pragma once

#include <QPoint>
#include <QtGlobal>

class CDemoDoc;
class ViewerCommands;

// The image viewer's picture operations: the operation table, mix, combine, palette, transparency.
class ViewerImageCommands final
{
    Q_DISABLE_COPY_MOVE(ViewerImageCommands)

public:
    explicit ViewerImageCommands(ViewerCommands &viewer);

    void registerCommands();

    // Runs the operation of the table with this id on the active picture, after its dialog.
    void runOperation(int id);
    // Makes the colour at pos of doc's picture transparent (the click of "set transparency").
    void setTransparentAt(CDemoDoc *doc, const QPoint &pos);

private:
    void removeTransparency();
    void mix();
    void combine();
    void editPalette();

    ViewerCommands &m_viewer;
};
