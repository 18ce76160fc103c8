#include "CardWriter.h"

#include "CardCounter.h"
#include "CardTexts.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "PendingCopyList.h"
#include "WriteTransaction.h"

const QString CardWriter::FailedMessage = QStringLiteral("تعذر حفظ البطاقة، فلم يحفظ منها شيء");

CardWriter::CardWriter(const ArchiveContext &ctx, const MovrelLauncher *copier) : m_ctx(ctx), m_copier(copier) {}

void CardWriter::reach(Step step) const
{
    if (m_observer)
        m_observer(step);
}

CardWriteResult CardWriter::failed(CardWriteResult result, const QString &error)
{
    result.ok = false;
    result.error = error.isEmpty() ? FailedMessage : error;
    return result;
}

ArchiveContext CardWriter::handOffContext() const
{
    // The usual case: the copy program started for the last card reads its list within
    // moments. Only then is there anything to wait for; a list that no program of this run
    // is about to read is carried into the next list at once.
    const QString comDir = InstallLayout::comDir(m_ctx.appDir);
    if (m_copier && m_copier->runningCount() > 0)
        MovrelLauncher::waitUntilListTaken(comDir, MovrelLauncher::List::Archive, m_ctx.handOffWaitMs);
    ArchiveContext inner = m_ctx;
    inner.handOffWaitMs = 0;
    // Measured here, under the card lock but before the write transaction: no other card can
    // be stored meanwhile, so the volume grows only by copies already under way, as it could
    // while the rows are written too.
    inner.volumeUse = measureVolumeUse(m_ctx);
    return inner;
}

CardWriteResult CardWriter::add(const CardFields &fields, const QList<AttachmentRow> &files,
                                const QList<TextRow> &texts) const
{
    CardWriteResult result;
    result.files = files;
    result.texts = texts;
    const ArchiveContext ctx = handOffContext();
    // Again inside the lock: the current volume may have moved on while waiting for it.
    if (const QString refusal = checkArchivable(ctx, files); !refusal.isEmpty())
        return failed(result, refusal);

    WriteTransaction transaction(m_ctx.dataDir, DbFile::Arch);
    if (!transaction.isActive())
        return failed(result, transaction.error());
    QString error;
    const std::optional<int> number = CardCounter::next(m_ctx.dataDir, &error);
    if (!number)
        return failed(result, error);
    CardFields card = fields;
    card.number = *number;
    reach(Step::Numbered);

    QList<AttachmentRow> storedFiles = files;
    ArchiveResult archived;
    if (!files.isEmpty()) {
        archived = ArchiveFiles(ctx, card, 1, storedFiles);
        if (!archived.ok)
            return failed(result, archived.error);
    }
    // Whatever fails from here on undoes the rows; the list then holds what it held before.
    const auto undo = [&](const QString &message) {
        transaction.rollback();
        if (archived.ok)
            PendingCopyList::write(ctx, archived.carried);
        return failed(result, message);
    };
    reach(Step::ItemsWritten);

    QList<TextRow> storedTexts = texts;
    if (!CardTexts::SaveTexts(m_ctx.dataDir, card, 1, storedTexts, &error))
        return undo(error);
    reach(Step::TextsWritten);
    if (!transaction.commit())
        return undo(transaction.error());
    reach(Step::Committed);

    result.ok = true;
    result.number = card.number;
    result.files = storedFiles;
    result.texts = storedTexts;
    result.itemsAdded = archived.rowsWritten;
    result.copyOrders = archived.copyOrders;
    result.warning = archived.warning;
    return result;
}

CardWriteResult CardWriter::save(const CardBaseline &loaded, const CardFields &card,
                                 const QList<AttachmentRow> &files, const QList<TextRow> &texts,
                                 const CardStore::StoredCopyDeleter &deleteCopy) const
{
    CardWriteResult result;
    result.number = card.number;
    result.files = files;
    result.texts = texts;
    const ArchiveContext ctx = handOffContext();
    const CardStore store(m_ctx.dataDir, m_ctx.serverDir);

    WriteTransaction transaction(m_ctx.dataDir, DbFile::Arch);
    if (!transaction.isActive())
        return failed(result, transaction.error());
    const CardSaveStep step = store.mergeRows(loaded, card, files, texts);
    if (!step.ok) {
        result.conflicted = step.conflicted;
        result.rebased = step.rebased;
        return failed(result, step.error);
    }
    reach(Step::Checked);

    // New rows repeat the card as it is stored now: another workstation's change to a field
    // this user left alone reaches them too.
    QList<AttachmentRow> storedFiles = files;
    // Without new files too: the count file then says 0 (or names what was carried over).
    const ArchiveResult archived = ArchiveFiles(ctx, step.stored, step.nextItem, storedFiles);
    if (!archived.ok)
        return failed(result, archived.error);
    const auto undo = [&](const QString &message) {
        transaction.rollback();
        PendingCopyList::write(ctx, archived.carried);
        return failed(result, message);
    };
    reach(Step::ItemsWritten);

    QList<TextRow> storedTexts = texts;
    QString error;
    if (!CardTexts::ReplaceTexts(m_ctx.dataDir, loaded, step.stored, storedTexts, &error))
        return undo(error);
    reach(Step::TextsWritten);
    if (!transaction.commit())
        return undo(transaction.error());
    reach(Step::Committed);

    store.removeItems(card.number, step.removed, deleteCopy, &result.keptItems);
    result.ok = true;
    result.files = storedFiles;
    result.texts = storedTexts;
    result.itemsAdded = archived.rowsWritten;
    result.copyOrders = archived.copyOrders;
    result.warning = archived.warning;
    return result;
}
