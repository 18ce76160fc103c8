#pragma once

#include "SaveCheck.h"
#include "UndoRing.h"

#include <Magick++.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;
class QTimer;

// A picture made by an operation that creates documents (split, FFT, mix, …).
struct NewImage
{
    Magick::Image image;
    QString title;
};

// The mouse tools of the views.
enum class ImageTool { Move = 0, Select = 1, Zoom = 2, Text = 3, Tracker = 4 };

// One open picture of the image viewer: the image, its undo levels, the running operation
// and the view state its views share. Operations run on a worker thread on a copy of the
// image; the copy replaces the image only when the operation finishes, so a cancelled or
// failed operation leaves the picture as it was. All members are used from the thread that
// owns the document; the worker touches only its copy.
class CDemoDoc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDemoDoc)

public:
    // An operation on the worker thread: changes image in place and may add pictures for
    // new documents to created. It throws Magick::Exception on failure.
    using Operation = std::function<void(Magick::Image &image, std::vector<NewImage> &created)>;

    explicit CDemoDoc(QObject *parent = nullptr);
    ~CDemoDoc() override; // cancels a running operation and waits for it

    bool hasImage() const { return m_hasImage; }
    // The picture for the image operations. A document made from a screen picture converts
    // it on the first call, so opening many pages at once (a scanner batch) costs no
    // conversion until one of them is worked on. When ImageMagick's pixel cache cannot hold
    // it, the image is empty and the document keeps its picture: callers that go on with the
    // image ask prepareImage() first, which says why.
    const Magick::Image &image() const;
    bool prepareImage(QString *error) const;
    // Whether the picture is still the screen picture it was made from (a scanned page).
    bool isScreenPicture() const { return !m_waitingPicture.isNull(); }
    // The picture as the views draw it, made from image() on the first call after a change.
    const QImage &picture() const;
    QSize pictureSize() const;
    // The frame's message line for the pixel at x, y (counted from the top), read from what
    // is there already: moving the mouse over a scanned page converts nothing.
    QString pixelText(int x, int y) const;
    int bitsPerPixel() const;
    bool hasTransparency() const;
    // Replace the picture without an undo step (loading, a new document).
    void setImage(const Magick::Image &image, int format = 0);
    void setPicture(const QImage &picture, int format = 0);
    // Replaces the picture after storing an undo step (tools that change it directly).
    void changeImage(const Magick::Image &image);

    // Whether the picture holds what no file holds: changed since it was opened or saved, or
    // made here (a scanned page, a pasted or captured picture, an operation's result) and never
    // saved. Saving to a file clears it.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    int format() const { return m_format; }
    void setFormat(int format) { m_format = format; }
    // Pictures in the file the document was loaded from (saving writes only this one).
    int frameCount() const { return m_frameCount; }
    void setFrameCount(int count) { m_frameCount = count; }
    int jpegQuality() const { return m_jpegQuality; }
    void setJpegQuality(int quality) { m_jpegQuality = quality; }

    // Loads frame 0 of a file and counts the frames in it (frameCount()); with otherFrames the
    // other frames are read into it too. *error gets the reason when nothing was loaded (the
    // document then has no image).
    bool load(const QString &path, std::vector<Magick::Image> *otherFrames, QString *error);
    // Saves to path in the format of its extension, the duration going to lastSeconds().
    bool save(const QString &path, QString *error);
    // What the document's file holds, as it was read or last written (see SaveCheck).
    const SaveCheck::Traits &fileTraits() const { return m_fileTraits; }

    // Undo levels. Undo and Redo that cannot take a step back (no memory left for it) change
    // nothing and say so through operationFailed().
    bool canUndo() const { return m_hasImage && !isBusy() && m_undo.canUndo(); }
    bool canRedo() const { return m_hasImage && !isBusy() && m_undo.canRedo(); }
    int undoSteps() const { return m_undo.undoSteps(); }
    void undo();
    void redo();
    void storeUndo();

    // Worker operations. start() returns false when there is no image or one runs already,
    // and when the picture and the operation's result would not fit in ImageMagick's pixel
    // cache (operationFailed() then says so).
    bool start(Operation operation);
    bool isBusy() const { return m_worker != nullptr; }
    void cancel();
    int progress() const;
    double lastSeconds() const { return m_lastSeconds; }
    void setLastSeconds(double seconds) { m_lastSeconds = seconds; }
    // Waits for a running operation (tests, closing).
    void waitForOperation();

    // View state shared by the views.
    double zoom = 1.0;
    bool stretch = false;
    bool smooth = false;
    ImageTool tool = ImageTool::Move;
    bool pickTransparent = false;
    QList<QPoint> selection; // polygon in image pixels; a rectangle or a rotated rectangle

    // How often the progress of a running operation is read, in milliseconds.
    static constexpr int ProgressInterval = 333;

Q_SIGNALS:
    void imageChanged();              // the views redraw and the status panes follow
    void titleChanged(const QString &title);
    void modifiedChanged(bool modified);
    void progressChanged(int percent);
    void busyChanged(bool busy);
    void operationFailed(const QString &message);
    void documentsCreated(const QList<NewImage> &images);

private:
    struct WorkerState;
    void finishOperation();
    void pollProgress();

    void pictureReplaced();
    // The current picture as an undo step: a screen picture as it is, otherwise compressed.
    UndoRing::Step currentStep() const;
    void takeStep(bool forward); // undo (false) or redo (true)
    void failed(const std::exception &failure);

    // Either m_image is the picture, or m_waitingPicture is (a screen picture: a scanned
    // page as it came) and m_image, once made, its conversion for the operations.
    mutable Magick::Image m_image;
    QImage m_waitingPicture;
    // What the views draw, cached; null after a change until picture() makes it again.
    mutable QImage m_picture;
    bool m_hasImage = false;
    UndoRing m_undo;
    QString m_path;
    QString m_title;
    int m_format = 0;
    int m_jpegQuality = 90;
    int m_frameCount = 1;
    SaveCheck::Traits m_fileTraits;
    double m_lastSeconds = -1;
    bool m_modified = false;

    QThread *m_worker = nullptr;
    QTimer *m_progressTimer = nullptr;
    std::shared_ptr<WorkerState> m_state;
};

Q_DECLARE_METATYPE(NewImage)
