/*
 * Waits for the card lock without freezing the window. The first attempt settles the matter unless
 * the lock is busy; then a local event loop runs while one timer retries and another brings up a
 * cancel box after a delay. Both timers and the box report through result and cancelled, which are
 * read once the loop ends. On true the caller's lock object holds the lock.
 */
#include "CardLockWaiter.h"

#include "CardCounterLock.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The waiting box: a message and a cancel button; closing it cancels too.
QDialog *makeWaitBox(QWidget *parent)
{
    auto *box = new QDialog(parent);
    box->setObjectName(QStringLiteral("cardLockWaitBox"));
    box->setWindowTitle(QStringLiteral("قفل ترقيم البطاقات"));
    box->setModal(false);
    // acquire() deletes the box itself, so closing it must not.
    box->setAttribute(Qt::WA_DeleteOnClose, false);

    auto *label = new QLabel(QStringLiteral("بانتظار تحرير قفل ترقيم البطاقات من محطة أخرى ..."), box);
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
    return box;
}

} // namespace

bool CardLockWaiter::acquire(CardCounterLock &lock, QWidget *parent, QString *error)
{
    if (error)
        error->clear();
    CardCounterLock::TryResult result = lock.tryTake(error);
    if (result != CardCounterLock::TryResult::Busy)
        return result == CardCounterLock::TryResult::Taken;

    // The loop is the context of the connections below, whose handlers use this function's locals
    // by reference, so they must not outlive the call.
    QEventLoop loop;
    bool cancelled = false;

    QTimer retry;
    retry.setInterval(RetryMs);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        // A timeout that arrives after cancelling must not take a lock the caller is told it did
        // not get.
        if (cancelled)
            return;
        result = lock.tryTake(error);
        // An error ends the wait as well as success; only Busy keeps it going.
        if (result != CardCounterLock::TryResult::Busy)
            loop.quit();
    });

    // The parent owns the box and may be destroyed while the loop runs. The pointer then becomes
    // null, and deleting null does nothing.
    QPointer<QDialog> box;
    QTimer showBox;
    showBox.setSingleShot(true);
    showBox.setInterval(BoxDelayMs);
    // A lock freed before the delay has passed is taken without a box appearing.
    QObject::connect(&showBox, &QTimer::timeout, &loop, [&] {
        box = makeWaitBox(parent);
        QObject::connect(box, &QDialog::rejected, &loop, [&] {
            cancelled = true;
            loop.quit();
        });
        box->show();
    });

    retry.start();
    showBox.start();
    loop.exec();
    retry.stop();
    showBox.stop();
    delete box;

    // False with an empty message means the user cancelled; a failed attempt leaves its text in
    // *error.
    if (cancelled) {
        if (error)
            error->clear();
        return false;
    }
    return result == CardCounterLock::TryResult::Taken;
}
