#pragma once

#include <QDialog>
#include <QImage>

#include "PageTextMatch.h"

class CGridCtrl;
class QPlainTextEdit;

// The file-information window (dialog 169): a small tool window that shows one picture large
// (300 x 270, fitted like a thumbnail) in a one-cell grid, with a read-only text below it. One
// window serves the whole run: the application creates it hidden at start-up and the report and
// basket views show it and hand it a picture. Each call replaces the picture, title and text.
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

    // Draws the picture at path into the cell, sets the window title and the text. Called by
    // the views after they have shown the window. Decoding happens on the calling thread.
    // found: stretches of the text to highlight (what a search found there); the first is
    // scrolled into view.
    void showPicture(const QString &path, const QString &title, int mode, const QString &text,
                     const TextSpans &found = {});

    QImage picture() const { return m_picture; } // the image of slot 0 (null before a first call)
    QString text() const;
    TextSpans highlighted() const; // the stretches of the text shown highlighted

private:
    void highlight(const TextSpans &found);

    CGridCtrl *m_grid = nullptr;
    QPlainTextEdit *m_edit = nullptr;
    QImage m_picture;
};
