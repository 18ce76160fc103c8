#include "CardActions.h"

#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <thread>

#include "CardCounterLock.h"
#include "CardStore.h"
#include "CardWriter.h"
#include "ClassListRules.h"
#include "Database.h"
#include "DatabaseBusyScope.h"
#include "DatabaseWriteWait.h"
#include "MovrelLauncher.h"
#include "OcrQueue.h"

const QString CardActions::ChooseClassMessage = QStringLiteral("اختر تصنيف واحد على الاقل");
const QString CardActions::ConfirmSaveQuestion = QStringLiteral("متأكد من حفظ التعديلات");
const QString CardActions::NotAddedNote =
    QStringLiteral("لم يحفظ شيء من البطاقة ولم يستعمل لها رقم، وهي باقية على الشاشة كما هي: "
                   "يمكن الضغط على «اضافة» مرة أخرى.");
const QString CardActions::KeptCopiesMessage =
    QStringLiteral("تعذر حذف النسخ المحفوظة التالية، فبقيت في البطاقة:");

namespace {

using Outcome = CardActionResult::Outcome;

bool takeLock(CardCounterLock &lock, const CardActions::Hooks &hooks, QString *error)
{
    if (hooks.takeLock)
        return hooks.takeLock(lock, error);
    error->clear();
    return lock.tryTake(error) == CardCounterLock::TryResult::Taken;
}

const QString StillBusyMessage = QStringLiteral("قاعدة بيانات الأرشيف مشغولة بعمل محطة أخرى أو برنامج آخر منذ مدة، "
                                                "فلم يحفظ شيء من البطاقة. أعد المحاولة بعد قليل.");
constexpr int WindowlessPauseMs = 100;

// Without a window: waits on a thread of its own (its connection is its own), in all about as
// long as a statement would have waited, then gives up.
bool waitWithoutWindow(const QString &dataDir, int attempt, QString *error)
{
    if (qint64(attempt) * (CardActions::LockedBusyWaitMs + WindowlessPauseMs) > Database::busyTimeout()) {
        *error = StillBusyMessage;
        return false;
    }
    DatabaseWriteWait::Result result = DatabaseWriteWait::Result::Failed;
    std::thread([&] {
        result = DatabaseWriteWait::wait(dataDir, DbFile::Arch, Database::busyTimeout(), nullptr, error);
        std::this_thread::sleep_for(std::chrono::milliseconds(WindowlessPauseMs));
    }).join();
    if (result == DatabaseWriteWait::Result::TimedOut)
        *error = StillBusyMessage;
    return result == DatabaseWriteWait::Result::Free;
}

} // namespace

CardActions::CardActions(const ArchiveContext &ctx, MovrelLauncher *copier) : m_ctx(ctx), m_copier(copier) {}

QString CardActions::refusal(const CardDraft &card, const QString &userClassList, const QStringList &keptClasses) const
{
    if (card.fields.classCodes.isEmpty())
        return ChooseClassMessage;
    // A card filed only where its user cannot see it would be lost to him: refused before a
    // number is given. So is a card whose files cannot be stored.
    if (const QStringList foreign =
            ClassListRules::foreignClasses(card.fields.classCodes, card.classNames, userClassList, keptClasses);
        !foreign.isEmpty()) {
        return ClassListRules::foreignClassesMessage(foreign);
    }
    return checkArchivable(m_ctx, card.files);
}

CardActionResult CardActions::add(const CardDraft &card, const QString &userClassList, const Hooks &hooks) const
{
    if (const QString refused = refusal(card, userClassList); !refused.isEmpty())
        return {Outcome::Refused, 0, {refused}};
    if (hooks.freeze)
        hooks.freeze();
    for (int attempt = 1;; ++attempt) {
        CardCounterLock lock(m_ctx.dataDir);
        QString error;
        if (!takeLock(lock, hooks, &error))
            return {Outcome::NotLocked, 0, error.isEmpty() ? QStringList() : QStringList{error}};

        // The whole card or nothing: after a failure no number was used, and the card can be
        // added again as it is.
        bool busy = false;
        const CardWriteResult stored = storeBriefly(
            [&] { return CardWriter(m_ctx, m_copier).add(card.fields, card.files, card.texts); }, &busy);
        if (busy) {
            if (!waitForDatabase(lock, attempt, hooks, &error))
                return {Outcome::NotLocked, 0, error.isEmpty() ? QStringList() : QStringList{error}};
            continue;
        }
        if (!stored.ok)
            return released(lock, {Outcome::Failed, 0, {stored.error + QLatin1Char('\n') + NotAddedNote}});
        return finishStored(lock, stored, {}, hooks);
    }
}

CardWriteResult CardActions::storeBriefly(const std::function<CardWriteResult()> &store, bool *busy) const
{
    const QSqlDatabase db = Database::connection(m_ctx.dataDir, DbFile::Arch);
    DatabaseBusyScope brief(db, LockedBusyWaitMs);
    CardWriteResult stored = store();
    *busy = !stored.ok && brief.gaveUp();
    return stored;
}

bool CardActions::waitForDatabase(CardCounterLock &lock, int attempt, const Hooks &hooks, QString *error) const
{
    // Nothing of the card was written: the lock goes to whoever waits, and this workstation
    // queues again once the database lets a writer in.
    lock.release();
    error->clear();
    if (hooks.waitForDatabase)
        return hooks.waitForDatabase(attempt, error);
    return waitWithoutWindow(m_ctx.dataDir, attempt, error);
}

CardActionResult CardActions::save(const CardDraft &card, CardBaseline &baseline, const QString &userClassList,
                                   const Hooks &hooks) const
{
    if (const QString refused = refusal(card, userClassList, baseline.fields.classCodes); !refused.isEmpty())
        return {Outcome::Refused, 0, {refused}};
    if (hooks.confirm && !hooks.confirm(ConfirmSaveQuestion))
        return {Outcome::Declined, 0, {}};
    // The questions belong to Save: nothing may change the card while one is open.
    if (hooks.freeze)
        hooks.freeze();
    const QHash<QString, CFileOps::Answer> answers = askAboutReadOnlyCopies(card, baseline, hooks);
    for (int attempt = 1;; ++attempt) {
        CardCounterLock lock(m_ctx.dataDir);
        QString error;
        if (!takeLock(lock, hooks, &error))
            return {Outcome::NotLocked, 0, error.isEmpty() ? QStringList() : QStringList{error}};

        // No question while the lock is held: a read-only file nobody was asked about (one that
        // appeared meanwhile) is kept, and so is its item.
        CFileOps ops;
        ops.setAnswers(answers);
        const auto deleteCopy = [&ops](const QString &path, QString *error) {
            if (ops.Delete(path) && !ops.isAborted())
                return true;
            *error = ops.isAborted() ? QStringLiteral("cancelled") : ops.errorString();
            return false;
        };
        // Nothing is removed before the commit: a busy store is undone whole.
        bool busy = false;
        const CardWriteResult stored = storeBriefly(
            [&] { return CardWriter(m_ctx, m_copier).save(baseline, card.fields, card.files, card.texts, deleteCopy); },
            &busy);
        if (busy) {
            if (!waitForDatabase(lock, attempt, hooks, &error))
                return {Outcome::NotLocked, 0, error.isEmpty() ? QStringList() : QStringList{error}};
            continue;
        }
        if (!stored.ok) {
            // Nothing was written: the card stays in editing as it is on screen. After a conflict
            // a second Save writes the user's values over what the other workstation stored,
            // which the message has shown him.
            if (stored.conflicted)
                baseline = stored.rebased;
            return released(lock, {Outcome::Failed, 0, {stored.error}});
        }
        QStringList messages;
        if (!stored.keptItems.isEmpty())
            messages.append(KeptCopiesMessage + QLatin1Char('\n') + stored.keptItems.join(QLatin1Char('\n')));
        return finishStored(lock, stored, messages, hooks);
    }
}

QHash<QString, CFileOps::Answer> CardActions::askAboutReadOnlyCopies(const CardDraft &card,
                                                                     const CardBaseline &baseline,
                                                                     const Hooks &hooks) const
{
    QHash<QString, CFileOps::Answer> answers;
    QSet<int> loadedKeys;
    for (auto it = baseline.items.cbegin(); it != baseline.items.cend(); ++it)
        loadedKeys.insert(it.key());
    const CardStore store(m_ctx.dataDir, m_ctx.serverDir);
    for (const QString &copy : store.removedCopies(card.fields.number, card.files, loadedKeys)) {
        for (const QString &file : CFileOps::readOnlyFiles(copy)) {
            const QString question = CFileOps::readOnlyQuestion(QFileInfo(file).fileName());
            const CFileOps::Answer answer = hooks.askReadOnly ? hooks.askReadOnly(question) : CFileOps::Answer::No;
            answers.insert(file, answer);
            // Delete stops at a Cancel: the rest of this copy stays, and nobody is asked.
            if (answer == CFileOps::Answer::Cancel)
                break;
        }
    }
    return answers;
}

CardActionResult CardActions::finishStored(CardCounterLock &lock, const CardWriteResult &stored,
                                           QStringList messages, const Hooks &hooks) const
{
    if (!stored.warning.isEmpty())
        messages.append(stored.warning);
    // The new pictures wait for their text to be read. Should this fail, the reading program
    // finds them by itself later, so the user is not troubled with it.
    // Nor does it wait for a busy database under the lock.
    if (stored.itemsAdded > 0) {
        if (QSqlDatabase db = Database::connection(m_ctx.dataDir, DbFile::Arch); db.isOpen()) {
            const DatabaseBusyScope brief(db, 0);
            OcrQueue(db, m_ctx.serverDir).enqueueCard(stored.number);
        }
    }
    // The copy program starts while the lock is still held, as the volume numbering expects.
    QString error;
    if (stored.copyOrders > 0 && m_copier && !m_copier->start(MovrelLauncher::List::Archive, &error))
        messages.append(error);
    // Shown while the lock is held, reading both databases: a card that cannot be read back
    // within a moment is said to be stored and shown later, rather than holding the lock.
    if (hooks.showStored) {
        const DatabaseBusyScope arch(Database::connection(m_ctx.dataDir, DbFile::Arch), LockedBusyWaitMs);
        const DatabaseBusyScope classes(Database::connection(m_ctx.dataDir, DbFile::Classes), LockedBusyWaitMs);
        hooks.showStored(stored.number, &messages);
    }
    return released(lock, {Outcome::Stored, stored.number, messages});
}

CardActionResult CardActions::released(CardCounterLock &lock, CardActionResult result)
{
    QString error;
    if (!lock.release(&error))
        result.messages.append(error);
    return result;
}
