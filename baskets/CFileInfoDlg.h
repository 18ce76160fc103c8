#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "PageTextMatch.h"

class CGridCtrl;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The file-information window (dialog 169): a small tool window that shows one picture large
// (fitted like a thumbnail, 300 x 270 at the window's first size) in a one-cell grid, with a
// read-only text below it. The window is titled with the file's name; the caller's title text
// (keywords, an annotation) stands above the text. The window can be resized, and the picture
// grows and shrinks with it. One window serves the whole run: the application creates it
// hidden at start-up and the report and basket views show it and hand it a picture. Each call
// replaces the picture, title and text.
class CFileInfoDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFileInfoDlg)

public:
    // What edit 1000 shows.
    enum Mode {
        BasketAnnotationMode = 0, // the basket annotation read from the picture's file
        GivenTextMode = 1,        // the text handed in
    };

    explicit CFileInfoDlg(QWidget *parent = nullptr);

    // Draws the picture at path into the cell, titles the window with the file's name, shows
    // title above the text and the text. Called by the views after they have shown the
    // window. Decoding happens on the calling thread. found: stretches of the text to
    // highlight (what a search found there); the first is scrolled into view.
    void showPicture(const QString &path, const QString &title, int mode, const QString &text,
                     const TextSpans &found = {});

    QImage picture() const { return m_picture; } // the image in the cell (null before a first call)
    QString text() const;
    TextSpans highlighted() const; // the stretches of the text shown highlighted
    QString caption() const; // the title text shown above the text

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlight(const TextSpans &found);
    // The size the picture is drawn at for the cell as it is now.
    QSize pictureBox() const;
    void drawPicture();

    CGridCtrl *m_grid = nullptr;
    QLabel *m_caption = nullptr;
    QPlainTextEdit *m_edit = nullptr;
    QTimer *m_redraw = nullptr; // a resize redraws once the size settles
    QString m_path;
    QImage m_source;  // the picture decoded once, at most SourceBox, for any drawn size
    QImage m_picture;
};
