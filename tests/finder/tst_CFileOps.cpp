/*
 * Exercises recursive deleting and copying on a small file tree that is rebuilt in a new temporary
 * folder before each case and each data row. A case prepares special entries such as read-only
 * files or links, sets the options of a CFileOps object, calls Delete or Copy, and then compares
 * the result, the error state and the files left on disk. The outcome has separate parts: the
 * return value, an error code that is an errno value or 0, a message, and isAborted() for entries
 * kept by an answer. Delete can therefore return true although something was left behind.
 */
#include "CFileOps.h"

#include <QtTest>

#include <cerrno>
#include <unistd.h>

namespace {

// Creates the missing parent folders first and replaces the content of an existing file.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker text makes a file that is missing or cannot be opened differ from an empty one in a
// comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Clears the write bits for owner, group and others, so a file prepared this way can no longer be
// passed to writeFile by an ordinary user.
void makeReadOnly(const QString &path)
{
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

} // namespace

class tst_CFileOps : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each case and again before each data row, so changes made by one
    // row do not reach the next.
    void init();

    void startsClean();

    void deleteRemovesTreeButNotLinkTargets();
    void deleteReadOnly_data();
    void deleteReadOnly();
    void answersGivenBeforehand();
    void deleteMissingPathFails();
    void deleteInReadOnlyFolderFails();

    void copy_data();
    void copy();
    void copyIntoOwnSubtree_data();
    void copyIntoOwnSubtree();
    void copyFolderOverExistingTarget_data();
    void copyFolderOverExistingTarget();
    void copyKeepsFolderLinksAsLinks();

private:
    // Turns a name such as src/f1.txt into its absolute path inside the sandbox.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // Owns the sandbox: assigning a new folder in init() deletes the previous one with its
    // content.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Sandbox for every case:
//   src/f1.txt "one", src/sub/f2.txt "two", src/sub/deep/f3.txt "three"
//   empty/            an empty folder
//   dst/existing.txt  "old"
//   file.txt          "new"
void tst_CFileOps::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(path("src/f1.txt"), "one");
    writeFile(path("src/sub/f2.txt"), "two");
    writeFile(path("src/sub/deep/f3.txt"), "three");
    QVERIFY(QDir().mkpath(path("empty")));
    writeFile(path("dst/existing.txt"), "old");
    writeFile(path("file.txt"), "new");
}

// Pins the defaults the other cases rely on: read-only files are asked about, existing files are
// not overwritten, and a depth limit of -1 is the resting value that copy() expects again after
// each run.
void tst_CFileOps::startsClean()
{
    const CFileOps ops;
    QCOMPARE(ops.errorString(), QStringLiteral("No error"));
    QCOMPARE(ops.errorCode(), 0);
    QVERIFY(ops.askIfReadOnly());
    QVERIFY(!ops.overwriteMode());
    QVERIFY(!ops.isAborted());
    QCOMPARE(ops.depthLimit(), -1);
}

// Delete must remove a link itself and leave alone what it points to, both for a link to a folder
// outside the tree and for one whose target does not exist.
void tst_CFileOps::deleteRemovesTreeButNotLinkTargets()
{
    writeFile(path("src/.hidden"), "h");
    writeFile(path("outside/keep.txt"), "keep");
    QVERIFY(QFile::link(path("outside"), path("src/sub/link-to-outside")));
    // QFileInfo::exists follows links and is false for this one. A delete that relied on it would
    // pass over the link and then fail to remove the folder that still holds it.
    QVERIFY(QFile::link(path("nowhere"), path("src/broken-link")));

    CFileOps ops;
    QVERIFY(ops.Delete(path("src")));
    QVERIFY(!QFileInfo::exists(path("src")));
    QCOMPARE(readFile(path("outside/keep.txt")), QByteArray("keep"));
    QCOMPARE(ops.errorString(), QStringLiteral("No error"));
    QVERIFY(!ops.isAborted());

    // A single file, and a trailing separator on a folder.
    QVERIFY(ops.Delete(path("file.txt")));
    QVERIFY(!QFileInfo::exists(path("file.txt")));
    // The object is used for a third delete without being reset, so a finished call must not
    // disturb the next one.
    QVERIFY(ops.Delete(path("dst/")));
    QVERIFY(!QFileInfo::exists(path("dst")));
}

// Here remaining lists which of four probed paths survive, and aborted tells whether something was
// kept. The code is 0 in all rows, because a file kept by an answer is not an error.
void tst_CFileOps::deleteReadOnly_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("remaining");

    // Entries are visited by name: src/f1.txt, src/ro.txt, src/sub.
    QTest::newRow("yes deletes it") << true << true << int(CFileOps::Answer::Yes) << false << 0 << QStringList();
    // Only this file is kept, together with the folder that holds it; the walk goes on and src/sub
    // is still deleted.
    QTest::newRow("no keeps it and its folder")
        << true << true << int(CFileOps::Answer::No) << true << 0 << QStringList{"src", "src/ro.txt"};
    // By then src/f1.txt is already gone and stays gone, while src/sub, which comes later by name,
    // is untouched.
    QTest::newRow("cancel stops at once")
        << true << true << int(CFileOps::Answer::Cancel) << true << 0 << QStringList{"src", "src/ro.txt", "src/sub/f2.txt"};
    // The answer is set to No on purpose: if it were used, the file would survive and the row
    // would fail.
    QTest::newRow("not asking clears it silently") << false << true << int(CFileOps::Answer::No) << false << 0 << QStringList();
    // With nobody to ask, the file is treated as if the answer had been No; the Yes in this row is
    // never delivered.
    QTest::newRow("no question callback keeps it")
        << true << false << int(CFileOps::Answer::Yes) << true << 0 << QStringList{"src", "src/ro.txt"};
}

// On Unix, removing a file needs write permission on its folder, not on the file. The system would
// let src/ro.txt go, so the protection tested here comes from CFileOps itself.
void tst_CFileOps::deleteReadOnly()
{
    QFETCH(bool, ask);
    QFETCH(bool, withCallback);
    QFETCH(int, answer);
    QFETCH(bool, aborted);
    QFETCH(int, code);
    QFETCH(QStringList, remaining);

    writeFile(path("src/ro.txt"), "read only");
    makeReadOnly(path("src/ro.txt"));

    CFileOps ops;
    ops.setAskIfReadOnly(ask);
    QStringList questions;
    if (withCallback) {
        ops.setQuestion([&](const QString &question) {
            questions.append(question);
            return CFileOps::Answer(answer);
        });
    }

    // True even after No or Cancel; only isAborted() tells that entries were kept.
    QVERIFY(ops.Delete(path("src")));
    QCOMPARE(ops.isAborted(), aborted);
    QCOMPARE(ops.errorCode(), code);
    // The message after a cancel is left open; in the other rows a kept file must not leave an
    // error text.
    if (answer != int(CFileOps::Answer::Cancel) || !ask)
        QCOMPARE(ops.errorString(), QStringLiteral("No error"));
    // Exactly one question is expected, with the bare file name and not its path. U+2066 and
    // U+2069 isolate the left-to-right name so that it does not disturb the order of the Arabic
    // sentence around it.
    if (ask && withCallback)
        QCOMPARE(questions, QStringList{QStringLiteral("الملف ") + QChar(0x2066) + QStringLiteral("ro.txt") + QChar(0x2069) + QStringLiteral(" للقراءة فقط. هل تريد حذفه؟")});
    else
        QVERIFY(questions.isEmpty());

    // Checks each path in both directions: listed ones must exist and the others must be gone.
    for (const QString &relative : QStringList{"src", "src/f1.txt", "src/ro.txt", "src/sub/f2.txt"})
        QVERIFY2(QFileInfo::exists(path(relative)) == remaining.contains(relative), qPrintable(relative));
    // A file that was kept must also still be read-only, so its permissions may not be changed
    // before the answer is known.
    if (remaining.contains("src/ro.txt"))
        QVERIFY(!(QFile::permissions(path("src/ro.txt")) & QFile::WriteOwner));
}

// The read-only files are listed and asked about first; Delete then uses those answers and
// asks nothing. A read-only file without an answer is asked about as usual.
void tst_CFileOps::answersGivenBeforehand()
{
    // Three files play three parts: ro.txt is answered Yes, ro2.txt is answered No, and
    // unasked.txt becomes read-only only after the listing.
    writeFile(path("src/ro.txt"), "read only");
    writeFile(path("src/sub/ro2.txt"), "read only too");
    writeFile(path("src/sub/unasked.txt"), "appeared later");
    makeReadOnly(path("src/ro.txt"));
    makeReadOnly(path("src/sub/ro2.txt"));
    // A link to a read-only file: the listing below must not contain it, as deleting the link does
    // not touch that file.
    QVERIFY(::symlink("ro.txt", QFile::encodeName(path("src/link")).constData()) == 0);

    // The result holds full paths in the order of the walk, so src/ro.txt comes before the content
    // of src/sub.
    QCOMPARE(CFileOps::readOnlyFiles(path("src")), (QStringList{path("src/ro.txt"), path("src/sub/ro2.txt")}));
    // The path of a single file is accepted too: it lists itself if read-only, while a writable or
    // missing one gives an empty list.
    QCOMPARE(CFileOps::readOnlyFiles(path("src/ro.txt")), QStringList{path("src/ro.txt")});
    QVERIFY(CFileOps::readOnlyFiles(path("src/f1.txt")).isEmpty());
    QVERIFY(CFileOps::readOnlyFiles(path("nothere")).isEmpty());

    // Done after the listing, so this file has no prepared answer and must lead to a question.
    makeReadOnly(path("src/sub/unasked.txt"));
    CFileOps ops;
    // The answers are keyed by the full path, the same form that readOnlyFiles returns.
    ops.setAnswers({{path("src/ro.txt"), CFileOps::Answer::Yes}, {path("src/sub/ro2.txt"), CFileOps::Answer::No}});
    QStringList questions;
    ops.setQuestion([&](const QString &question) {
        questions.append(question);
        return CFileOps::Answer::No;
    });
    QVERIFY(ops.Delete(path("src")));
    QVERIFY(ops.isAborted());
    // One question in all: the two files answered beforehand raise none, not even the one that is
    // kept.
    QCOMPARE(questions, QStringList{CFileOps::readOnlyQuestion(QStringLiteral("unasked.txt"))});
    QVERIFY(!QFileInfo::exists(path("src/ro.txt")));
    QVERIFY(!QFileInfo::exists(path("src/f1.txt")));
    QVERIFY(QFileInfo::exists(path("src/sub/ro2.txt")));
    QVERIFY(QFileInfo::exists(path("src/sub/unasked.txt")));
}

// Unlike a kept file, a missing path is a real failure: false, the system's error number and its
// message.
void tst_CFileOps::deleteMissingPathFails()
{
    CFileOps ops;
    QVERIFY(!ops.Delete(path("nothere")));
    QCOMPARE(ops.errorCode(), ENOENT);
    QCOMPARE(ops.errorString(), CFExeption::systemMessage(ENOENT));
}

void tst_CFileOps::deleteInReadOnlyFolderFails()
{
    // Root ignores the folder's permissions, so the delete would succeed and the case would test
    // nothing.
    if (::geteuid() == 0)
        QSKIP("root may remove entries of a folder without write permission");
    // Read and execute rights still allow listing and entering the folder; only removing f3.txt
    // from it is forbidden.
    QVERIFY(QFile::setPermissions(path("src/sub/deep"), QFile::ReadOwner | QFile::ExeOwner));
    CFileOps ops;
    const bool deleted = ops.Delete(path("src"));
    // Restored before the first check, because a failed QVERIFY leaves the function at once and
    // the sandbox could then not be removed.
    QFile::setPermissions(path("src/sub/deep"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!deleted);
    QCOMPARE(ops.errorCode(), EACCES);
    QCOMPARE(ops.errorString(), CFExeption::systemMessage(EACCES));
    QCOMPARE(readFile(path("src/sub/deep/f3.txt")), QByteArray("three"));
}

void tst_CFileOps::copy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error"); // "{src}"/"{dst}" stand for the given paths
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected"); // "path=content", or "!path" for an absent one

    const QString noError = QStringLiteral("No error");
    // The source folder is placed under its own name inside the destination, so src becomes
    // dst/src, and the source stays.
    QTest::newRow("folder into folder")
        << "src" << "dst" << false << true << noError << 0
        << QStringList{"dst/src/f1.txt=one", "dst/src/sub/f2.txt=two", "dst/src/sub/deep/f3.txt=three", "src/f1.txt=one"};
    QTest::newRow("file into folder") << "file.txt" << "dst" << false << true << noError << 0
                                      << QStringList{"dst/file.txt=new", "file.txt=new"};
    // Without overwrite mode an existing file is a clash: EEXIST, and the old content is
    // untouched.
    QTest::newRow("file onto file") << "file.txt" << "dst/existing.txt" << false << false
                                    << CFExeption::systemMessage(EEXIST) << EEXIST << QStringList{"dst/existing.txt=old"};
    QTest::newRow("file onto file, overwrite") << "file.txt" << "dst/existing.txt" << true << true << noError << 0
                                               << QStringList{"dst/existing.txt=new", "file.txt=new"};
    QTest::newRow("file into its own folder") << "file.txt" << "." << false << false
                                              << CFExeption::systemMessage(EEXIST) << EEXIST << QStringList{"file.txt=new"};
    // Source and target are the same file here. Opening the target for writing first would empty
    // it, so the content is checked to be still there.
    QTest::newRow("file into its own folder, overwrite")
        << "file.txt" << "." << true << true << noError << 0 << QStringList{"file.txt=new"};
    // Refusals decided by CFileOps itself carry their own message and code 0, so the code alone
    // does not tell success from failure.
    QTest::newRow("folder onto file") << "src" << "file.txt" << false << false << "عملية غير صحيحة: لا يُنسخ مجلد فوق ملف" << 0
                                      << QStringList{"file.txt=new"};
    QTest::newRow("missing source") << "nothere" << "dst" << false << false << "لم يعثر على \u2066{src}\u2069" << 0
                                    << QStringList{"!dst/nothere"};
    QTest::newRow("missing destination") << "src" << "nowhere" << false << false << "لم يعثر على \u2066{dst}\u2069" << 0
                                         << QStringList{"!nowhere"};
    // The destination must exist already: a new file name is not accepted as a target, even in
    // overwrite mode.
    QTest::newRow("missing file destination") << "file.txt" << "dst/new.txt" << true << false << "لم يعثر على \u2066{dst}\u2069" << 0
                                              << QStringList{"!dst/new.txt"};
    // An empty source folder gets the same message as a missing one, and no folder appears in the
    // destination.
    QTest::newRow("empty source folder") << "empty" << "dst" << false << false << "لم يعثر على \u2066{src}\u2069" << 0
                                         << QStringList{"!dst/empty"};
    // The target would be src/sub itself, so the call succeeds without copying and no src/sub/sub
    // appears.
    QTest::newRow("folder into its parent") << "src/sub" << "src" << true << true << noError << 0
                                            << QStringList{"!src/sub/sub", "src/sub/f2.txt=two"};
    // Overwrite is off here, yet the folder meeting itself is not reported as a clash, and the
    // trailing slash makes no difference.
    QTest::newRow("folder into its parent, trailing separator")
        << "src/sub" << "src/" << false << true << noError << 0 << QStringList{"!src/sub/sub"};
}

void tst_CFileOps::copy()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, overwrite);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, code);
    QFETCH(QStringList, expected);

    const QString from = path(source);
    // The dot stands for the sandbox itself and is replaced by its plain path, because that path
    // is also expected inside error messages.
    const QString to = destination == QLatin1String(".") ? m_dir->path() : path(destination);
    CFileOps ops;
    ops.setOverwriteMode(overwrite);
    QCOMPARE(ops.Copy(from, to), ok);
    // Messages contain absolute paths that are known only at run time, so the placeholders are
    // filled in here.
    QCOMPARE(ops.errorString(), QString(error).replace("{src}", from).replace("{dst}", to));
    QCOMPARE(ops.errorCode(), code);
    QCOMPARE(ops.depthLimit(), -1);

    for (const QString &check : expected) {
        if (check.startsWith('!')) {
            QVERIFY2(!QFileInfo::exists(path(check.mid(1))), qPrintable(check));
        } else {
            const qsizetype equals = check.indexOf('=');
            QCOMPARE(readFile(path(check.left(equals))), check.mid(equals + 1).toUtf8());
        }
    }
}

// Copying a folder into itself would never end if the new copy were copied again. The rows show
// the limit: folders lying deeper in the source than the destination does are left out.
void tst_CFileOps::copyIntoOwnSubtree_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The destination is one level below src, so src and src/sub are copied with their files, but
    // src/sub/deep, two levels down, is not.
    QTest::newRow("one level below") << "src/sub" << QStringList{"src/sub/src/f1.txt", "src/sub/src/sub/f2.txt"}
                                     << QStringList{"src/sub/src/sub/deep", "src/sub/src/sub/src"};
    // Two levels are allowed here, so deep/f3.txt is copied too, while the new src inside deep
    // would be a third level and is left out.
    QTest::newRow("two levels below")
        << "src/sub/deep" << QStringList{"src/sub/deep/src/f1.txt", "src/sub/deep/src/sub/f2.txt", "src/sub/deep/src/sub/deep/f3.txt"}
        << QStringList{"src/sub/deep/src/sub/deep/src"};
    // The destination is at level zero, so only the files directly in src are copied and no
    // subfolder.
    QTest::newRow("onto itself") << "src" << QStringList{"src/src/f1.txt"} << QStringList{"src/src/sub", "src/src/src"};
}

void tst_CFileOps::copyIntoOwnSubtree()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    CFileOps ops;
    QVERIFY2(ops.Copy(path("src"), path(destination)), qPrintable(ops.errorString()));
    // The limit must be lifted again, or the next copy with the same object would be cut short.
    QCOMPARE(ops.depthLimit(), -1);
    for (const QString &relative : present)
        QVERIFY2(QFileInfo::exists(path(relative)), qPrintable(relative));
    for (const QString &relative : absent)
        QVERIFY2(!QFileInfo::exists(path(relative)), qPrintable(relative));
}

void tst_CFileOps::copyFolderOverExistingTarget_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("keep") << false;
    QTest::newRow("overwrite") << true;
}

// A copy meets an older file of the same name below the top level; dst/src is there already and is
// merged into, not refused.
void tst_CFileOps::copyFolderOverExistingTarget()
{
    QFETCH(bool, overwrite);
    // The old file is read-only as well, so overwriting has to get past the missing write
    // permission.
    writeFile(path("dst/src/sub/f2.txt"), "stale");
    makeReadOnly(path("dst/src/sub/f2.txt"));

    CFileOps ops;
    ops.setOverwriteMode(overwrite);
    // With overwrite off the call fails at the clash, but what was copied before it stays; there
    // is no rollback.
    QCOMPARE(ops.Copy(path("src"), path("dst")), overwrite);
    QCOMPARE(readFile(path("dst/src/f1.txt")), QByteArray("one")); // copied before the clash
    QCOMPARE(readFile(path("dst/src/sub/f2.txt")), overwrite ? QByteArray("two") : QByteArray("stale"));
    QCOMPARE(ops.errorCode(), overwrite ? 0 : EEXIST);
}

// Links to folders are recreated as links, links to files are replaced by the file's content.
void tst_CFileOps::copyKeepsFolderLinksAsLinks()
{
    // Points back to src, its own grandparent; a copy that followed it would go round in circles.
    QVERIFY(QFile::link(QStringLiteral(".."), path("src/sub/up")));
    QVERIFY(QFile::link(QStringLiteral("f2.txt"), path("src/sub/f2-link.txt")));

    CFileOps ops;
    QVERIFY2(ops.Copy(path("src"), path("dst")), qPrintable(ops.errorString()));
    const QFileInfo up(path("dst/src/sub/up"));
    QVERIFY(up.isSymLink());
    // The link text is copied unchanged, so the relative target now leads to the copied folder. An
    // absolute target would still lead to the original src.
    QCOMPARE(QFile::symLinkTarget(path("dst/src/sub/up")), path("dst/src"));
    // A link to a file is copied as the file's content.
    const QFileInfo fileLink(path("dst/src/sub/f2-link.txt"));
    QVERIFY(!fileLink.isSymLink());
    QCOMPARE(readFile(fileLink.filePath()), QByteArray("two"));
}

QTEST_GUILESS_MAIN(tst_CFileOps)
#include "tst_CFileOps.moc"
