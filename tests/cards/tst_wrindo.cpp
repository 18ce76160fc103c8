/*
 * Checks the DocumentText readers in two ways: by calling them in the test process, and by running
 * the built wrindo program found through the MARQELO_BIN_DIR environment variable. Functions
 * ending in _data fill a table, and Qt Test runs the slot of the same name once per row. Inputs
 * are made in memory or copied from fixtures and put into one temporary directory shared by the
 * slots, so file names are reused from row to row and leftovers must be replaced or removed. The
 * process tests add a memory limit and fake converters, and read results back from the output
 * file, the exit code and /proc.
 */
#include "DocumentText.h"
#include "Sanitizers.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

// The text extractor: plain text by byte order mark, UTF-8 validity or code page 1256; RTF with
// code-page and Unicode escapes; docx, odt and doc fixtures with Arabic text; the program's
// arguments, output file and exit codes.
class TestWrindo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // TEXTS_DATA_DIR must be defined by the build as a string literal, since the preprocessor
    // joins it to the slash here.
    static QString fixture(const char *name)
    {
        return QStringLiteral(TEXTS_DATA_DIR "/") + QLatin1String(name);
    }

    // Data rows write under the same name one after another; truncating keeps the tail of a longer
    // earlier row out of a shorter one.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }

    static QByteArray cp1256(const QString &text)
    {
        QStringEncoder encoder("windows-1256");
        // encode() returns a lazy object that refers to the encoder; converting it to QByteArray
        // in the return does the work while the encoder still exists.
        return encoder.encode(text);
    }

    // Runs the built program; its exit code, and its standard error in *errorText.
    static int runWrindo(const QStringList &arguments, QString *errorText = nullptr)
    {
        QProcess process;
        process.start(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo"), arguments);
        // A timeout, a failed start and a crash all come back as -1, which no caller expects, so
        // none of them can pass for one of the exit codes 0, 1 or 2.
        if (!process.waitForFinished(30000))
            return -1;
        if (errorText)
            *errorText = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A file that is missing or cannot be opened reads as empty. Callers rely on this: they poll
    // for a file not yet written, and compare with empty text where no output is expected.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A docx (zip) archive whose word/document.xml is stored deflated, with the uncompressed
    // size its directory claims.
    static QByteArray docxClaiming(const QByteArray &xml, quint32 claimedSize)
    {
        const QByteArray name = "word/document.xml";
        const QByteArray zlib = qCompress(xml);
        // qCompress puts a 4-byte length before a zlib stream, which itself has a 2-byte header
        // and a 4-byte checksum at its end. Zip stores only the deflate data between them, so 10
        // bytes go in total.
        const QByteArray deflated = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4); // raw deflate
        // CRC-32 of the real XML, bit by bit. The checksum and compressed size stay true, so a
        // false claimedSize is the only thing wrong with the archive.
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : xml) {
            // Without the cast a char above 0x7F could be sign-extended and disturb the upper 24
            // bits of the sum.
            crc ^= uchar(byte);
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
            // polynomial is applied only when the bit shifted out is 1.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc = ~crc;
        const auto u16 = [](QByteArray &out, quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            out.append(b, 2);
        };
        const auto u32 = [](QByteArray &out, quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            out.append(b, 4);
        };
        // The local header and the directory entry hold this same run of fields in the same order.
        // Writing both from here makes them agree on the claimed size.
        const auto common = [&](QByteArray &out) {
            u16(out, 20); // version needed
            u16(out, 0);  // flags
            u16(out, 8);  // deflate
            u16(out, 0);  // time
            u16(out, 0x21); // date: 1 January 1980
            u32(out, crc);
            u32(out, quint32(deflated.size()));
            u32(out, claimedSize);
            u16(out, quint16(name.size()));
            u16(out, 0); // extra field
        };
        QByteArray zip;
        u32(zip, 0x04034b50);
        common(zip);
        zip += name + deflated;
        // Taken before the directory is appended, because the end record must point to where the
        // directory starts.
        const quint32 directoryOffset = quint32(zip.size());
        QByteArray directory;
        u32(directory, 0x02014b50);
        u16(directory, 20); // version made by
        common(directory);
        u16(directory, 0); // comment
        u16(directory, 0); // disk
        u16(directory, 0); // internal attributes
        u32(directory, 0); // external attributes
        u32(directory, 0); // offset of the local header
        directory += name;
        zip += directory;
        // End record: two disk numbers, the entry count for this disk and in total, the
        // directory's size and offset, and an empty comment.
        u32(zip, 0x06054b50);
        u16(zip, 0);
        u16(zip, 0);
        u16(zip, 1);
        u16(zip, 1);
        u32(zip, quint32(directory.size()));
        u32(zip, directoryOffset);
        u16(zip, 0);
        return zip;
    }

    // Whether the process runs; a zombie nobody reaps (no init in a container) has ended.
    static bool isRunning(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The program name stands in parentheses and may itself contain spaces or a parenthesis,
        // so the last one is sought. In "42 (catdoc) Z 1" it is at index 10 and the state letter
        // at 12. A line too short to hold a state counts as ended.
        const qsizetype end = line.lastIndexOf(')');
        const char state = end > 0 && end + 2 < line.size() ? line.at(end + 2) : 'X';
        return state != 'Z' && state != 'X';
    }

private Q_SLOTS:
    void plainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString arabic = QStringLiteral("السلام عليكم\r\nسطر ثان");
        QTest::newRow("utf-8") << arabic.toUtf8() << arabic;
        QTest::newRow("utf-8 with bom") << ("\xEF\xBB\xBF" + arabic.toUtf8()) << arabic;
        // These encoders write no byte order mark by default, so the rows below put it in front by
        // hand.
        QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
        QTest::newRow("utf-16le") << ("\xFF\xFE" + QByteArray(le.encode(arabic))) << arabic;
        QTest::newRow("utf-16be") << ("\xFE\xFF" + QByteArray(be.encode(arabic))) << arabic;
        // Must fail as UTF-8 before the code page is tried: the text starts with bytes C7 E1, and
        // C7 opens a two-byte sequence that E1 cannot continue.
        QTest::newRow("code page 1256") << cp1256(arabic) << arabic;
        QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void plainText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(DocumentText::fromPlainBytes(bytes), expected);
        QString error;
        // The "!" stands for a failed read. With an empty default, the "empty" row would pass even
        // if fromFile returned nothing.
        QCOMPARE(DocumentText::fromFile(write(QStringLiteral("plain.tmp"), bytes), &error).value_or(QStringLiteral("!")),
                 expected);
    }

    void rtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code page escapes")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1256\\deff0{\\fonttbl{\\f0\\fnil\\fcharset178 Arial;}}"
                          "\\f0\\fs24 \\'e3\\'d1\\'cd\\'c8\\'c7\\par}")
            << QStringLiteral("مرحبا\n");
        // Western code page for the document, Arabic charset for the font that carries the text.
        QTest::newRow("arabic font in a western document")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}"
                          "{\\f1\\fbidi\\froman\\fcharset178 Times New Roman (Arabic);}}"
                          "\\f0 caf\\'e9 {\\rtlch\\f1 \\'e3\\'d1\\'cd\\'c8\\'c7}}")
            << QStringLiteral("café مرحبا");
        QTest::newRow("unicode escapes with fallback")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\uc1\\u1587?\\u1604?\\u1575?\\u1605? ok}")
            << QStringLiteral("سلام ok");
        // An escape such as \'3f counts as one fallback character, not four, so two are skipped
        // after each letter and "!" survives.
        QTest::newRow("two-byte fallback") << QByteArray("{\\rtf1\\uc2\\u1587\\'3f\\'3f\\u1604\\'3f\\'3f!}")
                                           << QStringLiteral("سل!");
        QTest::newRow("no fallback") << QByteArray("{\\rtf1\\uc0\\u1587\\u1604 x}") << QStringLiteral("سلx");
        // One fallback character is still due when the brace closes; the count must not carry over
        // and swallow the x.
        QTest::newRow("fallback count ends with its group")
            << QByteArray("{\\rtf1{\\uc1\\u1587}x}") << QStringLiteral("سx");
        // RTF writes the value as a signed 16-bit number: -3913 + 65536 = 61623, which is U+F0B7.
        QTest::newRow("negative unicode value") << QByteArray("{\\rtf1\\u-3913?}") << QStringLiteral("\uF0B7");
        QTest::newRow("skipped groups")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                          "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret}{\\author Me}}"
                          "{\\*\\generator Writer;}{\\*\\unknowndest hidden}"
                          "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"
                          "{\\pict\\pngblip 89504e47}text}")
            << QStringLiteral("linktext");
        // The space that ends a control word is not text, raw line breaks in the source are
        // ignored, and the optional hyphen \- yields nothing, hence "gh".
        QTest::newRow("symbols and breaks")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f\\~g\\-h\r\n i\\emdash\\ldblquote j\\rdblquote}")
            << QStringLiteral("a{b}c\\d\te\nf\u00A0gh i\u2014\u201Cj\u201D");
        // Of the four braces after \bin3 and its space, three are raw data and only the fourth
        // closes the group. Counting them as syntax would lose the b.
        QTest::newRow("binary data")
            << QByteArray("{\\rtf1 a{\\*\\blipuid \\bin3 }}}}b}") << QStringLiteral("ab");
        // Past the depth the reader keeps, groups share the state of the deepest kept one; the
        // groups around them get theirs back.
        QTest::newRow("nesting past the kept depth")
            << QByteArray("{\\rtf1 a{\\*\\skip " + QByteArray(5000, '{') + "hidden" + QByteArray(5000, '}')
                          + "}b}")
            << QStringLiteral("ab");
    }

    void rtf()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(DocumentText::fromRtf(rtf), expected);
    }

    void officeFixtures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("docx") << fixture("arabic.docx")
                              << QStringLiteral("مرحبا بالعالم\nسطر \tثان\nمربع\n");
        QTest::newRow("doc") << fixture("arabic.doc") << QStringLiteral("مرحبا بالعالم\nسطر ثان\n");
        // Heading and paragraphs in order, a run of spaces and a tab kept; text deleted under
        // change tracking left out.
        QTest::newRow("odt") << fixture("arabic.odt")
                             << QStringLiteral("عنوان العقد\nمرحبا بالعالم\nسطر  ثان\tمربع\n");
    }

    void officeFixtures()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Named like the hand-off copy: the kind is told by the content.
        QFile::remove(m_dir.filePath(QStringLiteral("1.tmp")));
        // QFile::copy refuses to overwrite, so the copy left by the previous row has to be gone by
        // now.
        QVERIFY(QFile::copy(path, m_dir.filePath(QStringLiteral("1.tmp"))));
        QString error;
        const std::optional<QString> text = DocumentText::fromFile(m_dir.filePath(QStringLiteral("1.tmp")), &error);
        QVERIFY2(text.has_value(), qPrintable(error));
        // Only white space at the two ends is forgiven; inner tabs, double spaces and line breaks
        // must match.
        QCOMPARE(text->trimmed(), expected.trimmed());
    }

    void damagedDocuments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zip header only") << QByteArray("PK\x03\x04garbage");
        QTest::newRow("ole header only") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage");
    }

    void damagedDocuments()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        // Bytes that begin with a container's signature must give an error, not be passed on as
        // plain text.
        QVERIFY(!DocumentText::fromFile(write(QStringLiteral("damaged.tmp"), bytes), &error).has_value());
        QVERIFY(!error.isEmpty());
    }

    void damagedDocumentXml()
    {
        QString error;
        QVERIFY(!DocumentText::fromDocumentXml("<w:document xmlns:w=\"x\"><w:body>", &error));
        QVERIFY(!error.isEmpty());
        // Cleared so that the last check proves the second reader sets its own message.
        error.clear();
        QVERIFY(!DocumentText::fromContentXml("<office:document-content xmlns:text=\"x\"><text:p>", &error));
        QVERIFY(!error.isEmpty());
    }

    // Documents made to exhaust memory are read within a small address space (256 MB, where
    // the program needs about 60 MB for 50 MB of input): a group nesting of 50 MB is read
    // without a state per level, and a docx whose directory claims a large document.xml gets
    // no buffer of that size before anything unpacks.
    void boundedMemory_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("text");
        // Only 11 braces close, so the input ends with nearly 50 million groups open; the text
        // must still come out and the exit code be 0.
        QTest::newRow("RTF nested 50 MB deep")
            << QByteArray("{\\rtf1 " + QByteArray(50'000'000, '{') + "deep" + QByteArray(10, '}') + " end}") << 0
            << QByteArray("deep end");
        const QByteArray xml = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:body><w:p><w:r><w:t>short</w:t></w:r></w:p></w:body></w:document>";
        // A buffer of 250,000,000 bytes cannot fit beside the program itself in the 268,435,456
        // bytes allowed.
        QTest::newRow("docx claiming 250 MB") << docxClaiming(xml, 250'000'000) << 1 << QByteArray();
        // The same archive with a true size must be read, which shows that the row above fails
        // because of its claim and not its layout.
        QTest::newRow("docx as it is") << docxClaiming(xml, quint32(xml.size())) << 0 << QByteArray("short\n");
    }

    void boundedMemory()
    {
        if (AddressSanitizerBuild)
            QSKIP("an address-space limit and AddressSanitizer's shadow memory do not go together; the ordinary build measures this");
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, text);
        const QString in = write(QStringLiteral("hostile.tmp"), bytes);
        const QString out = m_dir.filePath(QStringLiteral("hostile.txt"));
        // A failed run leaves the output file alone, so the text of an earlier row would otherwise
        // be read as this row's result.
        QFile::remove(out);
        QProcess wrindo;
        // Runs in the child between fork and exec: the limit survives into wrindo but does not
        // touch the test process.
        wrindo.setChildProcessModifier([] {
            const rlimit limit{256UL << 20, 256UL << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        wrindo.start(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo"), {in, out});
        QVERIFY(wrindo.waitForFinished(60000));
        // Running out of memory must not end in an abort or a signal; the refusal has to arrive as
        // an ordinary exit code.
        QCOMPARE(wrindo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wrindo.exitCode(), exitCode);
        QCOMPARE(readFile(out), text);
    }

    // A converter that never ends (as catdoc does on some damaged files) ends with wrindo,
    // whether wrindo is asked to end or killed outright.
    void convertersEndWithWrindo_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }

    void convertersEndWithWrindo()
    {
        QFETCH(int, signal);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString pids = bin.filePath(QStringLiteral("pids"));
        for (const QString &name : {QStringLiteral("catdoc"), QStringLiteral("antiword")}) {
            const QString script = bin.filePath(name);
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The loop runs in the shell itself, so the process number written by $$ is that of
            // the spinning process.
            file.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(pids) + "'\nwhile :; do :; done\n");
            file.close();
            QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // "da" of "damaged" would become part of it.
        const QString doc = write(QStringLiteral("loops.doc"), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" "damaged");

        QProcess wrindo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The directory of the fakes goes first, so they are found before any installed catdoc or
        // antiword, while the rest of PATH stays usable.
        environment.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        wrindo.setProcessEnvironment(environment);
        wrindo.start(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo"),
                     {doc, m_dir.filePath(QStringLiteral("loops.txt"))});
        QVERIFY(wrindo.waitForStarted());
        // Waiting for the line end avoids reading a half-written process number.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(pids).endsWith('\n'), 10000);
        const qint64 converter = readFile(pids).trimmed().toLongLong();
        // Conversion gives 0 for anything but a single number, and kill() with 0 or a negative
        // number would reach whole process groups, the test's own included.
        QVERIFY(converter > 0);
        // Never leave a spinning orphan behind, whatever fails below.
        const auto reap = qScopeGuard([converter] {
            if (isRunning(converter))
                ::kill(pid_t(converter), SIGKILL);
        });
        // Shows the converter was alive before the signal, so its end below can be put down to
        // wrindo's.
        QVERIFY(isRunning(converter));

        QCOMPARE(::kill(pid_t(wrindo.processId()), signal), 0);
        QVERIFY(wrindo.waitForFinished(10000));
        // QProcess reports death by a signal as CrashExit, so for SIGTERM too wrindo has to die of
        // the signal rather than exit with a code.
        QCOMPARE(wrindo.exitStatus(), QProcess::CrashExit);
        // The converter is not a child of this test and cannot be waited for, so /proc is polled
        // until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(converter), 5000);
    }

    void program()
    {
        const QString in = write(QStringLiteral("in.rtf"), "{\\rtf1\\ansi\\ansicpg1256 \\'e3\\'d1\\'cd\\'c8\\'c7}");
        const QString out = m_dir.filePath(QStringLiteral("out.txt"));
        QCOMPARE(runWrindo({in, out}), 0);
        QCOMPARE(readFile(out), QStringLiteral("مرحبا").toUtf8());

        // A failure leaves the output as it was and says why.
        const QString damaged = write(QStringLiteral("bad.tmp"), "PK\x03\x04garbage");
        QString errorText;
        // The output file still holds the text of the successful run above, which is what lets the
        // later comparison show that it was not touched.
        QCOMPARE(runWrindo({damaged, out}, &errorText), 1);
        QVERIFY(!errorText.trimmed().isEmpty());
        QCOMPARE(readFile(out), QStringLiteral("مرحبا").toUtf8());
        QCOMPARE(runWrindo({m_dir.filePath(QStringLiteral("missing")), out}, &errorText), 1);
        QVERIFY(errorText.contains(QStringLiteral("missing")));

        // Wrong usage has its own code, 2, apart from the 1 given for a document that cannot be
        // read.
        QCOMPARE(runWrindo({in}, &errorText), 2);
        QVERIFY(errorText.contains(QStringLiteral("usage")));
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWrindo)
#include "tst_wrindo.moc"
