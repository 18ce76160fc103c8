/*
 * Keeps one picture either as the QImage it came as or as a Magick::Image, converting only when
 * the other form is needed. A change replaces the picture, drops the cached drawing and then
 * signals the views. start() gives a copy to a worker thread, which shares a WorkerState with the
 * document while a timer polls its progress. finishOperation() then runs in the document's thread
 * and reports a failure, hands out new documents, or stores the undo step and puts the result in
 * place.
 */
#include "CDemoDoc.h"

#include "ImageFile.h"
#include "ImageFormats.h"
#include "ImageOperations.h"
#include "ImageStatus.h"
#include "MagickQt.h"
#include "MemoryBudget.h"
#include "RowProgress.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>

// What the worker shares with the document: progress and cancel flags read by the progress
// timer, and the result handed back when the thread ends. ImageMagick may call the monitor
// from several threads at once, so the flags are atomic.
namespace {
struct WorkerFlags
{
    std::atomic<int> progress{0};
    std::atomic<bool> cancel{false};
};
} // namespace

// Owned jointly by the document and the worker's lambda. While the worker runs, the document
// touches only the atomic flags; the other members are read after wait().
struct CDemoDoc::WorkerState
{
    WorkerFlags flags;
    Magick::Image result;
    UndoRing::Step undo; // the picture before the operation
    std::vector<NewImage> created;
    QString error;
    double seconds = -1;
};

namespace {

MagickCore::MagickBooleanType monitor(const char *, const MagickCore::MagickOffsetType offset,
                                      const MagickCore::MagickSizeType span, void *client)
{
    auto *flags = static_cast<WorkerFlags *>(client);
    // The product is taken before the division, so 50 of 200 gives 25 and not 0. 200 of 200 would
    // give 100 but is held at 99, as 100 is left to finishOperation(). A zero span would divide by
    // zero.
    if (span > 0)
        flags->progress.store(int(qBound(qint64(0), qint64(offset) * 100 / qint64(span), qint64(99))));
    // MagickFalse asks ImageMagick to stop the running step.
    return flags->cancel.load() ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}

void setMonitor(Magick::Image &image, void *client)
{
    // Gives this handle its own image first, so the monitor is not set on one shared with other
    // Magick::Image copies.
    image.modifyImage();
    MagickCore::SetImageProgressMonitor(image.image(), client ? monitor : nullptr, client);
}

} // namespace

CDemoDoc::CDemoDoc(QObject *parent)
    : QObject(parent)
{
    ImageFile::initialise();
    qRegisterMetaType<NewImage>();
}

CDemoDoc::~CDemoDoc()
{
    // Nobody listens any more: stop the worker and drop its result quietly.
    if (m_worker) {
        cancel();
        // A QThread must have ended before it is deleted. The progress timer is a child of the
        // document and goes with it.
        m_worker->wait();
        delete m_worker;
    }
}

bool CDemoDoc::prepareImage(QString *error) const
{
    // With no waiting picture there is nothing to convert, and a valid m_image beside one is its
    // finished conversion. m_waitingPicture stays set, so drawing, pixel reads and undo keep using
    // the original.
    if (m_waitingPicture.isNull() || m_image.isValid())
        return true;
    try {
        m_image = MagickQt::fromQImage(m_waitingPicture);
        return true;
    } catch (const std::exception &e) {
        // Left empty so that isValid() stays false and the next call tries the conversion again.
        m_image = Magick::Image();
        if (error)
            *error = MemoryBudget::isMemoryFailure(e) ? MemoryBudget::notEnoughMemory() : QString::fromLocal8Bit(e.what());
        return false;
    }
}

const Magick::Image &CDemoDoc::image() const
{
    prepareImage(nullptr);
    return m_image;
}

const QImage &CDemoDoc::picture() const
{
    if (m_picture.isNull() && m_hasImage)
        m_picture = m_waitingPicture.isNull() ? MagickQt::toQImage(m_image) : m_waitingPicture;
    return m_picture;
}

QSize CDemoDoc::pictureSize() const
{
    if (!m_hasImage)
        return {};
    if (!m_waitingPicture.isNull())
        return m_waitingPicture.size();
    return QSize(int(m_image.columns()), int(m_image.rows()));
}

QString CDemoDoc::pixelText(int x, int y) const
{
    if (!m_hasImage)
        return {};
    return m_waitingPicture.isNull() ? ImageStatus::pixel(m_image, x, y) : ImageStatus::pixel(m_waitingPicture, x, y);
}

int CDemoDoc::bitsPerPixel() const
{
    // A screen picture always becomes a true-colour image when converted.
    return m_waitingPicture.isNull() ? ImageFile::bitsPerPixel(m_image) : 24;
}

bool CDemoDoc::hasTransparency() const
{
    // A waiting picture is judged by its pixel format alone, so an alpha channel counts even when
    // every pixel is opaque.
    return m_waitingPicture.isNull() ? ImageOperations::hasTransparency(m_image) : m_waitingPicture.hasAlphaChannel();
}

void CDemoDoc::setImage(const Magick::Image &image, int format)
{
    m_image = image;
    m_waitingPicture = QImage();
    m_hasImage = image.isValid() && image.columns() > 0;
    m_format = format;
    // The polygon is in pixels of the former picture and would mean nothing on the new one.
    selection.clear();
    pictureReplaced();
    emit imageChanged();
}

void CDemoDoc::setPicture(const QImage &picture, int format)
{
    m_image = Magick::Image();
    m_waitingPicture = picture;
    m_hasImage = !picture.isNull();
    m_format = format;
    selection.clear();
    // Has to come before m_picture is assigned, since it clears that cache.
    pictureReplaced();
    // Drawn as given; the depth of a scan is kept for the conversion.
    m_picture = picture;
    emit imageChanged();
}

void CDemoDoc::changeImage(const Magick::Image &image)
{
    try {
        // Reads the current members, so it must run before they are replaced; if it throws, the
        // old picture stays.
        storeUndo();
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    m_image = image;
    m_waitingPicture = QImage();
    m_hasImage = true;
    pictureReplaced();
    setModified(true);
    emit imageChanged();
}

void CDemoDoc::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CDemoDoc::pictureReplaced()
{
    m_picture = QImage();
}

void CDemoDoc::setTitle(const QString &title)
{
    m_title = title;
    emit titleChanged(title);
}

bool CDemoDoc::load(const QString &path, std::vector<Magick::Image> *otherFrames, QString *error)
{
    ImageFile::Loaded loaded = ImageFile::load(path, 0, otherFrames ? -1 : 1);
    m_lastSeconds = loaded.seconds;
    m_path = path;
    m_frameCount = std::max(1, loaded.frameCount);
    if (loaded.frames.empty()) {
        if (error)
            *error = loaded.error;
        m_hasImage = false;
        m_waitingPicture = QImage();
        pictureReplaced();
        emit imageChanged();
        return false;
    }
    // The list is not empty here, so begin() + 1 is valid; a file with one frame leaves
    // *otherFrames empty.
    if (otherFrames)
        otherFrames->assign(loaded.frames.begin() + 1, loaded.frames.end());
    // Set before setImage(), whose imageChanged() may lead a slot to ask for fileTraits().
    m_fileTraits = SaveCheck::ofLoaded(loaded.frames.front());
    setImage(loaded.frames.front(), loaded.format);
    return true;
}

bool CDemoDoc::save(const QString &path, QString *error)
{
    if (!prepareImage(error))
        return false;
    const ImageFile::Saved saved = ImageFile::save(m_image, path, m_jpegQuality);
    if (!saved.ok) {
        if (error)
            *error = saved.error;
        return false;
    }
    // Path, traits and the modified mark change only after a successful write, so a failed save
    // leaves them as they were.
    m_lastSeconds = saved.seconds;
    m_path = path;
    m_fileTraits = SaveCheck::ofWritten(m_image, ImageFormats::codeForPath(path));
    setModified(false);
    return true;
}

UndoRing::Step CDemoDoc::currentStep() const
{
    return m_waitingPicture.isNull() ? UndoRing::Step::of(m_image) : UndoRing::Step::of(m_waitingPicture);
}

void CDemoDoc::storeUndo()
{
    if (m_hasImage)
        m_undo.store(currentStep());
}

void CDemoDoc::failed(const std::exception &failure)
{
    emit operationFailed(MemoryBudget::isMemoryFailure(failure) ? MemoryBudget::notEnoughMemory()
                                                                : QString::fromLocal8Bit(failure.what()));
}

void CDemoDoc::undo()
{
    // canUndo() is also false while an operation runs, so the picture cannot change under it, and
    // it ensures that the target takeStep() dereferences exists.
    if (canUndo())
        takeStep(false);
}

void CDemoDoc::redo()
{
    if (canRedo())
        takeStep(true);
}

void CDemoDoc::takeStep(bool forward)
{
    // The step is taken first; only then does the ring change, so a step that cannot be had
    // leaves both the picture and the undo levels as they were.
    try {
        const UndoRing::Step &target = forward ? *m_undo.redoTarget() : *m_undo.undoTarget();
        // Made before anything changes, because compressing the picture may throw. Undoing from B
        // to A hands B to the ring, so that redo can return to it.
        UndoRing::Step current = currentStep();
        const auto stepped = [&] {
            if (forward)
                m_undo.steppedForward(std::move(current));
            else
                m_undo.steppedBack(std::move(current));
        };
        if (target.isPicture()) {
            // Copied out before stepped(), because target refers into the ring that stepped()
            // changes.
            const QImage picture = target.picture();
            stepped();
            m_waitingPicture = picture;
            m_image = Magick::Image();
        } else {
            const Magick::Image image = target.image();
            stepped();
            m_waitingPicture = QImage();
            m_image = image;
        }
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    pictureReplaced();
    // Steps are not compared with the file, so undoing back to the saved picture still counts as
    // modified.
    setModified(true);
    emit imageChanged();
}

bool CDemoDoc::start(Operation operation)
{
    if (!m_hasImage || isBusy())
        return false;
    // The result needs room for one more picture of this size; a screen picture not yet
    // converted needs it twice, the second time checked by the conversion itself.
    const QSize size = pictureSize();
    if (!MemoryBudget::fits(size_t(size.width()), size_t(size.height()))) {
        emit operationFailed(MemoryBudget::notEnoughMemory());
        return false;
    }
    // A fresh state for each run starts with progress 0 and cancel unset. The lambda captures the
    // local pointer, as finishOperation() empties m_state.
    m_state = std::make_shared<WorkerState>();
    std::shared_ptr<WorkerState> state = m_state;
    // A screen picture is its own undo step and is converted on the worker; any other
    // picture is compressed there once the operation succeeded.
    const QImage picture = m_image.isValid() ? QImage() : m_waitingPicture;
    if (!m_waitingPicture.isNull())
        state->undo = UndoRing::Step::of(m_waitingPicture);
    const bool compressUndo = m_waitingPicture.isNull();
    Magick::Image source = m_image;
    m_worker = QThread::create([state, source, picture, compressUndo, operation = std::move(operation)]() mutable {
        QElapsedTimer clock;
        clock.start();
        try {
            if (!picture.isNull())
                source = MagickQt::fromQImage(picture);
            // Keeps the unchanged picture for the undo step while the operation works on source.
            const Magick::Image before = source;
            // The copy gets its own pixels and the monitor; the document's image is untouched.
            source.quiet(true);
            setMonitor(source, &state->flags);
            operation(source, state->created);
            // The result and the created pictures outlive the flags, so none may keep a monitor
            // pointing to them.
            setMonitor(source, nullptr);
            for (NewImage &made : state->created)
                setMonitor(made.image, nullptr);
            // Compression is spent only when the result will replace the picture; created
            // documents leave the current one unchanged and need no undo step.
            if (compressUndo && state->created.empty() && !state->flags.cancel.load())
                state->undo = UndoRing::Step::of(before);
            state->result = source;
        } catch (const RowProgress::Cancelled &) {
            // The flag is set: the result is dropped.
        } catch (const std::exception &e) {
            state->error = MemoryBudget::isMemoryFailure(e) ? MemoryBudget::notEnoughMemory()
                                                            : QString::fromLocal8Bit(e.what());
        }
        state->seconds = double(clock.nsecsElapsed()) / 1e9;
    });
    // The document lives in another thread than the one emitting finished(), so the slot is queued
    // and needs that thread's event loop; waitForOperation() does without it.
    connect(m_worker, &QThread::finished, this, &CDemoDoc::finishOperation);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &CDemoDoc::pollProgress);
    m_worker->start();
    m_progressTimer->start();
    emit busyChanged(true);
    emit progressChanged(0);
    return true;
}

void CDemoDoc::pollProgress()
{
    if (!m_state)
        return;
    emit progressChanged(m_state->flags.progress.load());
    if (m_state->flags.cancel.load())
        m_progressTimer->stop();
}

void CDemoDoc::cancel()
{
    // Only raises the flag. The worker ends when it next notices it, and isBusy() stays true until
    // finishOperation().
    if (m_state)
        m_state->flags.cancel.store(true);
}

int CDemoDoc::progress() const
{
    return m_state ? m_state->flags.progress.load() : 0;
}

void CDemoDoc::waitForOperation()
{
    if (m_worker) {
        m_worker->wait();
        // Called directly, so the outcome is in place and signalled when this returns, with no
        // event loop needed.
        finishOperation();
    }
}

void CDemoDoc::finishOperation()
{
    // waitForOperation() may have finished the work already; a queued finished() that then finds
    // no worker does nothing.
    if (!m_worker)
        return;
    // finished() is emitted shortly before the thread has really ended, so it is waited for before
    // the delete.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    delete m_progressTimer;
    m_progressTimer = nullptr;
    // Worker, timer and state are all cleared before the first signal, so slots see isBusy()
    // false.
    const std::shared_ptr<WorkerState> state = std::move(m_state);
    m_lastSeconds = state->seconds;
    const bool cancelled = state->flags.cancel.load();
    emit progressChanged(100);
    emit busyChanged(false);
    // The flag decides, not an exception: a result completed after cancel() is dropped too,
    // without a message.
    if (cancelled)
        return;
    if (!state->error.isEmpty()) {
        emit operationFailed(state->error);
        return;
    }
    if (!state->created.empty()) {
        emit documentsCreated(QList<NewImage>(state->created.begin(), state->created.end()));
        return;
    }
    // Stored only on success, so cancelled and failed runs use up no undo level.
    m_undo.store(std::move(state->undo));
    m_image = state->result;
    m_waitingPicture = QImage();
    m_hasImage = true;
    pictureReplaced();
    setModified(true);
    emit imageChanged();
}
