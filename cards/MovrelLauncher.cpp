/*
 * Hands a prepared copy list to an external program, follows the program while it runs and turns
 * its end into one finished() signal. start() reads the count and list files, launches the program
 * and adds a Run to m_runs; a shared timer then feeds each watched Run's progress file to its
 * WorkProgress. onFinished() removes the Run, reads the result file named after the process id and
 * builds the user's message, falling back to a look at the targets when the program named no
 * items. The count file is the hand-off mark: while it holds a positive number the list is unread,
 * so a writer has to wait for it or set it aside before replacing the list.
 */
#include "MovrelLauncher.h"

#include "LeftToRight.h"

#include "CopyProgressFile.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "PathsRecord.h"
#include "WorkProgress.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

// The longest time start() blocks its calling thread while the program comes up.
constexpr int StartTimeoutMs = 10000;
constexpr int PollIntervalMs = 20;
// The progress bar counts thousandths of the run's work.
constexpr qint64 ProgressSteps = 1000;

// For message text only; file operations use the unconverted path.
QString nativePath(const QString &path)
{
    return shownPath(path);
}

} // namespace

QString MovrelLauncher::stoppedNote(List list)
{
    const QString stopped = QStringLiteral("أوقف النسخ بطلبك: ما تم نسخه وفحصه بقي، وما لم يتم لم يترك منه شيء.");
    // The card was stored before its files were copied; its rows stay, as after any failed copy.
    return list == List::Archive ? stopped + QStringLiteral(" البطاقة محفوظة بكل سطورها.") : stopped;
}

MovrelLauncher::MovrelLauncher(const QString &appDir, QObject *parent)
    : QObject(parent), m_appDir(appDir), m_poll(new QTimer(this))
{
    m_poll->setInterval(ProgressPollMs);
    connect(m_poll, &QTimer::timeout, this, &MovrelLauncher::pollProgress);
}

// Runs already under way are switched as well, so after watch(list, nullptr) none of them keeps a
// pointer to a progress object that is about to be destroyed.
void MovrelLauncher::watch(List list, WorkProgress *progress)
{
    // Slot 0 belongs to the archiving list and slot 1 to the other one; start() picks the slot by
    // the same test.
    m_watchers[list == List::Archive ? 0 : 1] = progress;
    for (Run &run : m_runs) {
        if (run.list == list)
            run.progress = progress;
    }
}

// Only sends the request, once per run. The run stays in m_runs, and isStopping() stays true,
// until the process has really ended and onFinished() removes it.
void MovrelLauncher::cancel(List list)
{
    for (Run &run : m_runs) {
        if (run.list == list && !run.stopAsked) {
            run.stopAsked = true;
            run.process->terminate();
        }
    }
}

bool MovrelLauncher::isStopping(List list) const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [list](const Run &run) { return run.list == list && run.stopAsked; });
}

QString MovrelLauncher::progressText(List list, int items, int itemCount)
{
    return (list == List::Archive ? QStringLiteral("جار حفظ ملفات البطاقة في خادم الملفات وفحص نسخها: %1 من %2")
                                  : QStringLiteral("جار نسخ الملفات الى المجلد وفحص نسخها: %1 من %2"))
        .arg(items)
        .arg(itemCount);
}

void MovrelLauncher::pollProgress()
{
    const QString com = comDir();
    for (Run &run : m_runs) {
        if (!run.progress)
            continue;
        // A cancel made on the progress object is noticed here, at the next poll, and then handled
        // just as cancel() does.
        if (run.progress->isCancelled() && !run.stopAsked) {
            run.stopAsked = true;
            run.process->terminate();
        }
        const std::optional<CopyProgressFile> now =
            CopyProgressFile::read(InstallLayout::join(com, FileCopyRecord::progressFileName(run.list, run.pid)));
        // Without a readable progress file the last shown state is left as it is.
        if (!now)
            continue;
        // Work done is scaled to 0..1000: 1000 of 4000 gives 250, and a done value above the total
        // is capped at 1000. With a total of 0 the items are used instead, so 3 of 4 gives 750;
        // with no items either, the step is 0 and nothing is divided by zero.
        const qint64 step = now->total > 0 ? qMin(now->done, now->total) * ProgressSteps / now->total
                                           : (now->itemCount > 0 ? qint64(now->items) * ProgressSteps / now->itemCount : 0);
        run.progress->advance(step, progressText(run.list, now->items, now->itemCount));
    }
}

MovrelLauncher::~MovrelLauncher()
{
    // Deleting a QProcess kills it; a copy in progress must finish, so running programs are
    // let go instead (the operating system reclaims the small object at exit).
    for (const Run &run : std::as_const(m_runs)) {
        // Both steps are needed: disconnecting keeps the end of the process from reaching a
        // half-destroyed launcher, and dropping the parent keeps the QObject destructor from
        // deleting the process as a child.
        run.process->disconnect(this);
        run.process->setParent(nullptr);
    }
}

QString MovrelLauncher::comDir() const
{
    return InstallLayout::comDir(m_appDir);
}

int MovrelLauncher::runningCount() const
{
    return int(m_runs.size());
}

bool MovrelLauncher::listPending(const QString &comDir, List list)
{
    const std::optional<int> count =
        FileCopyRecord::readCount(InstallLayout::join(comDir, FileCopyRecord::countFileName(list)));
    // A count file that is absent or cannot be read yields no number and therefore counts as not
    // pending.
    return count && *count > 0;
}

bool MovrelLauncher::waitUntilListTaken(const QString &comDir, List list, int timeoutMs)
{
    // A negative timeout becomes 0, which means one look and no waiting. Passed on unchanged, -1
    // would make a QDeadlineTimer that never expires.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    while (listPending(comDir, list)) {
        if (deadline.hasExpired())
            return false;
        // Each round runs a short local event loop of at most 20 ms, cut to the time left but
        // never below 1 ms. Other slots, onFinished() among them, can therefore run before this
        // function returns, so callers must not assume that state is unchanged afterwards.
        QEventLoop loop;
        QTimer::singleShot(qMin<qint64>(PollIntervalMs, qMax<qint64>(1, deadline.remainingTime())),
                           &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

QString MovrelLauncher::setAsideUnreadList(const QString &comDir, List list)
{
    if (!listPending(comDir, list))
        return QString();
    return setAsideList(comDir, list);
}

QString MovrelLauncher::setAsideList(const QString &comDir, List list)
{
    // One suffix serves both files, so the kept pair can be matched by name. The milliseconds keep
    // successive pairs apart, which matters because QFile::rename() refuses to replace an existing
    // file.
    const QString suffix = QStringLiteral(".unread-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString listPath = InstallLayout::join(comDir, FileCopyRecord::listFileName(list));
    const QString countPath = InstallLayout::join(comDir, FileCopyRecord::countFileName(list));
    // The count file goes last-in, first-out: once it is renamed the list is no longer
    // pending, so the list file must already be safe under its new name.
    const bool listKept = QFile::rename(listPath, listPath + suffix);
    // The list may have no count file at all when setAsideList() is called directly. The returned
    // name depends only on the renaming of the list file.
    if (QFileInfo(countPath).isFile())
        QFile::rename(countPath, countPath + suffix);
    return listKept ? listPath + suffix : QString();
}

QString MovrelLauncher::keepUnread(const QString &comDir, List list, bool readable)
{
    // The orders of an archiving list are items of stored cards: they stay pending, to be
    // handed over at the next start or at the head of the next card's list (PendingCopyList).
    if (list == List::Archive && readable)
        return QStringLiteral("ستسلم هذه العناصر إلى برنامج النسخ مع البطاقة التالية أو عند تشغيل البرنامج مرة أخرى");
    // Reached by a copy-out list, and by an archiving list that could not be parsed and so cannot
    // be handed over later.
    const QString keptAs = setAsideUnreadList(comDir, list);
    return keptAs.isEmpty() ? QString() : QStringLiteral("حفظت قائمة النسخ باسم %1").arg(nativePath(keptAs));
}

QString MovrelLauncher::failureMessage(const QStringList &failedItems, const QStringList &reasons)
{
    QString message = QStringLiteral("لم تحفظ العناصر التالية في خادم الملفات:");
    for (qsizetype i = 0; i < failedItems.size(); ++i) {
        message += QLatin1Char('\n') + nativePath(failedItems.at(i));
        // value() gives an empty string past the end, so reasons may be shorter than failedItems;
        // such an item is listed without a reason.
        const QString reason = reasons.value(i);
        if (!reason.isEmpty())
            message += QStringLiteral(" : ") + reason;
    }
    return message;
}

QStringList MovrelLauncher::notStored(const QList<FileCopyRecord> &records, List list)
{
    QStringList missing;
    // Judges by the disk as it is now. A source that has since disappeared is neither folder nor
    // file, so its target is reported as missing even if a copy exists. For a folder only the
    // presence of the target folder is checked, not its contents. Symbolic links are excluded
    // explicitly because isFile() and isDir() follow them.
    for (const FileCopyRecord &record : records) {
        const QString target = record.targetPath(list);
        const QFileInfo source(record.source);
        const QFileInfo copy(target);
        const bool stored = source.isDir()
            ? copy.isDir() && !copy.isSymLink()
            : source.isFile() && copy.isFile() && !copy.isSymLink() && copy.size() == source.size();
        if (!stored)
            missing.append(target);
    }
    return missing;
}

// Success means that the program was started or that there was nothing to copy. The copying itself
// is judged later, in onFinished().
bool MovrelLauncher::start(List list, QString *error)
{
    const QString com = comDir();
    const QString countPath = InstallLayout::join(com, FileCopyRecord::countFileName(list));
    QString readError;
    const std::optional<int> count = FileCopyRecord::readCount(countPath, &readError);
    // An empty readError together with no count is taken as an absent file and gets its own
    // message.
    if (!count) {
        if (error)
            *error = readError.isEmpty()
                ? QStringLiteral("ملف عدد أوامر النسخ %1 غير موجود").arg(nativePath(countPath))
                : readError;
        return false;
    }
    // No run is created here, so no finished() will follow.
    if (*count == 0)
        return true;

    const std::optional<QList<FileCopyRecord>> records = FileCopyRecord::readList(
        InstallLayout::join(com, FileCopyRecord::listFileName(list)), *count, &readError);
    // Collected before the launch so that a failed start can name every item. It stays empty when
    // the list is unreadable, and the message then carries only the cause.
    QStringList targets;
    if (records) {
        for (const FileCopyRecord &record : *records)
            targets.append(record.targetPath(list));
    }

    const QString program = InstallLayout::join(com, FileCopyRecord::programName(list));
    auto *process = new QProcess(this);
    process->setProgram(program);
    process->setWorkingDirectory(com);
    // No pipes: the program must be able to outlive this process.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    QString startError;
    // The checks go from cheapest to costliest, and the program is not launched for a list that
    // could not be read.
    if (!records) {
        startError = readError;
    } else if (!QFileInfo(program).isExecutable()) {
        startError = QStringLiteral("برنامج النسخ %1 غير موجود").arg(nativePath(program));
    } else {
        process->start();
        if (!process->waitForStarted(StartTimeoutMs))
            startError = QStringLiteral("تعذر تشغيل برنامج النسخ %1: %2")
                             .arg(nativePath(program), process->errorString());
    }
    if (!startError.isEmpty()) {
        // Deleted before the list is dealt with: deleting a QProcess kills a program that was
        // merely slow to start, so it cannot still be reading the files that keepUnread() may
        // rename.
        delete process;
        const QString keptAs = keepUnread(com, list, records.has_value());
        if (error) {
            *error = failureMessage(targets, QStringList());
            *error += QLatin1String("\n\n") + startError;
            if (!keptAs.isEmpty())
                *error += QLatin1Char('\n') + keptAs;
        }
        return false;
    }

    WorkProgress *progress = m_watchers[list == List::Archive ? 0 : 1];
    // The process id is stored now because QProcess reports 0 once the program has ended, while
    // the progress and result file names still need it.
    m_runs.append(Run{process, list, process->processId(), *records, progress, false});
    if (progress)
        progress->begin(progressText(list, 0, int(records->size())), ProgressSteps);
    m_poll->start();
    // Connected only after a successful start, so a failed start is reported through the return
    // value alone.
    connect(process, &QProcess::finished, this,
            [this, process](int, QProcess::ExitStatus status) {
                onFinished(process, status == QProcess::CrashExit);
            });
    return true;
}

void MovrelLauncher::onFinished(QProcess *process, bool crashed)
{
    const auto it = std::find_if(m_runs.begin(), m_runs.end(),
                                 [process](const Run &run) { return run.process == process; });
    if (it == m_runs.end())
        return;
    // Copied and erased before any signal is emitted, so a slot of finished() already sees this
    // run gone from runningCount() and may start another.
    const Run run = *it;
    m_runs.erase(it);
    const int exitCode = process->exitCode();
    // Deletion is deferred because this code runs inside a signal of that very process.
    process->deleteLater();
    if (m_runs.isEmpty())
        m_poll->stop();
    // The indication goes with the last run it shows.
    if (run.progress && std::none_of(m_runs.cbegin(), m_runs.cend(),
                                     [&run](const Run &other) { return other.progress == run.progress; }))
        run.progress->end();
    // A program that ended before it could remove its progress file leaves nothing behind.
    QFile::remove(InstallLayout::join(comDir(), FileCopyRecord::progressFileName(run.list, run.pid)));

    const QString com = comDir();
    const QString resultPath = InstallLayout::join(com, FileCopyRecord::resultFileName(run.list, run.pid));
    QStringList failed;
    QStringList reasons;
    QFile result(resultPath);
    const bool haveResult = result.open(QIODevice::ReadOnly);
    if (haveResult) {
        // Each line is a target path, a tab and a reason, split at the first tab so that a reason
        // may contain more of them. A line without a tab is all path; a line that begins with a
        // tab has an empty path and states a reason for the run as a whole.
        const QStringList lines = QString::fromUtf8(result.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            failed.append(tab < 0 ? line : line.left(tab));
            reasons.append(tab < 0 ? QString() : line.mid(tab + 1));
        }
        result.close();
        // Removed once read, so a later program that is given the same process id does not inherit
        // these failures.
        result.remove();
    }

    // Files that were in the archive already are told now that the copy program recorded
    // their digests: the card was stored all the same.
    const QString duplicates = run.list == List::Archive ? duplicatesNote(run.records) : QString();
    // Success needs all three: a normal exit, code 0 and no reported item.
    if (!crashed && exitCode == 0 && failed.isEmpty()) {
        Q_EMIT finished({}, duplicates);
        return;
    }

    QString message;
    if (failed.isEmpty() || (failed.size() == 1 && failed.constFirst().isEmpty())) {
        // The program ended before it could name items: what it stored is found by looking.
        const QString why = reasons.value(0, QStringLiteral("توقف برنامج النسخ قبل أن ينهي عمله"));
        failed = notStored(run.records, run.list);
        reasons = QStringList(failed.size(), why);
        // A list still pending was never read by this run; it is kept as start() keeps one
        // (pending or set aside) unless another run of the same list is about to read it.
        const bool otherRun = std::any_of(m_runs.cbegin(), m_runs.cend(),
                                          [&run](const Run &other) { return other.list == run.list; });
        const QString keptAs = otherRun || !listPending(com, run.list) ? QString() : keepUnread(com, run.list, true);
        // Every target is in place and no list was left unread, so the run counts as successful
        // despite its exit code or crash.
        if (failed.isEmpty() && keptAs.isEmpty()) {
            Q_EMIT finished({}, duplicates);
            return;
        }
        message = failureMessage(failed, reasons);
        if (!keptAs.isEmpty())
            message += QLatin1Char('\n') + keptAs;
    } else {
        message = failureMessage(failed, reasons);
    }
    if (!duplicates.isEmpty())
        message += QLatin1String("\n\n") + duplicates;
    // The finished text reads in this order: the stop note, the failed items with any note on the
    // kept list, then the duplicates.
    if (run.stopAsked)
        message = stoppedNote(run.list) + QLatin1Char('\n') + message;
    Q_EMIT finished(failed, message);
}

QString MovrelLauncher::duplicatesNote(const QList<FileCopyRecord> &records) const
{
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(m_appDir));
    if (!paths.isConfigured())
        return QString();
    // Groups items by card so that the database is asked once per card: keys for (12, 3), (12, 4)
    // and (15, 1) become 12 with 3 and 4, and 15 with 1. Records without such a key are passed
    // over.
    QMap<int, QList<int>> items;
    for (const FileCopyRecord &record : records) {
        if (const std::optional<std::pair<int, int>> key = ItemDigests::keyOf(record.key))
            items[key->first].append(key->second);
    }
    QStringList notes;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (const QString note = ItemDigests::duplicatesNote(paths.field(PathsRecord::DataDir), it.key(), it.value());
            !note.isEmpty())
            notes.append(note);
    }
    return notes.join(QLatin1Char('\n'));
}
