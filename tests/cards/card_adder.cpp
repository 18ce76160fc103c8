// Helper process of the card tests, standing in for a workstation.
//   card_adder add <database folder> <count> <tag>
//     adds count cards as the Add command does: take the card-counter lock (waiting in turn
//     while it is busy), get the next card number, write one FILESERVER
//     row with that n1 (s2 = tag + index), release the lock. Inside the lock it also counts
//     itself in "inside.txt" of the folder without any locking of its own.
//   card_adder hold <database folder>
//     takes the lock, prints "taken" and keeps it until a line arrives on standard input
//     (or the process is killed).
//   card_adder store <installation> <database folder> <file server> <name> [file...]
//     adds a card under class 7 as the card dialog does (CardWriter inside the lock), with
//     the files and the text "text of <name>", starts the copy program, waits for it and
//     prints the card's number.
//   card_adder save <installation> <database folder> <file server> <card> [change...]
//     loads the card, makes the changes (name=, notes=, editor=, date=yyyy-MM-dd,
//     classes=7,12, file=<path> to add a file, text=<text> to add a text) and saves it as the
//     card dialog does, then runs the copy program like store.
//   card_adder recover <installation> <database folder> <file server>
//     what the program does at start-up with a copy list an earlier run left pending; prints
//     the message for the user, if any, after the copy program ended.
//   card_adder write-hold <database folder> <milliseconds>
//     holds a write transaction on Arch.db (as the picture reader does while it stores a
//     page's text), prints "held", and commits after the time has passed.
//   card_adder read-hold <database folder> <milliseconds>
//     the same with a read transaction (a search reading the archive).
// With CARD_ADDER_STOP_AT set to a step of CardWriter (Checked, Numbered, ItemsWritten,
// TextsWritten, Committed), store and save stop there: CARD_ADDER_STOP=abort ends the
// process at once as a crash would; otherwise it prints "at <step>" and waits for a line on
// standard input before it goes on.
// With CARD_ADDER_KILL_AFTER_US set, store and save kill themselves with SIGKILL that many
// microseconds after they took the lock (a moment the test draws at random), and print
// "released" on standard error once they let the lock go, should they get that far.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "CDFSet.h"
#include "CFileOps.h"
#include "CardCounter.h"
#include "CardCounterLock.h"
#include "CardStore.h"
#include "CardWriter.h"
#include "Database.h"
#include "MovrelLauncher.h"
#include "PendingCopyList.h"

namespace {

// A workstation's wait for the lock: in turn, blocking until it is served.
bool take(CardCounterLock &lock, QString *error)
{
    return lock.take(error) == CardCounterLock::TryResult::Taken;
}

// Adds one to the number in the file "inside.txt" of the folder by a plain read and write,
// which only comes out right when no two processes are ever inside the lock at once.
bool countInside(const QString &dataDir)
{
    QFile file(dataDir + QLatin1String("/inside.txt"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const int inside = file.readAll().toInt();
    QThread::yieldCurrentThread();
    file.seek(0);
    return file.write(QByteArray::number(inside + 1)) > 0;
}

int addCards(const QString &dataDir, int count, const QString &tag, QTextStream &err)
{
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {0})) {
        err << set.lastError() << Qt::endl;
        return 1;
    }
    CardCounterLock lock(dataDir);
    for (int i = 0; i < count; ++i) {
        QString error;
        if (!take(lock, &error)) {
            err << error << Qt::endl;
            return 1;
        }
        if (!countInside(dataDir)) {
            err << "inside.txt cannot be written" << Qt::endl;
            return 1;
        }
        const std::optional<int> number = CardCounter::next(dataDir, &error);
        if (!number) {
            err << error << Qt::endl;
            return 1;
        }
        set.addNew();
        set.m_n1 = *number;
        set.m_n3 = 1;
        set.m_s2 = tag + QString::number(i);
        if (!set.update()) {
            err << set.lastError() << Qt::endl;
            return 1;
        }
        if (!lock.release(&error)) {
            err << error << Qt::endl;
            return 1;
        }
    }
    return 0;
}

int hold(const QString &dataDir, QTextStream &err)
{
    CardCounterLock lock(dataDir);
    QString error;
    if (!take(lock, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "taken" << Qt::endl;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    in.readLine(); // blocks until the test says so or kills the process
    return lock.release(&error) ? 0 : 1;
}

// Stops at the step named by CARD_ADDER_STOP_AT, as the header says.
void stopAt(CardWriter::Step step)
{
    static const char *const names[] = {"Checked", "Numbered", "ItemsWritten", "TextsWritten", "Committed"};
    const QByteArray name = names[int(step)];
    if (qgetenv("CARD_ADDER_STOP_AT") != name)
        return;
    if (qgetenv("CARD_ADDER_STOP") == "abort")
        std::abort();
    QTextStream(stdout) << "at " << name << Qt::endl;
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly))
        in.readLine();
}

// The copy program started for the card (or for a list left pending) has ended; its message.
QString runCopies(MovrelLauncher &launcher, bool started)
{
    if (!started || launcher.runningCount() == 0)
        return {};
    QSignalSpy finished(&launcher, &MovrelLauncher::finished);
    if (!finished.wait(120000))
        return QStringLiteral("the copy program did not end");
    return finished.constFirst().at(1).toString();
}

AttachmentRow fileRow(const QString &path)
{
    const QFileInfo info(path);
    AttachmentRow row;
    row.sourceFolder = info.absolutePath() + QLatin1Char('/');
    row.name = info.fileName();
    row.size = info.size();
    row.description = QStringLiteral("شرح ") + info.fileName();
    return row;
}

// Runs one Add or Save inside the card-counter lock and hands its list to the copy program.
int storeCard(const ArchiveContext &ctx, const std::function<CardWriteResult(CardWriter &)> &write, QTextStream &err)
{
    MovrelLauncher launcher(ctx.appDir);
    CardWriter writer(ctx, &launcher);
    writer.setStepObserver(&stopAt);
    CardCounterLock lock(ctx.dataDir);
    QString error;
    if (!take(lock, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    if (const QByteArray after = qgetenv("CARD_ADDER_KILL_AFTER_US"); !after.isEmpty()) {
        std::thread([us = after.toLongLong()] {
            std::this_thread::sleep_for(std::chrono::microseconds(us));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    const CardWriteResult stored = write(writer);
    if (!stored.ok) {
        lock.release();
        err << stored.error << Qt::endl;
        return 3;
    }
    const bool started = stored.copyOrders > 0 && launcher.start(MovrelLauncher::List::Archive, &error);
    lock.release();
    if (qEnvironmentVariableIsSet("CARD_ADDER_KILL_AFTER_US"))
        err << "released" << Qt::endl;
    if (stored.copyOrders > 0 && !started)
        err << error << Qt::endl;
    if (const QString message = runCopies(launcher, started); !message.isEmpty())
        err << message << Qt::endl;
    QTextStream(stdout) << stored.number << Qt::endl;
    return 0;
}

int store(const ArchiveContext &ctx, const QString &name, const QStringList &files, QTextStream &err)
{
    CardFields card;
    card.date = QDate(2024, 5, 17);
    card.name = name;
    card.notes = QStringLiteral("notes of ") + name;
    card.editor = QStringLiteral("editor of ") + name;
    card.classCodes = {QStringLiteral("7")};
    QList<AttachmentRow> rows;
    for (const QString &file : files)
        rows.append(fileRow(file));
    const QList<TextRow> texts{TextRow{1, QStringLiteral("t"), QStringLiteral("text of ") + name, false}};
    return storeCard(ctx, [&](CardWriter &writer) { return writer.add(card, rows, texts); }, err);
}

int save(const ArchiveContext &ctx, int number, const QStringList &changes, QTextStream &err)
{
    const CardStore cards(ctx.dataDir, ctx.serverDir);
    QString error;
    const std::optional<CardView> view = cards.load(number, QStringLiteral("@7@12@"), &error);
    if (!view) {
        err << "no card " << number << ": " << error << Qt::endl;
        return 1;
    }
    CardFields card = view->fields;
    QList<AttachmentRow> rows = view->attachments;
    QList<TextRow> texts = view->texts;
    for (const QString &change : changes) {
        const QString key = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (key == QLatin1String("name"))
            card.name = value;
        else if (key == QLatin1String("notes"))
            card.notes = value;
        else if (key == QLatin1String("editor"))
            card.editor = value;
        else if (key == QLatin1String("date"))
            card.date = QDate::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("classes"))
            card.classCodes = value.split(QLatin1Char(','));
        else if (key == QLatin1String("file"))
            rows.append(fileRow(value));
        else if (key == QLatin1String("text"))
            texts.append(TextRow{int(texts.size()) + 1, QStringLiteral("t"), value, false});
    }
    const CardBaseline loaded = CardStore::baselineOf(*view);
    const auto deleteCopy = [](const QString &path, QString *why) {
        CFileOps ops;
        if (ops.Delete(path))
            return true;
        *why = ops.errorString();
        return false;
    };
    return storeCard(ctx, [&](CardWriter &writer) { return writer.save(loaded, card, rows, texts, deleteCopy); },
                     err);
}

int recover(const ArchiveContext &ctx)
{
    MovrelLauncher launcher(ctx.appDir);
    QString message = PendingCopyList::handOver(ctx, launcher);
    if (message.isEmpty())
        message = runCopies(launcher, true);
    if (!message.isEmpty())
        QTextStream(stdout) << message << Qt::endl;
    return 0;
}

int holdTransaction(const QString &dataDir, bool write, int milliseconds, QTextStream &err)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    const QString begin = write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    const QString statement = write ? QStringLiteral("UPDATE FILESERVER SET n10 = n10 WHERE sn = 1")
                                    : QStringLiteral("SELECT COUNT(*) FROM FILESERVER");
    if (!query.exec(begin) || !query.exec(statement)) {
        err << query.lastError().text() << Qt::endl;
        return 1;
    }
    while (query.next()) {
    }
    QTextStream(stdout) << "held" << Qt::endl;
    QThread::msleep(milliseconds);
    query.finish();
    if (!query.exec(QStringLiteral("COMMIT"))) {
        err << query.lastError().text() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    const QString command = args.value(1);
    if (args.size() == 5 && command == QLatin1String("add"))
        return addCards(args.at(2), args.at(3).toInt(), args.at(4), err);
    if (args.size() == 3 && command == QLatin1String("hold"))
        return hold(args.at(2), err);
    if (args.size() == 4 && (command == QLatin1String("write-hold") || command == QLatin1String("read-hold")))
        return holdTransaction(args.at(2), command == QLatin1String("write-hold"), args.at(3).toInt(), err);
    if (args.size() >= 5) {
        const ArchiveContext ctx{args.at(2), args.at(3), args.at(4)};
        if (command == QLatin1String("recover"))
            return recover(ctx);
        if (command == QLatin1String("store") && args.size() >= 6)
            return store(ctx, args.at(5), args.mid(6), err);
        if (command == QLatin1String("save") && args.size() >= 6)
            return save(ctx, args.at(5).toInt(), args.mid(6), err);
    }
    err << "usage: see the head of card_adder.cpp" << Qt::endl;
    return 2;
}
