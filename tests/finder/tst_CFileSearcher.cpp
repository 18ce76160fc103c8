/*
 * Runs CFileSearcher against real files on disk and checks what it reports. A typical test writes
 * a small tree into m_dir, takes base criteria from finderCriteria(), switches on further tests by
 * adding flag bits, calls findFiles() and compares its returned count or the sorted list from
 * found(). Tests of event order and stopping also watch the search through a callback, which runs
 * while findFiles() is still working. init() swaps in a new temporary folder before each test row,
 * so rows share no files. The code relies on Linux: pipes, mode bits, raw byte names and /proc.
 * The document rows also need the DOCUMENTS_DIR macro at build time and the MARQELO_BIN_DIR
 * variable at run time.
 */
#include "CFileSearcher.h"
#include "ContainedText.h"
#include "Cp1256.h"
#include "DocumentTextReader.h"

#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The search engine on small trees made by each test: names, attributes as this platform
// carries them, sizes, times, contained text, the order of events and the stop request.
namespace {

// Creates missing parent folders first, so a test can name "a/b/low.txt" directly. The file is
// closed when the function returns, which puts the content on disk before a search starts.
// QVERIFY2 returns from this helper only: the test is marked as failed, but its body goes on. The
// macro also requires the return type to stay void.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Writes each UTF-16 code unit low byte first, whatever the byte order of the machine: U+0639
// becomes 39 06. No byte-order mark is added; rows that want one put it in front themselves.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The same with the high byte first: U+0639 becomes 06 39.
QByteArray utf16be(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xff));
    }
    return bytes;
}

// Whether the process runs; a zombie nobody reaps (no init in a container) has ended.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // state letter is found from the last ')'. In "123 (a b) S 1" that is index 8, and the state
    // is at index 10. An empty or cut line counts as state X, that is, ended.
    const qsizetype end = line.lastIndexOf(')');
    const char state = end > 0 && end + 2 < line.size() ? line.at(end + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// Wraps the typed text in stars as the finder does, so "abc" searches "*abc*" and an empty text
// gives "**". Only the attribute test is switched on here; a test that wants size, date or text
// must add its flag with |=, since a plain assignment would drop the attribute test.
FileSearchCriteria finderCriteria(const QString &base, const QString &typedName, bool subfolders = true)
{
    FileSearchCriteria criteria;
    criteria.baseFolder = base;
    criteria.namePattern = QStringLiteral("*%1*").arg(typedName);
    criteria.includeSubfolders = subfolders;
    criteria.attributeMask = FileSearchCriteria::FinderMask;
    criteria.flags = FileSearchCriteria::Attributes;
    return criteria;
}

// The found paths below base, relative and sorted (the folder's own order is the file
// system's).
QStringList found(const CFileSearcher &searcher, const QString &base)
{
    QStringList relative;
    // Cuts the base and the slash after it: with base "/tmp/x", "/tmp/x/a.txt" is cut at 7 and
    // leaves "a.txt". The base must therefore come without a trailing slash. A found folder keeps
    // the slash at its end.
    for (const QString &path : searcher.paths())
        relative << path.mid(base.size() + 1);
    // The sort goes by character code, so capitals come before small letters and a dot before
    // both. Expected lists in the data rows must be written in that order.
    relative.sort();
    return relative;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once per row; the names and types in QFETCH must
// agree with the columns added there.
class tst_CFileSearcher : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before each test function and each data row. Assigning the new folder
    // destroys the previous QTemporaryDir, which removes its tree from disk.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("abc in any case, anywhere in the name")
            << "abc" << true << QStringList{"ABC.doc", "sub/deeper/abc", "xabcx.txt"};
        QTest::newRow("without subfolders: the base folder only") << "abc" << false << QStringList{"ABC.doc", "xabcx.txt"};
        // The folders "sub" and "sub/deeper" are missing from the list although their names match
        // "**": a plain folder carries none of the attributes in the finder's mask.
        QTest::newRow("empty text: every entry of every folder")
            << "" << true << QStringList{"ABC.doc", "other.txt", "sub/deeper/abc", "sub/note", "xabcx.txt"};
        QTest::newRow("a typed wildcard pattern also matches inside names")
            << "*.doc" << true << QStringList{"ABC.doc"};
        QTest::newRow("? stands for one character") << "x?bc" << true << QStringList{"xabcx.txt"};
        // The finder searches "*%s*": a typed "*.*" becomes "**.**", which still means every name.
        QTest::newRow("*.* is every name, with a dot or without")
            << "*.*" << true << QStringList{"ABC.doc", "other.txt", "sub/deeper/abc", "sub/note", "xabcx.txt"};
        QTest::newRow("a lone star is every name")
            << "*" << true << QStringList{"ABC.doc", "other.txt", "sub/deeper/abc", "sub/note", "xabcx.txt"};
        // The pattern becomes "*c.**". ABC.doc has a C right before its dot, xabcx.txt has an x
        // there, and sub/deeper/abc has no dot at all, so one name is left.
        QTest::newRow("a dot inside stars still needs a dot") << "c.*" << true << QStringList{"ABC.doc"};
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, expected);
        for (const char *name : {"xabcx.txt", "ABC.doc", "other.txt", "sub/note", "sub/deeper/abc"})
            writeFile(m_dir->filePath(QString::fromLatin1(name)), "x");
        CFileSearcher searcher;
        QCOMPARE(searcher.findFiles(finderCriteria(m_dir->path(), typed, subfolders)), expected.size());
        QCOMPARE(found(searcher, m_dir->path()), expected);
    }

    void arabicAndBracketNames()
    {
        writeFile(m_dir->filePath(QStringLiteral("عقد البيع.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("a[1].txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("a1.txt")), "x");
        CFileSearcher searcher;
        searcher.findFiles(finderCriteria(m_dir->path(), QStringLiteral("عقد")));
        QCOMPARE(found(searcher, m_dir->path()), QStringList{QStringLiteral("عقد البيع.txt")});
        searcher.clearResults();
        // Brackets must be taken literally. Read as a character set, "*[1]*" would match the 1 in
        // a1.txt as well.
        searcher.findFiles(finderCriteria(m_dir->path(), QStringLiteral("[1]")));
        QCOMPARE(found(searcher, m_dir->path()), QStringList{QStringLiteral("a[1].txt")});
    }

    // Names in code page 1256, as unzip leaves those of an archive made on Windows: they are
    // matched and shown in that code page, and the found path's bytes reach the file.
    void namesThatAreNotUtf8()
    {
        // Folder and file are made with system calls on raw bytes, because a QString path would be
        // written to disk as UTF-8 and could not produce these names.
        const QByteArray base = QFile::encodeName(m_dir->path());
        const QByteArray folder = base + '/' + Cp1256::encode(QStringLiteral("عقود"));
        const QByteArray file = folder + '/' + Cp1256::encode(QStringLiteral("عقد البيع.txt"));
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
        writeFile(m_dir->filePath(QStringLiteral("عقد.txt")), "x"); // a UTF-8 name beside it

        CFileSearcher searcher;
        searcher.findFiles(finderCriteria(m_dir->path(), QStringLiteral("عقد")));
        // The folder name has another letter between the second and the last letter of the typed
        // word, so it does not match itself; its file is found by its own name. That extra letter
        // also sorts after the one in the UTF-8 name, which therefore comes first.
        QCOMPARE(found(searcher, m_dir->path()), (QStringList{QStringLiteral("عقد.txt"), QStringLiteral("عقود/عقد البيع.txt")}));
        for (int i = 0; i < searcher.count(); ++i) {
            const QString path = searcher.pathAt(i);
            const QByteArray bytes = searcher.localPathAt(i);
            // The two results can come in either order, so the ending tells them apart.
            // localPathAt() is empty when the text path is enough to open the file, and holds the
            // exact disk bytes when it is not.
            if (path.endsWith(QStringLiteral("عقد.txt"))) {
                QVERIFY(bytes.isEmpty()); // its text names it
                QVERIFY(QFileInfo::exists(path));
            } else {
                QCOMPARE(bytes, file);
                QCOMPARE(::access(bytes.constData(), R_OK), 0);
            }
        }
        // The contained-text test reads the file through the same bytes.
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QStringLiteral("البيع"));
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = QStringLiteral("x");
        searcher.clearResults();
        QCOMPARE(searcher.findFiles(criteria), 1);
    }

    // The finder's mask holds read-only, hidden, system, archive, temporary and compressed. Here
    // a regular file carries "archive", a name with a leading dot "hidden" and a mode without
    // any write bit "read-only"; a plain folder or a pipe carries none and is never found.
    void attributes_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QStringList>("expected");
        // One shared attribute is enough for a match, and an entry can carry several: .hidden.txt
        // is found under hidden and under archive, locked.txt under read-only and under archive.
        // The trailing slash marks the folders.
        QTest::newRow("finder mask") << quint32(FileSearchCriteria::FinderMask)
                                     << QStringList{".hidden.txt", ".hiddenfolder/", "locked.txt", "lockedfolder/", "plain.txt"};
        QTest::newRow("read-only only") << quint32(FileSearchCriteria::ReadOnly)
                                        << QStringList{"locked.txt", "lockedfolder/"};
        QTest::newRow("hidden only") << quint32(FileSearchCriteria::Hidden) << QStringList{".hidden.txt", ".hiddenfolder/"};
        QTest::newRow("archive only") << quint32(FileSearchCriteria::Archive)
                                      << QStringList{".hidden.txt", "locked.txt", "plain.txt"};
        // Even plain.txt is not found, because a regular file already carries "archive" here.
        QTest::newRow("normal alone finds nothing") << quint32(FileSearchCriteria::Normal) << QStringList{};
    }
    void attributes()
    {
        QFETCH(quint32, mask);
        QFETCH(QStringList, expected);
        writeFile(m_dir->filePath(QStringLiteral("plain.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral(".hidden.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("locked.txt")), "x");
        QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".hiddenfolder")));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("lockedfolder")));
        // The folder loses its write bits but keeps read and execute for the owner, so it counts
        // as read-only and can still be opened.
        QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("lockedfolder")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
        // Subfolders are left out, so the rows compare only the entries placed directly in the
        // base folder.
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString(), false);
        criteria.attributeMask = mask;
        CFileSearcher searcher;
        searcher.findFiles(criteria);
        QCOMPARE(found(searcher, m_dir->path()), expected);
        QFile::setPermissions(m_dir->filePath(QStringLiteral("lockedfolder")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void sizeBoundsAreInclusive()
    {
        // The sizes lie on both bounds and one byte outside each: 1023 and 2049 must drop out
        // while 1024 and 2048 stay.
        for (const int size : {0, 1023, 1024, 2048, 2049})
            writeFile(m_dir->filePath(QStringLiteral("f%1").arg(size)), QByteArray(size, 'a'));
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString());
        criteria.flags |= FileSearchCriteria::SizeRange;
        criteria.minimumSize = 1024;
        criteria.maximumSize = 2048;
        CFileSearcher searcher;
        searcher.findFiles(criteria);
        QCOMPARE(found(searcher, m_dir->path()), (QStringList{"f1024", "f2048"}));
        // An upper bound of 0 finds empty files only.
        criteria.minimumSize = criteria.maximumSize = 0;
        searcher.clearResults();
        searcher.findFiles(criteria);
        QCOMPARE(found(searcher, m_dir->path()), QStringList{"f0"});
    }

    void modifiedRangeInWholeSeconds_data()
    {
        QTest::addColumn<int>("fromOffset");
        QTest::addColumn<int>("toOffset");
        QTest::addColumn<bool>("isFound");
        // The offsets are seconds from 10:20:30, while the file is stamped 10:20:30.700. With 0
        // and 0 both ends are 10:20:30.000, so the file is found only if its milliseconds are
        // dropped before comparing.
        QTest::newRow("the very second at both ends") << 0 << 0 << true;
        QTest::newRow("a range ending a second before") << -10 << -1 << false;
        // The range starts at 10:20:31. Rounding 30.700 up to the next second would wrongly put
        // the file inside it, so the fraction must be cut off.
        QTest::newRow("a range starting a second after") << 1 << 10 << false;
    }
    void modifiedRangeInWholeSeconds()
    {
        QFETCH(int, fromOffset);
        QFETCH(int, toOffset);
        QFETCH(bool, isFound);
        const QString path = m_dir->filePath(QStringLiteral("dated.txt"));
        writeFile(path, "x");
        const QDateTime when = QDateTime(QDate(2024, 3, 9), QTime(10, 20, 30, 700), QTimeZone::utc());
        QFile file(path);
        // setFileTime() works on an open file. ReadWrite keeps the content, where WriteOnly would
        // empty the file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        file.close();
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString());
        criteria.flags |= FileSearchCriteria::ModifiedRange;
        // Takes the 700 milliseconds off again, so the offsets count from a whole second.
        const QDateTime second = when.addMSecs(-700);
        criteria.modifiedFrom = second.addSecs(fromOffset);
        criteria.modifiedTo = second.addSecs(toOffset);
        CFileSearcher searcher;
        QCOMPARE(searcher.findFiles(criteria), isFound ? 1 : 0);
    }

    void containedText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("isFound");
        QTest::newRow("Latin letters in any case") << QByteArray("the Contract no. 7") << "CONTRACT" << true;
        QTest::newRow("absent") << QByteArray("the contract") << "invoice" << false;
        QTest::newRow("empty text never matches") << QByteArray("anything") << "" << false;
        QTest::newRow("16-bit text found by its plain form") << utf16le(QStringLiteral("Hello World")) << "hello world" << true;
        QTest::newRow("16-bit text with byte-order mark")
            << QByteArray("\xff\xfe") + utf16le(QStringLiteral("Invoice 12")) << "invoice 12" << true;
        QTest::newRow("Arabic in UTF-8") << QStringLiteral("نص عقد البيع").toUtf8() << QStringLiteral("عقد") << true;
        QTest::newRow("Arabic in code page 1256") << Cp1256::encode(QStringLiteral("نص عقد البيع")) << QStringLiteral("عقد") << true;
        // What Notepad's "Unicode" writes, and what Word's .doc keeps.
        QTest::newRow("Arabic in UTF-16LE with byte-order mark")
            << QByteArray("\xff\xfe") + utf16le(QStringLiteral("نص عقد البيع")) << QStringLiteral("عقد البيع") << true;
        QTest::newRow("Arabic in UTF-16LE without byte-order mark")
            << utf16le(QStringLiteral("نص عقد البيع")) << QStringLiteral("البيع") << true;
        QTest::newRow("Arabic absent from UTF-16") << utf16le(QStringLiteral("نص عقد البيع")) << QStringLiteral("تحوي") << false;
        // The text starts at byte 604, after a long run of zero bytes. The typed words mix Latin
        // and Arabic, so the capital C must be matched without regard to case inside 16-bit text.
        QTest::newRow("Arabic in UTF-16LE inside a document")
            << QByteArray("\xd0\xcf\x11\xe0", 4) + QByteArray(600, '\0') + utf16le(QStringLiteral("Contract عقد البيع 7"))
            << QStringLiteral("contract عقد") << true;
        QTest::newRow("Arabic in UTF-16BE with byte-order mark")
            << QByteArray("\xfe\xff") + utf16be(QStringLiteral("نص عقد البيع")) << QStringLiteral("عقد البيع") << true;
        QTest::newRow("Arabic in UTF-16BE without byte-order mark")
            << utf16be(QStringLiteral("نص عقد البيع")) << QStringLiteral("البيع") << true;
        // Seven bytes of the text lie before the MinimumReadSize mark: three whole letters and the
        // first half of the space. A search that handled each block alone would lose the match.
        QTest::newRow("Arabic in UTF-16 across the first read")
            << QByteArray(ContainedText::MinimumReadSize - 7, 'a') + utf16le(QStringLiteral("عقد البيع")) << QStringLiteral("عقد البيع")
            << true;
        // Case is ignored for the plain letters c, a and f, but é and É count as different, so the
        // word is not found.
        QTest::newRow("accented letters keep their case")
            << QStringLiteral("café").toUtf8() << QStringLiteral("CAFÉ") << false;
        // The typed text begins with two spaces that the file does not have. Any filler a reader
        // keeps in front of the first block must not count as content.
        QTest::newRow("no phantom spaces before the first byte") << QByteArray("x marks") << "  x" << false;
        QTest::newRow("across the first read")
            << QByteArray(ContainedText::MinimumReadSize - 3, 'a') + "NEEDLE" << "needle" << true;
        // Five bytes lie before the mark, so the cut goes through the third letter: its low byte
        // is on one side and its zero byte on the other.
        QTest::newRow("16-bit text across the first read")
            << QByteArray(ContainedText::MinimumReadSize - 5, 'a') + utf16le(QStringLiteral("needle")) << "needle" << true;
        // The word starts 17 bytes past five times MinimumReadSize, so it is found only if reading
        // goes on well beyond the first block.
        QTest::newRow("far into a long file")
            << QByteArray(5 * ContainedText::MinimumReadSize + 17, 'a') + "needle" << "needle" << true;
    }
    void containedText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        QFETCH(bool, isFound);
        writeFile(m_dir->filePath(QStringLiteral("doc.txt")), content);
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString());
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = typed;
        CFileSearcher searcher;
        QCOMPARE(searcher.findFiles(criteria), isFound ? 1 : 0);
    }

    // Word and OpenDocument files are read through the text extractor, so their compressed or
    // escaped text is found as it was typed. A document the extractor cannot read is searched
    // by its bytes, and without an extractor every document is.
    void textInsideDocuments_data()
    {
        // Each row gives its bytes either through a fixture file or through content. The name
        // column is the name the copy is saved under, so one fixture can be tried with different
        // extensions.
        QTest::addColumn<QString>("fixture"); // a document of the test data, or empty for content
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withExtractor");
        QTest::addColumn<bool>("isFound");
        QTest::newRow("docx") << "arabic.docx" << QByteArray() << "report.docx" << QStringLiteral("بالعالم") << true << true;
        QTest::newRow("docx, text absent")
            << "arabic.docx" << QByteArray() << "report.docx" << QStringLiteral("فاتورة") << true << false;
        QTest::newRow("odt, extension in capitals")
            << "arabic.odt" << QByteArray() << "letter.ODT" << QStringLiteral("عنوان العقد") << true << true;
        QTest::newRow("odt, text deleted under change tracking")
            << "arabic.odt" << QByteArray() << "letter.odt" << QStringLiteral("نص محذوف") << true << false;
        QTest::newRow("doc") << "arabic.doc" << QByteArray() << "old.doc" << QStringLiteral("سطر ثان") << true << true;
        // The five letters of the word are written as five \' escapes, so none of them stands in
        // the file as itself. A search of the bytes alone would miss the word.
        QTest::newRow("rtf with code-page escapes")
            << QString() << QByteArray("{\\rtf1\\ansi\\ansicpg1256{\\fonttbl{\\f0\\fcharset178 Arial;}}\\f0 \\'e3\\'d1\\'cd\\'c8\\'c7}")
            << "note.rtf" << QStringLiteral("مرحبا") << true << true;
        // The same file and typed word as in the first row, with the opposite result: the text is
        // compressed inside the docx, so its bytes do not show it.
        QTest::newRow("docx without an extractor")
            << "arabic.docx" << QByteArray() << "report.docx" << QStringLiteral("بالعالم") << false << false;
        // The file begins like a zip archive but has no archive behind that. The extractor gets
        // nothing from it, and the UTF-8 text is then found in the raw bytes.
        QTest::newRow("damaged docx searched by its bytes")
            << QString() << QByteArray("PK\x03\x04 ") + QStringLiteral("عقد البيع").toUtf8() << "broken.docx"
            << QStringLiteral("عقد") << true << true;
    }
    void textInsideDocuments()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, withExtractor);
        QFETCH(bool, isFound);
        if (!fixture.isEmpty()) {
            QFile source(QStringLiteral(DOCUMENTS_DIR "/") + fixture);
            QVERIFY(source.open(QIODevice::ReadOnly));
            content = source.readAll();
        }
        writeFile(m_dir->filePath(name), content);
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString());
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = typed;
        CFileSearcher searcher;
        // The extractor is a program in the folder named by MARQELO_BIN_DIR, so that variable must
        // be set for the rows that expect extracted text.
        if (withExtractor)
            searcher.setTextExtractor(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo"));
        QCOMPARE(searcher.findFiles(criteria), isFound ? 1 : 0);
    }

    // The extractor runs with bounded memory and output, and a stop request ends one that
    // hangs (a converter looping on a damaged file) at once; the search then ends.
    void extractorIsBoundedAndEndsOnStop()
    {
        const QString limits = m_dir->filePath(QStringLiteral("limits"));
        const QString extractor = m_dir->filePath(QStringLiteral("hanging-extractor"));
        // The script writes its process number and two limits to a temporary name and then renames
        // the file, so a waiting reader never sees half a line. The exec turns the shell into
        // sleep under the same process number, so the number noted is that of the process that
        // hangs.
        writeFile(extractor, QStringLiteral("#!/bin/sh\necho \"$$ $(ulimit -v) $(ulimit -f)\" > '%1.tmp'\n"
                                            "mv '%1.tmp' '%1'\nexec sleep 600\n")
                                 .arg(limits)
                                 .toUtf8());
        QVERIFY(QFile::setPermissions(extractor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(m_dir->filePath(QStringLiteral("docs/damaged.doc")), "not the text");
        // The search covers "docs" only. The script and its limits file lie outside, so
        // damaged.doc is the one candidate.
        FileSearchCriteria criteria = finderCriteria(m_dir->filePath(QStringLiteral("docs")), QString());
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = QStringLiteral("needle");
        CFileSearcher searcher;
        searcher.setTextExtractor(extractor);
        // findFiles() blocks while the extractor hangs, so it runs on a second thread and the stop
        // request comes from this one. The lambda holds references, so criteria and searcher must
        // live until the thread has ended.
        std::unique_ptr<QThread> thread(QThread::create([&] { searcher.findFiles(criteria); }));
        thread->start();
        // The file appears only once the extractor is running, which makes sure that the stop
        // below arrives in the middle of an extraction and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(limits), 10000);
        QFile file(limits);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> values = file.readAll().trimmed().split(' ');
        QCOMPARE(values.size(), 3);
        // ulimit -v counts units of 1024 bytes, hence the division.
        QCOMPARE(values.at(1).toLongLong(), DocumentTextReader::MemoryLimit / 1024);
        // ulimit -f counts blocks of 1024 bytes in dash, 512 in some other shells.
        QVERIFY(values.at(2).toLongLong() * 512 <= DocumentTextReader::OutputLimit);
        const qint64 pid = values.at(0).toLongLong();
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        searcher.requestStop();
        // The waits of 10 and 5 seconds are far shorter than the 600 the script sleeps, so the
        // test cannot pass merely because the sleep ran out.
        QVERIFY(thread->wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 5000);
        QCOMPARE(searcher.count(), 0);
    }

    // A hidden pipe passes the attribute test; the text test must not wait on it for ever.
    void textTestReadsRegularFilesOnly()
    {
        // Opening a pipe for reading blocks until someone opens it for writing, and nobody does
        // here. The leading dot makes pipe and folder hidden, which gets both past the attribute
        // test and as far as the text test.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral(".pipe"))).constData(), 0644), 0);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".folder")));
        writeFile(m_dir->filePath(QStringLiteral("doc.txt")), "needle");
        FileSearchCriteria criteria = finderCriteria(m_dir->path(), QString());
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = QStringLiteral("needle");
        CFileSearcher searcher;
        searcher.findFiles(criteria);
        QCOMPARE(found(searcher, m_dir->path()), QStringList{"doc.txt"});
    }

    // Depth first: a folder's subfolders are searched before its own entries, and every folder
    // is announced before its entries are reported.
    void eventOrder()
    {
        writeFile(m_dir->filePath(QStringLiteral("top.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("a/mid.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("a/b/low.txt")), "x");
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("c")));
        CFileSearcher searcher;
        QStringList events;
        const QString base = m_dir->path() + QLatin1Char('/');
        searcher.setCallback([&](const CFileSearcher &s, SearchEvent event) {
            // The current folder's path ends in a slash, just as base does, so the base folder
            // itself is recorded as "enter " with nothing after it.
            if (event == SearchEvent::FolderEntered)
                events << QStringLiteral("enter ") + s.currentFolder().mid(base.size());
            else if (event == SearchEvent::FileMatched)
                events << QStringLiteral("found ") + s.pathAt(s.count() - 1).mid(base.size());
        });
        searcher.findFiles(finderCriteria(m_dir->path(), QStringLiteral(".txt")));
        const auto at = [&events](const QString &e) { return events.indexOf(e); };
        // Four folders are entered (a/b, a, c and the base) and three files are found. The empty
        // folder c is announced too.
        QCOMPARE(events.size(), 7);
        QVERIFY(at("enter a/b/") < at("found a/b/low.txt"));
        QVERIFY(at("found a/b/low.txt") < at("enter a/"));
        QVERIFY(at("enter a/") < at("found a/mid.txt"));
        QVERIFY(at("found a/mid.txt") < at("enter "));
        // Only the order of c against the base is checked. Whether c comes before or after its
        // sibling a is up to the file system.
        QVERIFY(at("enter c/") < at("enter "));
        QCOMPARE(events.last(), QStringLiteral("found top.txt"));
    }

    void stopEndsTheWholeSearchKeepingWhatWasFound()
    {
        for (int i = 0; i < 5; ++i) {
            writeFile(m_dir->filePath(QStringLiteral("d%1/f.txt").arg(i)), "x");
            writeFile(m_dir->filePath(QStringLiteral("f%1.txt").arg(i)), "x");
        }
        CFileSearcher searcher;
        // The callback gets a const reference, so the cast is needed to call requestStop(). It is
        // well defined because the searcher above is not a const object.
        searcher.setCallback([](const CFileSearcher &s, SearchEvent event) {
            if (event == SearchEvent::FileMatched && s.count() == 2)
                const_cast<CFileSearcher &>(s).requestStop();
        });
        // Subfolders come first and hold one file each, so the second match lies in the second
        // subfolder searched. The stop must end that folder, the remaining ones and the base
        // folder's own files, or the count would pass 2.
        QCOMPARE(searcher.findFiles(finderCriteria(m_dir->path(), QString())), 2);
        QVERIFY(searcher.stopRequested());
        QCOMPARE(searcher.paths().size(), 2);
        // The next search starts afresh.
        searcher.setCallback({});
        searcher.clearResults();
        // Five files in the base and one in each of five folders make 10. The full count shows
        // that the earlier stop request no longer holds once a new search starts.
        QCOMPARE(searcher.findFiles(finderCriteria(m_dir->path(), QString())), 10);
    }

    void missingOrEmptyBaseFolder()
    {
        CFileSearcher searcher;
        QCOMPARE(searcher.findFiles(finderCriteria(m_dir->filePath(QStringLiteral("missing")), QString())), 0);
        writeFile(m_dir->filePath(QStringLiteral("here.txt")), "x");
        // An empty base folder means the current directory, which belongs to the whole process. It
        // is put back before the comparisons because a failing QCOMPARE returns at once and would
        // leave later tests in a folder that gets deleted.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const int count = searcher.findFiles(finderCriteria(QString(), QString()));
        QDir::setCurrent(before);
        QCOMPARE(count, 1);
        // The system reports the current directory with links resolved, so the expected path is
        // made canonical too; the two would differ where the temporary folder lies behind a link.
        QCOMPARE(searcher.pathAt(0), QDir(m_dir->path()).canonicalPath() + QStringLiteral("/here.txt"));
        // An index past the last result gives an empty string.
        QCOMPARE(searcher.pathAt(1), QString());
    }

    // A link to a folder is an entry, never a way into it: a link back up cannot loop.
    void linksToFoldersAreNotEntered()
    {
        writeFile(m_dir->filePath(QStringLiteral("a/doc.txt")), "x");
        // The link "up" inside a points back to the base. If it were followed, a/up/a/doc.txt
        // would turn up as a further result, and so on without end.
        QVERIFY(QFile::link(m_dir->path(), m_dir->filePath(QStringLiteral("a/up"))));
        CFileSearcher searcher;
        searcher.findFiles(finderCriteria(m_dir->path(), QString()));
        QCOMPARE(found(searcher, m_dir->path()), QStringList{"a/doc.txt"});
    }

    // The folder the user names may itself be a link; the search goes through it.
    void baseFolderGivenByALink()
    {
        writeFile(m_dir->filePath(QStringLiteral("real/doc.txt")), "x");
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")), m_dir->filePath(QStringLiteral("alias"))));
        CFileSearcher searcher;
        QCOMPARE(searcher.findFiles(finderCriteria(m_dir->filePath(QStringLiteral("alias")), QString())), 1);
        // Results keep the path as the user gave it, with "alias" and not the link's target
        // "real".
        QCOMPARE(searcher.pathAt(0), m_dir->filePath(QStringLiteral("alias/doc.txt")));
    }

    void factsOfTheReportedEntry()
    {
        writeFile(m_dir->filePath(QStringLiteral("f.bin")), QByteArray(10240, 'a'));
        CFileSearcher searcher;
        CFileSearcher::EntryFacts facts;
        searcher.setCallback([&facts](const CFileSearcher &s, SearchEvent event) {
            // The facts are copied inside the callback, while the matched entry is the one being
            // reported.
            if (event == SearchEvent::FileMatched)
                facts = s.entryFacts();
        });
        searcher.findFiles(finderCriteria(m_dir->path(), QString()));
        QCOMPARE(facts.size, 10240);
        QCOMPARE(facts.modified.timeSpec(), Qt::UTC);
        // Allows ten minutes either way between the file system's clock and the current time; a
        // modification time shifted by a whole hour through a time zone mistake would still fail.
        QVERIFY(qAbs(facts.modified.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Builds a main() with a core application only, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_CFileSearcher)
#include "tst_CFileSearcher.moc"
