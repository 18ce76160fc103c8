#include "CardLockWaiter.h"

#include "CardCounterLock.h"
#include "CardLockTicket.h"
#include "DatabaseBusyScope.h"
#include "DatabaseWriteWait.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace {

// The waiting box: a message and a cancel button; closing it cancels too.
QDialog *makeWaitBox(QWidget *parent, const char *objectName, const QString &title, const QString &text)
{
    auto *box = new QDialog(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setWindowTitle(title);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose, false);

    auto *label = new QLabel(text, box);
    label->setWordWrap(true);
    auto *cancel = new QPushButton(QStringLiteral("الغاء"), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(label);
    layout->addLayout(buttons);
    // Wide enough for the title beside the frame's buttons, and the text on two lines or so.
    const QFontMetrics metrics = box->fontMetrics();
    box->setMinimumWidth(qMax(metrics.horizontalAdvance(text) / 2 + 40, metrics.horizontalAdvance(title) + 160));
    return box;
}

// Runs loop until it is quit, showing the box after delayMs; true when the user cancelled.
bool runWithBox(QEventLoop &loop, int delayMs, const std::function<QDialog *()> &makeBox)
{
    bool cancelled = false;
    QPointer<QDialog> box;
    QTimer showBox;
    showBox.setSingleShot(true);
    QObject::connect(&showBox, &QTimer::timeout, &loop, [&] {
        box = makeBox();
        QObject::connect(box, &QDialog::rejected, &loop, [&] {
            cancelled = true;
            loop.quit();
        });
        box->show();
    });
    showBox.start(delayMs);
    loop.exec();
    showBox.stop();
    delete box;
    return cancelled;
}

} // namespace

bool CardLockWaiter::acquire(CardCounterLock &lock, QWidget *parent, QString *error)
{
    if (error)
        error->clear();
    const CardCounterLock::TryResult result = lock.tryTake(error);
    if (result != CardCounterLock::TryResult::Busy)
        return result == CardCounterLock::TryResult::Taken;

    QEventLoop loop;
    // The ticket's thread quits the loop once it is served (or fails); cancel() below makes
    // sure it no longer reaches the loop once this function has returned.
    const std::shared_ptr<CardLockTicket> ticket = lock.queue([&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bool cancelled = false;
    if (ticket->state() == CardLockTicket::State::Waiting) {
        cancelled = runWithBox(loop, BoxDelayMs, [parent] {
            return makeWaitBox(parent, "cardLockWaitBox", QStringLiteral("قفل ترقيم البطاقات"),
                               QStringLiteral("بانتظار تحرير قفل ترقيم البطاقات من محطة أخرى ..."));
        });
    }
    if (cancelled || ticket->state() == CardLockTicket::State::Waiting) {
        // The box was closed while the last moment granted the lock: given up all the same.
        ticket->cancel();
        if (error)
            error->clear();
        return false;
    }
    const bool taken = lock.takeFrom(*ticket, error) == CardCounterLock::TryResult::Taken;
    ticket->cancel(); // its descriptor is the lock's now; nothing is left to let go
    return taken;
}

bool CardLockWaiter::waitForDatabase(const QString &dataDir, int attempt, QWidget *parent, QString *error)
{
    if (error)
        error->clear();
    QEventLoop loop;
    std::atomic_bool stop{false};
    std::atomic_bool done{false};
    DatabaseWriteWait::Result result = DatabaseWriteWait::Result::Failed;
    QString message;
    QElapsedTimer paused;
    paused.start();
    std::thread waiter([&] {
        result = DatabaseWriteWait::wait(dataDir, DbFile::Arch, DatabaseBusyScope::Forever, &stop, &message);
        // The store that found the database busy is tried again after a pause, not at once.
        while (!stop.load() && paused.elapsed() < PauseMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const bool cancelled = runWithBox(loop, attempt >= 2 ? 0 : BoxDelayMs, [parent] {
        return makeWaitBox(parent, "databaseWaitBox", QStringLiteral("قاعدة بيانات الأرشيف"),
                           QStringLiteral("قاعدة بيانات الأرشيف مشغولة بعمل محطة أخرى أو برنامج آخر، "
                                          "وتحفظ البطاقة حين تفرغ ..."));
    });
    stop.store(true);
    waiter.join();
    if (cancelled)
        return false;
    if (result == DatabaseWriteWait::Result::Free)
        return true;
    if (error)
        *error = message;
    return false;
}
