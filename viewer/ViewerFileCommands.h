#pragma once

#include <Magick++.h>

#include <QString>
#include <QtGlobal>

class CDemoDoc;
class CDemoView;
class QPrinter;
class ViewerCommands;

// The image viewer's file commands: open, save, save as, the hand-over to the card, printing.
class ViewerFileCommands final
{
    Q_DISABLE_COPY_MOVE(ViewerFileCommands)

public:
    explicit ViewerFileCommands(ViewerCommands &viewer);

    void registerCommands();

    CDemoView *openImageDocument(const QString &path);
    // True when the picture was written (the user was told why not otherwise, or cancelled).
    bool save(CDemoDoc *doc);
    bool saveAs(CDemoDoc *doc);
    // Saves the active picture as a JPEG file the user names and adds it to the card.
    void handOver();
    // Prints image at its physical size on the printer's page.
    static void printOn(QPrinter *printer, const Magick::Image &image);

private:
    void open();
    void print(bool preview);
    void printSetup();
    int jpegQuality() const;

    ViewerCommands &m_viewer;
};
