#include "ArchiveFiles.h"
#include "DataFiles.h"
#include "Database.h"
#include "FileCopyRecord.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "PathsRecord.h"
#include "Sha256.h"
#include "VolumeSeal.h"
#include "MovrelLauncher.h"
#include "WorkProgress.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A progress window as the launcher sees it: what it was told, and a Cancel the test presses.
class RecordedProgress final : public WorkProgress
{
public:
    void begin(const QString &text, qint64 total) override
    {
        texts.append(text);
        this->total = total;
        ++begun;
    }
    void advance(qint64 done, const QString &text) override
    {
        last = done;
        if (!text.isEmpty())
            texts.append(text);
    }
    void end() override { ++ended; }
    bool isCancelled() const override { return cancelled; }

    QStringList texts;
    qint64 total = 0;
    qint64 last = -1;
    int begun = 0;
    int ended = 0;
    bool cancelled = false;
};

// The copy program COM/movrel (and COM/movrel2) run as marqelo runs it, in a sandboxed
// installation, and MovrelLauncher watching it.
class TestMovrel : public QObject
{
    Q_OBJECT

    using List = FileCopyRecord::List;

    // The folder and everything below it are deleted when the Install goes out of scope, so it has
    // to outlive every process and launcher working in it. QTemporaryDir cannot be copied, which
    // is why the helpers take an Install by reference.
    struct Install
    {
        // The paths below are all derived from this folder; nothing is stored twice.
        QTemporaryDir dir;
        QString path(const QString &name) const { return dir.filePath(name); }
        QString com() const { return path(QStringLiteral("COM")); }
        QString volume() const { return path(QStringLiteral("FileServer/Ser1")); }
    };

    // Random content makes a lost, repeated or swapped block show up in a byte comparison, which a
    // constant fill would hide.
    static QByteArray randomBytes(qsizetype size)
    {
        // Filling is skipped because the loop sets each byte; bounded(256) excludes its upper
        // limit and so yields 0 to 255.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    // Creates the parent folders first, so callers can name nested paths directly. False means
    // that the file could not be opened or took fewer bytes than given; an empty array writes 0 of
    // 0 bytes and succeeds.
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // A file that cannot be opened yields the marker text instead of an empty array, so that a
    // missing copy is not mistaken for a copy of an empty file.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Relative path -> bytes of every file under folder ("<dir>" for folders).
    static QMap<QString, QByteArray> tree(const QString &folder)
    {
        QMap<QString, QByteArray> entries;
        // Hidden entries and folders are asked for explicitly, otherwise a copy that dropped a dot
        // file or an empty folder would still compare equal.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys relative to the root let a source folder and its copy compare equal although
            // they lie in different places.
            entries.insert(QDir(folder).relativeFilePath(path),
                           it.fileInfo().isDir() ? QByteArray("<dir>") : read(path));
        }
        return entries;
    }

    // Returns nothing because a failing QVERIFY leaves its function with a plain return; it leaves
    // this helper, not the test that called it. MOVREL_PROGRAM comes from the build and must be a
    // string literal, since QStringLiteral accepts nothing else.
    static void makeInstall(Install &install)
    {
        QVERIFY(install.dir.isValid());
        const QDir root(install.dir.path());
        // COM must exist before the programs are copied into it. Folders such as Ser2 or out are
        // not made here.
        QVERIFY(root.mkpath(QStringLiteral("COM")) && root.mkpath(QStringLiteral("FileServer/Ser1"))
                && root.mkpath(QStringLiteral("DataBase")) && root.mkpath(QStringLiteral("in")));
        // The medium installs one binary under both names.
        for (const QString &name : {QStringLiteral("movrel"), QStringLiteral("movrel2")})
            QVERIFY(QFile::copy(QStringLiteral(MOVREL_PROGRAM), install.path(QStringLiteral("COM/") + name)));
    }

    // Writes the two files a hand-off consists of: the records, then the count that announces
    // them. Two archive records, for example, give filelist.dat and a num.txt holding 2. The count
    // file goes last, so it never announces a list that is not yet written.
    static void handOver(const Install &install, List list, const QList<FileCopyRecord> &records)
    {
        QVERIFY(FileCopyRecord::writeList(install.path(QStringLiteral("COM/") + FileCopyRecord::listFileName(list)), records));
        QVERIFY(FileCopyRecord::writeCount(install.path(QStringLiteral("COM/") + FileCopyRecord::countFileName(list)),
                                           int(records.size())));
    }

    // An exit code of -1 stands for a program that did not start, did not finish in time or
    // crashed, which keeps it apart from the codes 0, 1 and 2 the tests expect. No result lines
    // means that the result file was absent or empty.
    struct Run
    {
        int exitCode = -1;
        QStringList resultLines;
    };

    // Runs the program as the launcher does: no arguments, COM as the current folder.
    static Run run(const Install &install, List list)
    {
        // Leaving this function early destroys the QProcess, which kills a program that is still
        // running.
        QProcess process;
        process.setWorkingDirectory(install.com());
        // Forwarding puts the program's own output into the test log, where it helps to explain a
        // failure.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The list decides which of the two names is started, and the program tells from that name
        // which list to read.
        process.start(install.path(QStringLiteral("COM/") + FileCopyRecord::programName(list)), {});
        Run result;
        if (!process.waitForStarted())
            return result;
        // The id is taken while the process runs, because QProcess reports 0 once it has ended;
        // the name of the result file below depends on it.
        const qint64 pid = process.processId();
        if (!process.waitForFinished(120000))
            return result;
        // After a crash exitCode() has no meaning, so it is replaced by -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile file(install.path(QStringLiteral("COM/") + FileCopyRecord::resultFileName(list, pid)));
        // A missing result file is no error here, it just leaves the lines empty. Skipping empty
        // parts drops the piece behind the last newline, so a file with one terminated line counts
        // as one line and not two.
        if (file.open(QIODevice::ReadOnly))
            result.resultLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    // A name of the given length in bytes once encoded, of Arabic letters (two bytes each) and
    // an ASCII letter where the count is odd, ending with suffix.
    static QString arabicName(int bytes, const QString &suffix)
    {
        const int rest = bytes - int(QFile::encodeName(suffix).size());
        return QString(rest / 2, QChar(0x0645)) + (rest % 2 ? QStringLiteral("x") : QString()) + suffix;
    }

    // The copy program's own files in a folder: temporary names and lock files.
    static QStringList runFiles(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral(".movrel-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Finds temporary copies of files and of folders alike, hidden ones included, at any depth
    // below the folder.
    static QStringList leftovers(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.part")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    // The paths file naming the installation's database and file server, and the databases:
    // the copy program records its digests there.
    static void configure(const Install &install, quint32 volume = 1, quint32 limit = 100000000)
    {
        const QString data = install.path(QStringLiteral("DataBase"));
        QVERIFY(Database::create(data));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSer.da"), volume));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSize.da~"), limit));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, data);
        paths.setField(PathsRecord::ServerDir, install.path(QStringLiteral("FileServer")));
        QVERIFY(paths.write(InstallLayout::pathsFile(install.dir.path())));
    }

    static ArchiveContext context(const Install &install)
    {
        return {install.dir.path(), install.path(QStringLiteral("DataBase")), install.path(QStringLiteral("FileServer"))};
    }

    static QList<AttachmentRow> rowsOf(const QString &folder, const QStringList &names)
    {
        QList<AttachmentRow> rows;
        for (const QString &name : names) {
            AttachmentRow row;
            row.name = name;
            row.sourceFolder = folder + QLatin1Char('/');
            row.size = QFileInfo(folder + QLatin1Char('/') + name).size();
            row.withIcon = QFileInfo(folder + QLatin1Char('/') + name).isDir();
            rows.append(row);
        }
        return rows;
    }

    // The SHA-256 of every file below path, by its path below the folder that holds path.
    static QMap<QString, QByteArray> digestsOf(const QString &path)
    {
        QMap<QString, QByteArray> digests;
        const QString base = QFileInfo(path).path();
        if (QFileInfo(path).isFile()) {
            digests.insert(QFileInfo(path).fileName(), Sha256::hexOf(read(path)));
            return digests;
        }
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            digests.insert(QDir(base).relativeFilePath(file), Sha256::hexOf(read(file)));
        }
        return digests;
    }

    static QMap<QString, QByteArray> recordedOf(const QString &data, int card)
    {
        QMap<QString, QByteArray> recorded;
        for (int item = 1; item < 40; ++item) {
            const std::optional<QList<ItemDigests::Entry>> entries = ItemDigests::ofItem(data, card, item);
            for (const ItemDigests::Entry &entry : entries.value_or(QList<ItemDigests::Entry>()))
                recorded.insert(entry.path, entry.sha256);
        }
        return recorded;
    }

    static bool sh(const QString &command)
    {
        return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) == 0;
    }

    // Every copy under its final name holds its source's bytes (a folder: its whole tree).
    static void checkWholeOrAbsent(const QList<FileCopyRecord> &orders, QStringList *stored = nullptr)
    {
        for (const FileCopyRecord &order : orders) {
            const QString target = order.targetPath(List::Archive);
            if (!QFileInfo::exists(target))
                continue;
            if (QFileInfo(order.source).isDir())
                QCOMPARE(tree(target), tree(order.source));
            else
                QCOMPARE(read(target), read(order.source));
            if (stored)
                stored->append(target);
        }
    }

private Q_SLOTS:
    // Add a card end to end: rows and list by ArchiveFiles, copies by movrel under the
    // launcher's watch; every stored copy holds its source's bytes.
    void archiveEndToEnd()
    {
        Install install;
        makeInstall(install);
        const QString data = install.path(QStringLiteral("DataBase"));
        QVERIFY(Database::create(data));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSer.da"), 1));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSize.da~"), 4000000));

        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/big.bin"), randomBytes(2500000))); // several copy blocks
        QVERIFY(write(in + QStringLiteral("/مسح.jpg"), randomBytes(1000)));
        QVERIFY(write(in + QStringLiteral("/empty.txt"), QByteArray()));
        QVERIFY(write(in + QStringLiteral("/Letters/one.txt"), "one"));
        QVERIFY(write(in + QStringLiteral("/Letters/sub/.hidden"), "hidden"));
        QVERIFY(QDir().mkpath(in + QStringLiteral("/Letters/emptydir")));
        QVERIFY(write(in + QStringLiteral("/page.htm"), "<html/>"));
        QVERIFY(write(in + QStringLiteral("/page_files/img.png"), randomBytes(3000)));

        QList<AttachmentRow> rows;
        for (const QString &name : {QStringLiteral("big.bin"), QStringLiteral("مسح.jpg"), QStringLiteral("empty.txt"),
                                    QStringLiteral("Letters"), QStringLiteral("page.htm")}) {
            AttachmentRow row;
            row.name = name;
            row.sourceFolder = in + QLatin1Char('/');
            row.size = QFileInfo(in + QLatin1Char('/') + name).size();
            row.withIcon = name == QLatin1String("Letters");
            rows.append(row);
        }
        rows[1].size = 3000000; // opens volume 2
        CardFields card;
        card.number = 12;
        card.classCodes = {QStringLiteral("7")};
        const ArchiveResult result = ArchiveFiles({install.dir.path(), data, install.path(QStringLiteral("FileServer"))},
                                                  card, 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.copyOrders, 6);

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QString error;
        QVERIFY2(launcher.start(List::Archive, &error), qPrintable(error));
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.constFirst().at(0).toStringList(), QStringList());
        QCOMPARE(finished.constFirst().at(1).toString(), QString());
        QCOMPARE(launcher.runningCount(), 0);

        for (const AttachmentRow &row : std::as_const(rows)) {
            const QString source = in + QLatin1Char('/') + row.name;
            if (row.withIcon)
                QCOMPARE(tree(row.path(12)), tree(source));
            else
                QCOMPARE(read(row.path(12)), read(source));
        }
        QCOMPARE(rows.at(1).path(12), install.path(QStringLiteral("FileServer/Ser2/12&2&مسح.jpg")));
        QCOMPARE(tree(install.path(QStringLiteral("FileServer/Ser2/12&5&page_files"))), tree(in + QStringLiteral("/page_files")));
        QVERIFY(!QFileInfo::exists(install.path(QStringLiteral("COM/num.txt")))); // the list was taken
        QCOMPARE(leftovers(install.path(QStringLiteral("FileServer"))), QStringList());
        QCOMPARE(QDir(install.com()).entryList({QStringLiteral("*.result")}), QStringList());
    }

    // The files a stored page's pictures lead to: each src of the page resolved as the
    // browser resolves it, from where the page is stored.
    static QStringList pictureFiles(const QString &storedPage)
    {
        const QString page = QString::fromUtf8(read(storedPage));
        QStringList files;
        static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""));
        for (auto it = src.globalMatch(page); it.hasNext();) {
            const QString link = it.next().captured(1).replace(QStringLiteral("&#1589;&#1601;&#1581;&#1577;"),
                                                                 QStringLiteral("\u0635\u0641\u062d\u0629"));
            files << QUrl::fromLocalFile(storedPage).resolved(QUrl(link)).toLocalFile();
        }
        return files;
    }

    // Two cards each store a saved page of one name with its "_files" folder: each card's
    // folder is stored apart under its own key, and each stored page shows its own pictures.
    void webPagesOfTheSameName()
    {
        Install install;
        makeInstall(install);
        const QString data = install.path(QStringLiteral("DataBase"));
        QVERIFY(Database::create(data));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSer.da"), 1));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSize.da~"), 4000000));
        const QString page = QStringLiteral("\u0635\u0641\u062d\u0629.htm"); // صفحة.htm
        const QString files = QStringLiteral("\u0635\u0641\u062d\u0629_files");
        // The first as a page written in UTF-8, the second as the web engine writes it.
        const QByteArray links[] = {
            "<html><body><img src=\"" + files.toUtf8() + "/pic.png\"><img src=\"./" + files.toUtf8() + "/b%20c.png\"></body></html>",
            "<html><body><img src=\"./&#1589;&#1601;&#1581;&#1577;_files/pic.png\">"
            "<img src=\"./&#1589;&#1601;&#1581;&#1577;_files/b%20c.png\"></body></html>"};
        QList<QByteArray> pictures;
        for (int card = 0; card < 2; ++card) {
            const QString in = install.path(QStringLiteral("in/%1/").arg(card));
            pictures << randomBytes(2000) << randomBytes(100);
            QVERIFY(write(in + page, links[card]));
            QVERIFY(write(in + files + QStringLiteral("/pic.png"), pictures.at(2 * card)));
            QVERIFY(write(in + files + QStringLiteral("/b c.png"), pictures.at(2 * card + 1)));
            AttachmentRow row;
            row.name = page;
            row.sourceFolder = in;
            row.size = 3000;
            QList<AttachmentRow> rows{row};
            CardFields fields;
            fields.number = 12 + card;
            fields.classCodes = {QStringLiteral("7")};
            const ArchiveResult result =
                ArchiveFiles({install.dir.path(), data, install.path(QStringLiteral("FileServer"))}, fields, 1, rows);
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(result.copyOrders, 2);
            const Run run = TestMovrel::run(install, List::Archive);
            QCOMPARE(run.resultLines, QStringList());
            QCOMPARE(run.exitCode, 0);
        }

        for (int card = 0; card < 2; ++card) {
            const QString key = QStringLiteral("%1&1&").arg(12 + card);
            const QString stored = install.volume() + QLatin1Char('/') + key + page;
            QCOMPARE(tree(install.volume() + QLatin1Char('/') + key + files),
                     tree(install.path(QStringLiteral("in/%1/").arg(card)) + files));
            const QStringList shown = pictureFiles(stored);
            QCOMPARE(shown.size(), 2);
            QCOMPARE(read(shown.at(0)), pictures.at(2 * card));
            QCOMPARE(read(shown.at(1)), pictures.at(2 * card + 1));
        }
        // No folder under the page's own name, where the next card's would have met it.
        QVERIFY(!QFileInfo::exists(install.volume() + QLatin1Char('/') + files));
        QCOMPARE(leftovers(install.path(QStringLiteral("FileServer"))), QStringList());
        // The page with its links moved was written beside the list for the copy only.
        QCOMPARE(QDir(install.com()).entryList({QStringLiteral(".page-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A list written by an earlier version names the "_files" folder without a key: the folder
    // is stored under its own name beside the page, which is stored as it is.
    void webPageOfAnEarlierList()
    {
        Install install;
        makeInstall(install);
        const QString in = install.path(QStringLiteral("in"));
        const QByteArray html = "<img src=\"old_files/pic.png\">";
        QVERIFY(write(in + QStringLiteral("/old.htm"), html));
        QVERIFY(write(in + QStringLiteral("/old_files/pic.png"), "png"));
        handOver(install, List::Archive,
                 {{1, QStringLiteral("5&1&"), in + QStringLiteral("/old.htm"), install.volume()},
                  {1, QString(), in + QStringLiteral("/old_files"), install.volume()}});
        const Run run = TestMovrel::run(install, List::Archive);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(read(install.volume() + QStringLiteral("/5&1&old.htm")), html);
        QCOMPARE(read(install.volume() + QStringLiteral("/old_files/pic.png")), QByteArray("png"));
    }

    // A failing item is named with its reason; the others of the list are still copied;
    // nothing existing is overwritten and no temporary copy stays behind.
    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fails");
        QTest::newRow("missing source") << "missing" << true;
        QTest::newRow("destination folder is a file") << "file" << true;
        QTest::newRow("read-only destination folder") << "readonly" << true;
        QTest::newRow("a different copy under the name") << "different" << true;
        QTest::newRow("the same copy under the name") << "same" << false;
        QTest::newRow("unreadable file inside a folder") << "unreadable" << true;
        // The files listed before it are being copied when the listing fails: none is left.
        QTest::newRow("unlistable folder after many files") << "unlistable" << true;
        // A file whose content runs past the size it had when opened, as a file that is
        // still being written does; the kernel's files report size 0 and always do.
        QTest::newRow("source longer than its size") << "longer" << true;
        // A basket file exchanged for a named pipe after it was handed over: refused, and the
        // copy of the rest goes on instead of waiting for a writer.
        QTest::newRow("a named pipe") << "pipe" << true;
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, fails);
        const bool root = ::geteuid() == 0;
        if (root && (fault == QLatin1String("readonly") || fault == QLatin1String("unreadable")
                     || fault == QLatin1String("unlistable")))
            QSKIP("permissions do not bind root");

        Install install;
        makeInstall(install);
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/good.txt"), "good"));
        QVERIFY(write(in + QStringLiteral("/bad.txt"), "source bytes"));
        QVERIFY(write(in + QStringLiteral("/Folder/a.txt"), "a"));
        QString badSource = in + QStringLiteral("/bad.txt");
        QString destination = install.path(QStringLiteral("FileServer/Ser3"));
        QVERIFY(QDir().mkpath(destination));
        const QString existing = destination + QStringLiteral("/1&2&bad.txt");
        if (fault == QLatin1String("missing"))
            badSource = in + QStringLiteral("/gone.txt");
        if (fault == QLatin1String("file")) {
            destination = install.path(QStringLiteral("FileServer/Ser4"));
            QVERIFY(write(destination, "a file"));
        }
        if (fault == QLatin1String("readonly"))
            QVERIFY(QFile::setPermissions(destination, QFile::ReadOwner | QFile::ExeOwner));
        if (fault == QLatin1String("different"))
            QVERIFY(write(existing, "other bytes!"));
        if (fault == QLatin1String("same"))
            QVERIFY(write(existing, "source bytes"));
        if (fault == QLatin1String("unreadable")) {
            badSource = in + QStringLiteral("/Folder");
            QVERIFY(QFile::setPermissions(in + QStringLiteral("/Folder/a.txt"), QFileDevice::Permissions()));
        }
        const QString unlistable = in + QStringLiteral("/Big/zz");
        if (fault == QLatin1String("unlistable")) {
            badSource = in + QStringLiteral("/Big");
            for (int i = 0; i < 300; ++i)
                QVERIFY(write(in + QStringLiteral("/Big/a%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray(4096, 'a')));
            QVERIFY(QDir().mkpath(unlistable));
            QVERIFY(QFile::setPermissions(unlistable, QFileDevice::Permissions()));
        }
        if (fault == QLatin1String("longer")) {
            badSource = QStringLiteral("/proc/version");
            QVERIFY(QFileInfo(badSource).size() == 0 && !read(badSource).isEmpty());
        }
        if (fault == QLatin1String("pipe")) {
            badSource = in + QStringLiteral("/pipe.txt");
            QCOMPARE(::mkfifo(QFile::encodeName(badSource).constData(), 0600), 0);
        }
        const FileCopyRecord bad{1, QStringLiteral("1&2&"), badSource, destination};
        handOver(install, List::Archive,
                 {{1, QStringLiteral("1&1&"), in + QStringLiteral("/good.txt"), install.volume()}, bad});

        const Run result = run(install, List::Archive);
        QCOMPARE(read(install.volume() + QStringLiteral("/1&1&good.txt")), QByteArray("good"));
        QVERIFY(!QFileInfo::exists(install.path(QStringLiteral("COM/num.txt"))));
        QCOMPARE(leftovers(install.path(QStringLiteral("FileServer"))), QStringList());
        if (fault == QLatin1String("different"))
            QCOMPARE(read(existing), QByteArray("other bytes!"));
        if (fault == QLatin1String("longer"))
            QVERIFY(!QFileInfo::exists(bad.targetPath(List::Archive))); // no copy cut short
        if (fault == QLatin1String("readonly"))
            QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (fault == QLatin1String("unlistable"))
            QFile::setPermissions(unlistable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!fails) {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(result.resultLines, QStringList());
            return;
        }
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.resultLines.size(), 1);
        const QStringList fields = result.resultLines.constFirst().split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0), bad.targetPath(List::Archive));
        QVERIFY(!fields.at(1).isEmpty());
    }

    // Stored names up to the file system's limit of 255 bytes are stored, however close to
    // the limit they are (an Arabic name of 125 letters): the temporary name does not grow
    // with them.
    void longStoredNames_data()
    {
        QTest::addColumn<int>("bytes"); // of the stored name, item key included
        QTest::addColumn<bool>("folder");
        QTest::newRow("235 bytes") << 235 << false;
        QTest::newRow("240 bytes") << 240 << false;
        QTest::newRow("255 bytes") << 255 << false;
        QTest::newRow("folder of 255 bytes") << 255 << true;
    }

    void longStoredNames()
    {
        QFETCH(int, bytes);
        QFETCH(bool, folder);
        Install install;
        makeInstall(install);
        const QString key = QStringLiteral("12&1&");
        const QString name = arabicName(bytes - int(key.size()), folder ? QString() : QStringLiteral(".txt"));
        const QString source = install.path(QStringLiteral("in/") + name);
        QVERIFY(write(folder ? source + QStringLiteral("/inside.txt") : source, "letter"));
        const FileCopyRecord order{1, key, source, install.volume()};
        QVERIFY(order.fits());
        QCOMPARE(QFile::encodeName(QFileInfo(order.targetPath(List::Archive)).fileName()).size(), bytes);
        handOver(install, List::Archive, {order});

        const Run result = run(install, List::Archive);
        QCOMPARE(result.resultLines, QStringList());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read(order.targetPath(List::Archive) + (folder ? QStringLiteral("/inside.txt") : QString())),
                 QByteArray("letter"));
        QCOMPARE(runFiles(install.volume()), QStringList());
    }

    // A folder that holds the volume it is stored in (the installation folder, with the file
    // server inside it) is copied once, without the copy of itself, which it comes to hold as
    // the copy goes on.
    void folderHoldingItsVolume()
    {
        Install install;
        makeInstall(install);
        const QString office = install.path(QStringLiteral("office"));
        const QString volume = office + QStringLiteral("/FileServer/Ser1");
        QVERIFY(write(office + QStringLiteral("/a.txt"), "a"));
        QVERIFY(QDir().mkpath(volume));
        const FileCopyRecord order{1, QStringLiteral("1&1&"), office, volume};
        handOver(install, List::Archive, {order});

        const Run result = run(install, List::Archive);
        QCOMPARE(result.resultLines, QStringList());
        QCOMPARE(result.exitCode, 0);
        const QMap<QString, QByteArray> expected{{QStringLiteral("a.txt"), "a"},
                                                 {QStringLiteral("FileServer"), "<dir>"},
                                                 {QStringLiteral("FileServer/Ser1"), "<dir>"}};
        QCOMPARE(tree(order.targetPath(List::Archive)), expected);
        QCOMPARE(runFiles(volume), QStringList());
    }

    // movrel killed in the middle of its list: the launcher names only the items that are not
    // stored, found by looking at the volume, and the next run into the volume removes what
    // the dead run left there.
    void killedMidList()
    {
        Install install;
        makeInstall(install);
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/first.txt"), "first"));
        QVERIFY(write(in + QStringLiteral("/Folder/a.txt"), "a"));
        QVERIFY(write(in + QStringLiteral("/Folder/b.txt"), "b"));
        QVERIFY(write(in + QStringLiteral("/last.txt"), "last"));
        // A write lease on b.txt holds movrel in its open of that file, so the run is killed at
        // a known point: the first item stored, the folder half copied under its temporary name.
        std::signal(SIGIO, SIG_IGN); // the notice that the lease is being broken
        const int leased = ::open(QFile::encodeName(in + QStringLiteral("/Folder/b.txt")).constData(), O_RDWR);
        QVERIFY(leased >= 0);
        if (::fcntl(leased, F_SETLEASE, F_WRLCK) != 0) {
            ::close(leased);
            QSKIP("no file leases on this file system");
        }
        const QList<FileCopyRecord> orders{
            {1, QStringLiteral("5&1&"), in + QStringLiteral("/first.txt"), install.volume()},
            {1, QStringLiteral("5&2&"), in + QStringLiteral("/Folder"), install.volume()},
            {1, QStringLiteral("5&3&"), in + QStringLiteral("/last.txt"), install.volume()}};
        handOver(install, List::Archive, orders);

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start());
        auto *process = launcher.findChild<QProcess *>();
        QVERIFY(process);
        QTRY_COMPARE_WITH_TIMEOUT(::fcntl(leased, F_GETLEASE), F_RDLCK, 30000); // movrel opens b.txt
        QCOMPARE(::kill(pid_t(process->processId()), SIGKILL), 0);
        QVERIFY(finished.wait(30000));
        ::fcntl(leased, F_SETLEASE, F_UNLCK);
        ::close(leased);

        QCOMPARE(finished.constFirst().at(0).toStringList(),
                 (QStringList{orders.at(1).targetPath(List::Archive), orders.at(2).targetPath(List::Archive)}));
        const QString message = finished.constFirst().at(1).toString();
        QVERIFY2(!message.contains(orders.at(0).targetPath(List::Archive)), qPrintable(message));
        QCOMPARE(read(orders.at(0).targetPath(List::Archive)), QByteArray("first"));
        QCOMPARE(leftovers(install.volume()).size(), 1);

        QVERIFY(write(in + QStringLiteral("/next.txt"), "next"));
        const FileCopyRecord next{1, QStringLiteral("6&1&"), in + QStringLiteral("/next.txt"), install.volume()};
        handOver(install, List::Archive, {next});
        const Run result = run(install, List::Archive);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read(next.targetPath(List::Archive)), QByteArray("next"));
        QCOMPARE(leftovers(install.volume()), QStringList());
        QCOMPARE(runFiles(install.volume()), QStringList());
    }

    // «إيقاف» on the progress of a run stops it where what it leaves is whole: the item it was
    // copying (a folder, halfway) leaves nothing under a temporary or a final name, the item
    // stored before it stays, the ones after it are not begun, and each of those two is named
    // with the reason; an archived card keeps all its rows, as after any failed copy.
    void stopMidList_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("archive") << true;
        QTest::newRow("copy-out") << false;
    }

    void stopMidList()
    {
        QFETCH(bool, archive);
        Install install;
        makeInstall(install);
        configure(install);
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/first.txt"), "first"));
        QVERIFY(write(in + QStringLiteral("/Folder/a.txt"), "a"));
        QVERIFY(write(in + QStringLiteral("/Folder/b.txt"), "b"));
        QVERIFY(write(in + QStringLiteral("/last.txt"), "last"));
        const List list = archive ? List::Archive : List::CopyOut;
        QList<FileCopyRecord> orders;
        const QString out = install.path(QStringLiteral("out"));
        if (archive) {
            QList<AttachmentRow> rows = rowsOf(in, {QStringLiteral("first.txt"), QStringLiteral("Folder"),
                                                    QStringLiteral("last.txt")});
            CardFields card;
            card.number = 5;
            card.classCodes = {QStringLiteral("7")};
            QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);
            const auto listed = FileCopyRecord::readList(install.path(QStringLiteral("COM/filelist.dat")), 3);
            QVERIFY(listed);
            orders = *listed;
        } else {
            for (const QString &name : {QStringLiteral("first.txt"), QStringLiteral("Folder"), QStringLiteral("last.txt")})
                orders.append({0, QString(), in + QLatin1Char('/') + name, out + QLatin1Char('/') + name});
            handOver(install, list, orders);
        }
        QStringList targets;
        for (const FileCopyRecord &order : std::as_const(orders))
            targets.append(order.targetPath(list));
        const QString folder = QFileInfo(targets.first()).path();

        // A write lease on b.txt holds the run in its open of that file: the stop comes with the
        // first item stored and the folder half copied.
        std::signal(SIGIO, SIG_IGN);
        const int leased = ::open(QFile::encodeName(in + QStringLiteral("/Folder/b.txt")).constData(), O_RDWR);
        QVERIFY(leased >= 0);
        const auto unlease = qScopeGuard([leased] {
            ::fcntl(leased, F_SETLEASE, F_UNLCK);
            ::close(leased);
        });
        if (::fcntl(leased, F_SETLEASE, F_WRLCK) != 0)
            QSKIP("no file leases on this file system");

        MovrelLauncher launcher(install.dir.path());
        RecordedProgress progress;
        launcher.watch(list, &progress);
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start(list));
        QCOMPARE(progress.begun, 1);
        auto *process = launcher.findChild<QProcess *>();
        QVERIFY(process);
        const qint64 pid = process->processId();
        QTRY_COMPARE_WITH_TIMEOUT(::fcntl(leased, F_GETLEASE), F_RDLCK, 30000);
        // The progress the run writes reaches the window while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(progress.last >= 0, 10000);
        QVERIFY2(progress.texts.last().contains(QStringLiteral("من 3")), qPrintable(progress.texts.last()));
        progress.cancelled = true;
        // The stop is taken by the run (no signal of it pending) before the lease lets it go on.
        const auto stopPending = [pid] {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:"))
                    if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)))
                        return true;
            }
            return false;
        };
        // (The run may end as soon as it has seen the stop.)
        QTRY_VERIFY_WITH_TIMEOUT(launcher.isStopping(list) || !finished.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!stopPending(), 10000);
        ::fcntl(leased, F_SETLEASE, F_UNLCK);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);

        QCOMPARE(finished.constFirst().at(0).toStringList(), targets.mid(1));
        const QString message = finished.constFirst().at(1).toString();
        QVERIFY2(message.startsWith(MovrelLauncher::stoppedNote(list)), qPrintable(message));
        QCOMPARE(message.count(QStringLiteral("أوقف النسخ قبل أن يتم هذا العنصر")), 2);
        QCOMPARE(progress.ended, 1);
        QCOMPARE(read(targets.at(0)), QByteArray("first"));
        QVERIFY(!QFileInfo::exists(targets.at(1)));
        QVERIFY(!QFileInfo::exists(targets.at(2)));
        QCOMPARE(runFiles(folder), QStringList());
        QCOMPARE(leftovers(folder), QStringList());
        QCOMPARE(QDir(install.com()).entryList({QStringLiteral("*.progress"), QStringLiteral("*.result")}), QStringList());
        if (archive) {
            QSqlQuery rows(Database::connection(install.path(QStringLiteral("DataBase")), DbFile::Arch));
            QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM FILESERVER WHERE n1 = 5")) && rows.next());
            QCOMPARE(rows.value(0).toInt(), 3);
        }
    }

    // The launcher tells the user which items were not stored, and where they belong.
    void launcherReportsFailures()
    {
        Install install;
        makeInstall(install);
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/good.txt"), "good"));
        // gone.pdf is never written, so this order fails while the one before it succeeds.
        const FileCopyRecord missing{1, QStringLiteral("5&2&"), in + QStringLiteral("/gone.pdf"), install.volume()};
        handOver(install, List::Archive,
                 {{1, QStringLiteral("5&1&"), in + QStringLiteral("/good.txt"), install.volume()}, missing});

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        // Without arguments start takes the archiving list, the one handed over above.
        QVERIFY(launcher.start());
        QCOMPARE(launcher.runningCount(), 1);
        QVERIFY(finished.wait(120000));
        const QStringList failed = finished.constFirst().at(0).toStringList();
        const QString message = finished.constFirst().at(1).toString();
        // Items are named by the path they should have had in the store, not by their source.
        QCOMPARE(failed, QStringList{missing.targetPath(List::Archive)});
        QVERIFY2(message.contains(missing.targetPath(List::Archive)), qPrintable(message));
        // Part of the Arabic wording, saying that items were not saved; rewording the launcher's
        // message means changing this too.
        QVERIFY(message.contains(QStringLiteral("لم تحفظ")));
        QCOMPARE(QDir(install.com()).entryList({QStringLiteral("*.result")}), QStringList()); // read and removed
    }

    // A copy program that cannot start: the caller hears at once. The archiving list stays
    // pending (its items belong to stored cards: they go with the next hand-off); a copy-out
    // list is set aside so that the next one does not wait for it.
    void launcherWithoutProgram()
    {
        Install install;
        makeInstall(install);
        QVERIFY(QFile::remove(install.path(QStringLiteral("COM/movrel"))));
        const FileCopyRecord order{1, QStringLiteral("5&1&"), install.path(QStringLiteral("in/x.txt")), install.volume()};
        handOver(install, List::Archive, {order});

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QString error;
        QVERIFY(!launcher.start(List::Archive, &error));
        QVERIFY2(error.contains(order.targetPath(List::Archive)), qPrintable(error));
        QVERIFY(MovrelLauncher::listPending(install.com(), List::Archive));
        QVERIFY(QDir(install.com()).entryList({QStringLiteral("*.unread-*")}).isEmpty());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(launcher.runningCount(), 0);

        QVERIFY(QFile::remove(install.path(QStringLiteral("COM/movrel2"))));
        handOver(install, List::CopyOut, {{0, QString(), install.path(QStringLiteral("in/x.txt")),
                                           install.path(QStringLiteral("out/x.txt"))}});
        QVERIFY(!launcher.start(List::CopyOut, &error));
        QVERIFY(!MovrelLauncher::listPending(install.com(), List::CopyOut));
        QCOMPARE(QDir(install.com()).entryList({QStringLiteral("filelist2.dat.unread-*")}).size(), 1);

        // A count of 0 starts nothing and is no error.
        QVERIFY(FileCopyRecord::writeCount(install.path(QStringLiteral("COM/num.txt")), 0));
        QVERIFY(launcher.start(List::Archive, &error));
        QCOMPARE(launcher.runningCount(), 0);
    }

    // A program that ends without reading its list or naming failures: every item of the
    // list is reported, and the list stays pending for the next hand-off (PendingCopyList).
    void launcherProgramEndsEarly()
    {
        Install install;
        makeInstall(install);
        const QString program = install.path(QStringLiteral("COM/movrel"));
        QVERIFY(QFile::remove(program));
        QVERIFY(write(program, "#!/bin/sh\nexit 3\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QList<FileCopyRecord> orders{
            {1, QStringLiteral("8&1&"), install.path(QStringLiteral("in/a.txt")), install.volume()},
            {1, QStringLiteral("8&2&"), install.path(QStringLiteral("in/b.txt")), install.volume()}};
        handOver(install, List::Archive, orders);

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.constFirst().at(0).toStringList(),
                 (QStringList{orders.at(0).targetPath(List::Archive), orders.at(1).targetPath(List::Archive)}));
        QVERIFY(!finished.constFirst().at(1).toString().isEmpty());
        QVERIFY(MovrelLauncher::listPending(install.com(), List::Archive));
        QVERIFY(QDir(install.com()).entryList({QStringLiteral("*.unread-*")}).isEmpty());
    }

    // A list shorter than its count: the program says so, exits with 2 and releases the
    // count file. A huge count is such a count too, and is never allocated for; the launcher
    // inside marqelo, which reads the same list, refuses it the same way.
    void damagedList_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("one record short") << QByteArray("2");
        QTest::newRow("count 99999999") << QByteArray("99999999");
        QTest::newRow("count 2147483647") << QByteArray("2147483647");
    }

    void damagedList()
    {
        QFETCH(QByteArray, count);
        Install install;
        makeInstall(install);
        QVERIFY(write(install.path(QStringLiteral("COM/filelist.dat")), QByteArray(436 + 100, '\0')));
        QVERIFY(write(install.path(QStringLiteral("COM/num.txt")), count));

        MovrelLauncher launcher(install.dir.path());
        QString error;
        QVERIFY(!launcher.start(List::Archive, &error));
        QVERIFY2(error.contains(QStringLiteral("ناقص")), qPrintable(error));
        QCOMPARE(launcher.runningCount(), 0);

        // The launcher set the list aside; the program meets it as the launcher did.
        QVERIFY(write(install.path(QStringLiteral("COM/filelist.dat")), QByteArray(436 + 100, '\0')));
        QVERIFY(write(install.path(QStringLiteral("COM/num.txt")), count));
        const Run result = run(install, List::Archive);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.resultLines.size(), 1);
        QVERIFY(result.resultLines.constFirst().startsWith(QLatin1Char('\t')));
        QVERIFY(!QFileInfo::exists(install.path(QStringLiteral("COM/num.txt"))));
    }

    // Between two file systems the kernel copy is refused and the buffer copy takes over;
    // the copy still holds every byte (several blocks of it) and is checked like any other.
    void acrossFileSystems()
    {
        // /dev/shm is a file system held in memory and mounted separately from the one the
        // installation normally lies on. The X characters are replaced to give a unique folder
        // name.
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tst_movrel-XXXXXX"));
        if (!elsewhere.isValid())
            QSKIP("no /dev/shm on this machine");
        Install install;
        makeInstall(install);
        const QString source = elsewhere.filePath(QStringLiteral("scan.tif"));
        QVERIFY(write(source, randomBytes(2500000)));
        // Nobody creates the out folder beforehand, so success also shows that the program makes
        // missing destination folders.
        const QString copy = install.path(QStringLiteral("out/scan.tif"));
        // A copy-out record has no prefix, and its destination is the complete path of the copy,
        // name included.
        handOver(install, List::CopyOut, {{0, QString(), source, copy}});

        const Run result = run(install, List::CopyOut);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(read(copy) == read(source));
    }

    // Started as movrel2 the program copies the copy-out list to full destination paths.
    void copyOut()
    {
        Install install;
        makeInstall(install);
        const QString stored = install.volume() + QStringLiteral("/3&1&عقد.pdf");
        QVERIFY(write(stored, randomBytes(5000)));
        // Writing this file also creates the stored folder 3&2&Folder around it.
        QVERIFY(write(install.volume() + QStringLiteral("/3&2&Folder/x.txt"), "x"));
        const QString out = install.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // The second order gives the folder a new name, which shows that the destination is used
        // as it stands and no source name is appended.
        handOver(install, List::CopyOut,
                 {{0, QString(), stored, out + QStringLiteral("/3&1&عقد.pdf")},
                  {0, QString(), install.volume() + QStringLiteral("/3&2&Folder"), out + QStringLiteral("/copy of folder")}});
        // The archiving list beside it is not touched.
        QVERIFY(write(install.path(QStringLiteral("COM/num.txt")), "0"));

        const Run result = run(install, List::CopyOut);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(read(out + QStringLiteral("/3&1&عقد.pdf")), read(stored));
        QCOMPARE(read(out + QStringLiteral("/copy of folder/x.txt")), QByteArray("x"));
        // The program releases the count file of its own list, num2.txt, and leaves num.txt with
        // its 0.
        QVERIFY(!QFileInfo::exists(install.path(QStringLiteral("COM/num2.txt"))));
        QCOMPARE(read(install.path(QStringLiteral("COM/num.txt"))), QByteArray("0"));
    }

    // The copy program records the SHA-256 of every stored file (of a folder's and of a saved
    // page's too) in Arch.db and seals the volume that archiving moved past, so that
    // sha256sum -c passes in it. A file archived again is told as such, and still stored.
    void digestsAndSeal()
    {
        Install install;
        makeInstall(install);
        configure(install, 1, 4000000);
        const QString data = install.path(QStringLiteral("DataBase"));
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/big.bin"), randomBytes(2500000)));
        QVERIFY(write(in + QStringLiteral("/مسح.jpg"), randomBytes(2000000))); // opens volume 2
        QVERIFY(write(in + QStringLiteral("/Letters/one.txt"), "one"));
        QVERIFY(write(in + QStringLiteral("/Letters/sub/two.txt"), "two"));
        QVERIFY(write(in + QStringLiteral("/page.htm"), "<html><img src=\"page_files/a.png\"></html>"));
        QVERIFY(write(in + QStringLiteral("/page_files/a.png"), randomBytes(3000)));
        QList<AttachmentRow> rows =
            rowsOf(in, {QStringLiteral("big.bin"), QStringLiteral("مسح.jpg"), QStringLiteral("Letters"), QStringLiteral("page.htm")});
        CardFields card;
        card.number = 12;
        card.classCodes = {QStringLiteral("7")};
        QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);

        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start());
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.constFirst().at(1).toString(), QString());

        QMap<QString, QByteArray> expected = digestsOf(rows.at(0).path(12));
        expected.insert(digestsOf(rows.at(1).path(12)));
        expected.insert(digestsOf(rows.at(2).path(12)));
        expected.insert(digestsOf(rows.at(3).path(12)));
        expected.insert(digestsOf(install.path(QStringLiteral("FileServer/Ser2/12&4&page_files"))));
        QCOMPARE(expected.size(), 6);
        QCOMPARE(recordedOf(data, 12), expected);
        QCOMPARE(read(rows.at(0).path(12)), read(in + QStringLiteral("/big.bin")));

        const QString ser1 = install.path(QStringLiteral("FileServer/Ser1"));
        QVERIFY(VolumeSeal::isSealed(ser1));
        QVERIFY(!VolumeSeal::isSealed(install.path(QStringLiteral("FileServer/Ser2"))));
        QProcess check;
        check.setWorkingDirectory(ser1);
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QLatin1String(VolumeSeal::ManifestName)});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardOutput(), QByteArray("12&1&big.bin: OK\n"));

        // The same picture again, on card 13.
        QVERIFY(QFile::copy(in + QStringLiteral("/مسح.jpg"), in + QStringLiteral("/again.jpg")));
        QList<AttachmentRow> again = rowsOf(in, {QStringLiteral("again.jpg")});
        card.number = 13;
        QVERIFY(ArchiveFiles(context(install), card, 1, again).ok);
        finished.clear();
        QVERIFY(launcher.start());
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.constFirst().at(0).toStringList(), QStringList());
        QVERIFY2(finished.constFirst().at(1).toString().contains(QStringLiteral("هذا الملف مؤرشف في البطاقة رقم 12")),
                 qPrintable(finished.constFirst().at(1).toString()));
        QCOMPARE(read(again.at(0).path(13)), read(in + QStringLiteral("/again.jpg")));
    }

    // A saved page is copied on its own while the items before it wait for their batch: they
    // are still flushed, checked and recorded with their digests, as the items after it.
    void itemsAroundASavedPage()
    {
        Install install;
        makeInstall(install);
        configure(install);
        const QString data = install.path(QStringLiteral("DataBase"));
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/first.txt"), randomBytes(5000)));
        QVERIFY(write(in + QStringLiteral("/page.htm"), "<html><img src=\"page_files/a.png\"></html>"));
        QVERIFY(write(in + QStringLiteral("/page_files/a.png"), randomBytes(3000)));
        QVERIFY(write(in + QStringLiteral("/last.txt"), "last"));
        QList<AttachmentRow> rows =
            rowsOf(in, {QStringLiteral("first.txt"), QStringLiteral("page.htm"), QStringLiteral("last.txt")});
        CardFields card;
        card.number = 12;
        card.classCodes = {QStringLiteral("7")};
        QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);

        const Run result = run(install, List::Archive);
        QCOMPARE(result.resultLines, QStringList());
        QCOMPARE(result.exitCode, 0);
        QMap<QString, QByteArray> expected = digestsOf(rows.at(0).path(12));
        expected.insert(digestsOf(rows.at(1).path(12)));
        expected.insert(digestsOf(rows.at(2).path(12)));
        expected.insert(digestsOf(install.volume() + QStringLiteral("/12&2&page_files")));
        QCOMPARE(expected.size(), 4);
        QCOMPARE(recordedOf(data, 12), expected);
        QCOMPARE(read(rows.at(0).path(12)), read(in + QStringLiteral("/first.txt")));
        QCOMPARE(leftovers(install.path(QStringLiteral("FileServer"))), QStringList());
    }

    // A list that writes only into the next volume: the full volume before it is sealed (on a
    // thread of its own while the copies run) with what earlier runs stored there, and the list's
    // items, more than one batch of the threads, are all stored with their digests.
    void sealsTheVolumeBeforeTheList()
    {
        Install install;
        makeInstall(install);
        configure(install, 1, 4000000);
        const QString data = install.path(QStringLiteral("DataBase"));
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/big.bin"), randomBytes(2500000)));
        QList<AttachmentRow> first = rowsOf(in, {QStringLiteral("big.bin")});
        CardFields card;
        card.number = 12;
        card.classCodes = {QStringLiteral("7")};
        QVERIFY(ArchiveFiles(context(install), card, 1, first).ok);
        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start());
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.constFirst().at(0).toStringList(), QStringList());
        const QString ser1 = install.path(QStringLiteral("FileServer/Ser1"));
        QVERIFY(!VolumeSeal::isSealed(ser1)); // not full yet

        QStringList names{QStringLiteral("scan.jpg")};
        QVERIFY(write(in + QStringLiteral("/scan.jpg"), randomBytes(2000000))); // opens volume 2
        for (int i = 0; i < 36; ++i) {
            names.append(QStringLiteral("note%1.txt").arg(i));
            QVERIFY(write(in + QLatin1Char('/') + names.last(), randomBytes(1000 + i)));
        }
        QList<AttachmentRow> second = rowsOf(in, names);
        card.number = 13;
        QVERIFY(ArchiveFiles(context(install), card, 1, second).ok);
        finished.clear();
        QVERIFY(launcher.start());
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.constFirst().at(0).toStringList(), QStringList());

        QVERIFY(VolumeSeal::isSealed(ser1));
        QVERIFY(!VolumeSeal::isSealed(install.path(QStringLiteral("FileServer/Ser2"))));
        QProcess check;
        check.setWorkingDirectory(ser1);
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QLatin1String(VolumeSeal::ManifestName)});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardOutput(), QByteArray("12&1&big.bin: OK\n"));
        QMap<QString, QByteArray> expected;
        for (const AttachmentRow &row : std::as_const(second)) {
            QVERIFY(row.path(13).contains(QLatin1String("/Ser2/")));
            QCOMPARE(read(row.path(13)), read(in + QLatin1Char('/') + row.name));
            expected.insert(digestsOf(row.path(13)));
        }
        QCOMPARE(expected.size(), 37);
        QCOMPARE(recordedOf(data, 13), expected);
    }

    // Copying out checks each copy against the digest of the archived file: a stored file that
    // changed since it was archived is copied and named as differing.
    void copyOutChecksDigests()
    {
        Install install;
        makeInstall(install);
        configure(install);
        const QString in = install.path(QStringLiteral("in"));
        QVERIFY(write(in + QStringLiteral("/a.txt"), "archived a"));
        QVERIFY(write(in + QStringLiteral("/b.txt"), "archived b"));
        QList<AttachmentRow> rows = rowsOf(in, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        CardFields card;
        card.number = 3;
        card.classCodes = {QStringLiteral("7")};
        QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);
        QCOMPARE(run(install, List::Archive).exitCode, 0);
        QVERIFY(write(rows.at(1).path(3), "changed b!"));

        const QString out = install.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        handOver(install, List::CopyOut,
                 {{0, QString(), rows.at(0).path(3), out + QStringLiteral("/a.txt")},
                  {0, QString(), rows.at(1).path(3), out + QStringLiteral("/b.txt")}});
        const Run result = run(install, List::CopyOut);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.resultLines.size(), 1);
        QVERIFY2(result.resultLines.first().startsWith(out + QStringLiteral("/b.txt\t")), qPrintable(result.resultLines.first()));
        QCOMPARE(read(out + QStringLiteral("/a.txt")), QByteArray("archived a"));
    }

    // The copy program killed with SIGKILL at random moments of its list, again and again: no
    // copy under its final name differs from its source, every item is stored or named as not
    // stored, every digest recorded is the source's, and a new run completes the list.
    void killedAtRandom()
    {
        Install install;
        makeInstall(install);
        // A volume that holds every run's copies: the digests are read back from Ser1.
        configure(install, 1, 4000000000u);
        const QString data = install.path(QStringLiteral("DataBase"));
        const QString in = install.path(QStringLiteral("in"));
        QStringList names;
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("file%1.bin").arg(i);
            QVERIFY(write(in + QLatin1Char('/') + name, randomBytes(50000 + i * 150000)));
            names.append(name);
        }
        for (int i = 0; i < 40; ++i)
            QVERIFY(write(in + QStringLiteral("/Folder/f%1.txt").arg(i), randomBytes(2000)));
        names.insert(4, QStringLiteral("Folder"));

        // One run left alone tells how long a list takes here.
        QList<AttachmentRow> rows = rowsOf(in, names);
        CardFields card;
        card.classCodes = {QStringLiteral("7")};
        card.number = 1;
        QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(install, List::Archive).exitCode, 0);
        const int span = int(std::max<qint64>(clock.elapsed(), 20));

        int killed = 0;
        int runs = 0;
        QMap<int, int> storedAtKill; // items stored when the run ended -> runs
        for (card.number = 2; killed < 20 && runs < 60; ++card.number, ++runs) {
            rows = rowsOf(in, names);
            QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);
            const std::optional<QList<FileCopyRecord>> orders =
                FileCopyRecord::readList(install.path(QStringLiteral("COM/filelist.dat")), int(rows.size()));
            QVERIFY(orders);

            MovrelLauncher launcher(install.dir.path());
            QSignalSpy finished(&launcher, &MovrelLauncher::finished);
            QVERIFY(launcher.start());
            // The launcher deletes the process of a run that ended during the delay.
            const QPointer<QProcess> process = launcher.findChild<QProcess *>();
            QVERIFY(process);
            const int delay = int(QRandomGenerator::global()->bounded(span));
            QTest::qWait(delay);
            if (process && process->state() == QProcess::Running && ::kill(pid_t(process->processId()), SIGKILL) == 0)
                ++killed;
            // A run that ended by itself during the delay has reported already.
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);

            QStringList stored;
            checkWholeOrAbsent(*orders, &stored);
            ++storedAtKill[int(stored.size())];
            QStringList all;
            for (const FileCopyRecord &order : *orders)
                all.append(order.targetPath(List::Archive));
            QStringList accounted = stored + finished.constFirst().at(0).toStringList();
            accounted.sort();
            all.sort();
            QCOMPARE(accounted, all);
            const QMap<QString, QByteArray> recorded = recordedOf(data, card.number);
            for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
                QCOMPARE(it.value(), Sha256::hexOf(read(install.path(QStringLiteral("FileServer/Ser1/")) + it.key())));

            // The list again: everything stored, nothing of the dead run left.
            handOver(install, List::Archive, *orders);
            QCOMPARE(run(install, List::Archive).exitCode, 0);
            stored.clear();
            checkWholeOrAbsent(*orders, &stored);
            QCOMPARE(stored.size(), orders->size());
            QCOMPARE(leftovers(install.volume()), QStringList());
            QCOMPARE(recordedOf(data, card.number).size(), 8 + 40);
        }
        QStringList spread;
        for (auto it = storedAtKill.cbegin(); it != storedAtKill.cend(); ++it)
            spread.append(QStringLiteral("%1 stored: %2 runs").arg(it.key()).arg(it.value()));
        qInfo("%d of %d runs killed (list of %d ms); %s", killed, runs, span, qPrintable(spread.join(QStringLiteral(", "))));
        QVERIFY(killed >= 20);
    }

    // A volume that cannot take the copies: read-only, full while copying, or a share that goes
    // away in the middle of the list. The user is told which items are not stored, and nothing
    // under a final name is less than whole.
    void volumeFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only volume") << "readonly";
        QTest::newRow("disk fills during the copy") << "full";
        QTest::newRow("share vanishes mid-copy") << "vanish";
    }

    void volumeFaults()
    {
        QFETCH(QString, fault);
        Install install;
        makeInstall(install);
        configure(install);
        const QString volume = install.volume();
        // The volume is a small file system of its own.
        if (!sh(QStringLiteral("mount -t tmpfs -o size=3m marqelo-test '%1' 2>/dev/null").arg(volume)))
            QSKIP("cannot mount a small file system here (needs root)");
        const auto unmount = qScopeGuard([&] { sh(QStringLiteral("umount -l '%1' 2>/dev/null").arg(volume)); });
        const QString in = install.path(QStringLiteral("in"));
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            names.append(QStringLiteral("doc%1.bin").arg(i));
            QVERIFY(write(in + QLatin1Char('/') + names.last(), randomBytes(1000000)));
        }
        QList<AttachmentRow> rows = rowsOf(in, names);
        CardFields card;
        card.number = 4;
        card.classCodes = {QStringLiteral("7")};
        QVERIFY(ArchiveFiles(context(install), card, 1, rows).ok);
        const std::optional<QList<FileCopyRecord>> orders =
            FileCopyRecord::readList(install.path(QStringLiteral("COM/filelist.dat")), int(rows.size()));
        QVERIFY(orders);

        int leased = -1;
        if (fault == QLatin1String("readonly")) {
            QVERIFY(sh(QStringLiteral("mount -o remount,ro '%1'").arg(volume)));
        } else if (fault == QLatin1String("vanish")) {
            // A lease on the fourth source holds the copy program in its open of it; the share
            // is taken away then.
            std::signal(SIGIO, SIG_IGN);
            leased = ::open(QFile::encodeName(in + QStringLiteral("/doc3.bin")).constData(), O_RDWR);
            QVERIFY(leased >= 0);
            if (::fcntl(leased, F_SETLEASE, F_WRLCK) != 0) {
                ::close(leased);
                QSKIP("no file leases on this file system");
            }
        }
        MovrelLauncher launcher(install.dir.path());
        QSignalSpy finished(&launcher, &MovrelLauncher::finished);
        QVERIFY(launcher.start());
        if (leased >= 0) {
            QTRY_COMPARE_WITH_TIMEOUT(::fcntl(leased, F_GETLEASE), F_RDLCK, 30000);
            QVERIFY(sh(QStringLiteral("umount -l '%1'").arg(volume)));
            ::fcntl(leased, F_SETLEASE, F_UNLCK);
            ::close(leased);
        }
        QVERIFY(finished.wait(60000));
        const QStringList failed = finished.constFirst().at(0).toStringList();
        const QString message = finished.constFirst().at(1).toString();
        QVERIFY2(!failed.isEmpty(), qPrintable(message));
        QVERIFY2(message.startsWith(QStringLiteral("لم تحفظ العناصر التالية في خادم الملفات:")), qPrintable(message));
        for (const QString &target : failed)
            QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
        // A disk of 3 MiB holds at most three of the five items: the rest are named.
        if (fault == QLatin1String("full"))
            QVERIFY(failed.size() >= 2);
        if (fault == QLatin1String("readonly"))
            QCOMPARE(failed.size(), 5);
        QStringList stored;
        checkWholeOrAbsent(*orders, &stored);
        for (const QString &target : failed)
            QVERIFY(!stored.contains(target));
        QCOMPARE(stored.size() + failed.size(), orders->size());
    }
};

// The tests need an event loop for processes and signals but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestMovrel)
#include "tst_movrel.moc"
