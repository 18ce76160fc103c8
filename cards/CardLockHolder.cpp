/*
 * Tells an administrator who holds the card-number lock, and in what state it is, from one of two
 * sources. Where the folder of the lock file is set up for a server, the server is asked;
 * otherwise the record lock on byte 0, the byte itself and the text note beside the file are read.
 * note() and clear() touch only that note, while state() does not look at it, so a stale or
 * missing note can change the wording but not the state. describe() brings state and holder
 * together, and resetQuestion() builds on its text.
 */
#include "CardLockHolder.h"

#include "DataFiles.h"
#include "EngineChoice.h"
#include "ServerAdvisoryLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString shownTime(const QDateTime &when)
{
    return when.toLocalTime().toString(QStringLiteral("d/M/yyyy h:mm"));
}

QString holderText(const CardLockHolder::Holder &holder)
{
    // Both values go into one arg() call, so a host name that itself contains %2 is not filled in
    // again. The time is added only when it is valid, so a note with a broken last line still
    // names its workstation.
    QString text = QStringLiteral("محطة العمل %1 (حساب %2)").arg(holder.host, holder.account);
    if (holder.since.isValid())
        text += QStringLiteral(" منذ %1").arg(shownTime(holder.since));
    return text;
}

// The server choice of the installation whose lock file this is; nullopt for a shared folder.
std::optional<EngineChoice> serverOf(const QString &lockFile)
{
    std::optional<EngineChoice> choice = EngineChoice::read(QFileInfo(lockFile).absolutePath());
    return choice && choice->isServer() ? choice : std::nullopt;
}

// What the server says of the lock: its holder, or why it cannot say (*error).
std::optional<CardLockHolder::Holder> serverHolder(const EngineChoice &choice, QString *error)
{
    const std::optional<ServerAdvisoryLock::Holder> found = ServerAdvisoryLock::holder(choice, error);
    // An empty result has two meanings, and only *error parts them: state() and describe() take an
    // empty text for a free lock and any other for a failed look.
    if (!found)
        return std::nullopt;
    CardLockHolder::Holder holder;
    holder.host = found->host;
    holder.account = found->account.isEmpty() ? QStringLiteral("غير معروف") : found->account;
    holder.pid = found->pid;
    holder.since = found->since;
    return holder;
}

} // namespace

QString CardLockHolder::notePath(const QString &lockFile)
{
    return QFileInfo(lockFile).absolutePath() + QStringLiteral("/LK-holder.txt");
}

void CardLockHolder::note(const QString &lockFile)
{
    QFile file(notePath(lockFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString account = qEnvironmentVariable("USER");
    if (account.isEmpty())
        account = qEnvironmentVariable("LOGNAME");
    // The order of the lines is the format read() relies on: host, account, process number, time.
    // An account found in neither variable still leaves its empty line, so the count stays four.
    // The time is written in UTC, and shownTime() turns it into the reader's local time.
    const QStringList lines{QSysInfo::machineHostName(), account, QString::number(QCoreApplication::applicationPid()),
                            QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
}

void CardLockHolder::clear(const QString &lockFile)
{
    QFile::remove(notePath(lockFile));
}

CardLockHolder::Holder CardLockHolder::read(const QString &lockFile)
{
    // With no error text passed on, a free lock and a failed look at the server both come out as
    // an unknown holder; state() tells them apart.
    if (const std::optional<EngineChoice> choice = serverOf(lockFile))
        return serverHolder(*choice, nullptr).value_or(Holder());
    Holder holder;
    QFile file(notePath(lockFile));
    if (!file.open(QIODevice::ReadOnly))
        return holder;
    const QStringList lines = QString::fromUtf8(file.read(4096)).split(QLatin1Char('\n'));
    // A note cut short counts as no note: two lines, for example, give an unknown holder rather
    // than a partly filled one.
    if (lines.size() < 4)
        return holder;
    holder.host = lines.at(0).trimmed();
    holder.account = lines.at(1).trimmed();
    holder.pid = lines.at(2).toLongLong();
    holder.since = QDateTime::fromString(lines.at(3).trimmed(), Qt::ISODate);
    return holder;
}

CardLockHolder::State CardLockHolder::state(const QString &lockFile)
{
    if (const std::optional<EngineChoice> choice = serverOf(lockFile)) {
        // A server lets go of a holder's lock when its session ends: never left behind.
        QString error;
        const std::optional<Holder> holder = serverHolder(*choice, &error);
        return holder ? State::Held : error.isEmpty() ? State::Free : State::Error;
    }
    // Opened without O_CREAT, so a look does not create the file. Read access is enough because
    // F_OFD_GETLK only asks and sets no lock.
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QFileInfo::exists(lockFile) ? State::Error : State::Free;
    // A holder keeps the record lock on byte 0 for as long as it holds the lock.
    struct flock probe = {};
    // A write lock conflicts with shared and exclusive locks alike, so either kind on byte 0 shows
    // up. The range ends after one byte because waiters keep a shared lock on byte 1, which must
    // not count as holding. This descriptor is a new open file description, so a lock held through
    // another one in this same process is seen too.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    probe.l_pid = 0;
    const bool probed = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    char byte = 0;
    const ssize_t got = ::pread(fd, &byte, 1, 0);
    ::close(fd);
    if (!probed)
        return State::Error;
    // The kernel sets l_type to F_UNLCK when the lock asked about could be had; otherwise it
    // describes the lock in the way.
    if (probe.l_type != F_UNLCK)
        return State::Held;
    // With no record lock in the way the byte decides: 'B' means left behind, while 'A' or an
    // empty file (got is 0) means free.
    return got == 1 && byte == 'B' ? State::Left : State::Free;
}

QString CardLockHolder::describe(const QString &lockFile)
{
    Holder holder;
    State now = State::Error;
    if (const std::optional<EngineChoice> choice = serverOf(lockFile)) {
        // One look at the server: the holder and the state from the same moment.
        QString error;
        const std::optional<Holder> found = serverHolder(*choice, &error);
        holder = found.value_or(Holder());
        now = found ? State::Held : error.isEmpty() ? State::Free : State::Error;
        if (now == State::Error)
            return error;
    } else {
        holder = read(lockFile);
        now = state(lockFile);
    }
    switch (now) {
    case State::Free:
        return QStringLiteral("قفل ترقيم البطاقات حر: لا تحجزه أي محطة عمل.");
    case State::Held:
        return holder.isKnown()
            ? QStringLiteral("قفل ترقيم البطاقات محجوز الآن لدى %1، وهي تضيف بطاقة أو تحفظها.").arg(holderText(holder))
            : QStringLiteral("قفل ترقيم البطاقات محجوز الآن لدى محطة عمل تضيف بطاقة أو تحفظها.");
    case State::Left:
        return holder.isKnown()
            ? QStringLiteral("قفل ترقيم البطاقات متروك محجوزًا من %1، ولعلها توقفت أثناء حفظ بطاقة.").arg(holderText(holder))
            : QStringLiteral("قفل ترقيم البطاقات متروك محجوزًا من محطة عمل توقفت أثناء حفظ بطاقة.");
    case State::Error:
        break;
    }
    // Reached when the lock file cannot be opened or probed; a failed look at the server has
    // already returned with its own text.
    return QStringLiteral("تعذر قراءة قفل ترقيم البطاقات.");
}

QString CardLockHolder::resetQuestion(const QString &lockFile)
{
    QString question = describe(lockFile);
    if (state(lockFile) == State::Held) {
        question += serverOf(lockFile)
            ? QStringLiteral("\nفك القفل ينهي جلسة القفل لتلك المحطة على خادم قاعدة البيانات، فتتابع المحطات المنتظرة.")
            : QStringLiteral("\nفك القفل لا يقطع عملها: تكمل حفظ البطاقة ثم تتابع المحطات المنتظرة.");
    }
    return question + QStringLiteral("\nهل تريد فك قفل ترقيم البطاقات؟");
}

QString CardLockHolder::resetDoneMessage(const QString &before)
{
    return QStringLiteral("فُك قفل ترقيم البطاقات. كان: %1").arg(before);
}
