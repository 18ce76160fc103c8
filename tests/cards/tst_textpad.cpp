/*
 * Drives the editor window on real files and checks the bytes on disk, the modified flag and how
 * often the user was asked. A subclass replaces the questions with preset answers and counters, so
 * no dialog can block a run: a case sets the answer, edits, saves or closes, then compares. The
 * cases reuse one Text.txt in a shared temporary directory, so a case that needs content writes it
 * before creating its window.
 */
#include "TextPadWindow.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the editor's questions as the test says instead of asking.
class ScriptedTextPad final : public TextPadWindow
{
public:
    using TextPadWindow::CloseChoice;
    using TextPadWindow::TextPadWindow;

    // Both answers default to refusal, so a case has to opt in before changes are dropped or
    // characters lost.
    CloseChoice closeChoice = CloseChoice::Cancel;
    bool acceptLostCharacters = false;
    int closeQuestions = 0;
    int lostQuestions = 0;
    QStringList messages;

protected:
    CloseChoice askSaveChanges() override
    {
        ++closeQuestions;
        return closeChoice;
    }
    bool confirmLostCharacters() override
    {
        ++lostQuestions;
        return acceptLostCharacters;
    }
    void showMessage(const QString &text) override { messages.append(text); }
};

} // namespace

// The code page 1256 editor: opens and saves exact bytes, asks before losing characters the
// code page lacks, and before closing with unsaved changes.
class TestTextPad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("Text.txt"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        return path;
    }

    // The marker keeps a file that cannot be read apart from one that is empty.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Some cases close their only window and go on, so that close must not quit the application.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void opensAndSavesCodePage1256()
    {
        const QString path = file("\xE3\xD1\xCD\xC8\xC7");
        ScriptedTextPad pad(path);
        QCOMPARE(pad.editor()->toPlainText(), QStringLiteral("مرحبا"));
        QVERIFY(pad.windowTitle().startsWith(QStringLiteral("Text.txt")));
        QVERIFY(!pad.isWindowModified());
        QCOMPARE(pad.editor()->layoutDirection(), Qt::RightToLeft);

        pad.editor()->appendPlainText(QStringLiteral("بكم"));
        QVERIFY(pad.isWindowModified());
        QVERIFY(pad.save());
        // appendPlainText starts a new paragraph, which is saved as a single \n. C8 DF E3 are the
        // three appended letters, and no newline is added at the end.
        QCOMPARE(bytesOf(path), QByteArray("\xE3\xD1\xCD\xC8\xC7\n\xC8\xDF\xE3"));
        QVERIFY(!pad.isWindowModified());
    }

    void missingFileStartsEmpty()
    {
        // The folder "new" is never created, so opening finds no file, which is no error, while
        // saving cannot create one.
        const QString path = m_dir.filePath(QStringLiteral("new/Text.txt"));
        ScriptedTextPad pad(path);
        QVERIFY(pad.editor()->toPlainText().isEmpty());
        QVERIFY(pad.messages.isEmpty());
        pad.editor()->insertPlainText(QStringLiteral("x"));
        QVERIFY(!pad.save()); // its folder is missing: the user is told
        QCOMPARE(pad.messages.size(), 1);
        // A failed save must keep the mark, otherwise the window would later close without asking
        // and the text would be lost.
        QVERIFY(pad.isWindowModified());
    }

    void charactersOutsideTheCodePage()
    {
        const QString path = file("old");
        ScriptedTextPad pad(path);
        // U+4E2D has no place in code page 1256.
        pad.editor()->setPlainText(QStringLiteral("a\u4E2Db"));
        QVERIFY(!pad.save());
        QCOMPARE(pad.lostQuestions, 1);
        // The question comes before the file is touched: after a refusal the old bytes are intact.
        QCOMPARE(bytesOf(path), QByteArray("old"));

        pad.acceptLostCharacters = true;
        QVERIFY(pad.save());
        // Once accepted, the character is written as one question mark and its neighbours stay as
        // they are.
        QCOMPARE(bytesOf(path), QByteArray("a?b"));
    }

    // The editor opens whole, in the middle of the screen, whatever the window manager would
    // have done with a window that names no place.
    void opensWholeInTheMiddleOfTheScreen()
    {
        ScriptedTextPad pad(file("abc"));
        pad.showOnScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        const QRect free = pad.screen()->availableGeometry();
        // Includes the window manager's frame, so the title bar must fit on the screen too.
        const QRect placed = pad.frameGeometry();
        QVERIFY2(free.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                      .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                      .arg(placed.height()).arg(free.width()).arg(free.height())));
        // The centre is a whole pixel, so odd and even sizes may differ slightly; two pixels are
        // allowed.
        QVERIFY(qAbs(placed.center().x() - free.center().x()) <= 2);
        QVERIFY(qAbs(placed.center().y() - free.center().y()) <= 2);
        QVERIFY(placed.width() >= 600 && placed.height() >= 400);
    }

    // A file opened unchanged carries no mark of unsaved changes in the title, empty or not.
    void openedFileIsNotMarkedChanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("abc");
    }

    void openedFileIsNotMarkedChanged()
    {
        QFETCH(QByteArray, bytes);
        ScriptedTextPad pad(file(bytes));
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        // Checked after the window is exposed, so that a change of the mark caused by showing it
        // is caught as well.
        QVERIFY(!pad.isWindowModified());
        pad.editor()->insertPlainText(QStringLiteral("x"));
        QVERIFY(pad.isWindowModified());
        pad.closeChoice = ScriptedTextPad::CloseChoice::Discard;
    }

    void closingWithChanges_data()
    {
        // The choice travels as an int and is cast back in the test, so the enum needs no
        // registration as a Qt meta type.
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("saved");
        // After opening, the cursor stands at the start of the text, so the insertion lands before
        // "old".
        QTest::newRow("save") << int(ScriptedTextPad::CloseChoice::Save) << true << QByteArray("changedold");
        QTest::newRow("discard") << int(ScriptedTextPad::CloseChoice::Discard) << true << QByteArray("old");
        QTest::newRow("cancel") << int(ScriptedTextPad::CloseChoice::Cancel) << false << QByteArray("old");
    }

    void closingWithChanges()
    {
        QFETCH(int, choice);
        QFETCH(bool, closes);
        QFETCH(QByteArray, saved);
        const QString path = file("old");
        ScriptedTextPad pad(path);
        pad.show();
        // The pad lives on the stack and is shown again below, so closing must only hide it, not
        // delete it.
        QVERIFY(pad.close()); // unmodified: closes without a question
        QCOMPARE(pad.closeQuestions, 0);

        pad.show();
        pad.editor()->insertPlainText(QStringLiteral("changed"));
        pad.closeChoice = ScriptedTextPad::CloseChoice(choice);
        // close() returns false when the window refuses, which is what the cancel row expects.
        QCOMPARE(pad.close(), closes);
        QCOMPARE(pad.closeQuestions, 1);
        QCOMPARE(bytesOf(path), saved);
    }
};

// Widgets need a full QApplication, unlike the extraction tests.
QTEST_MAIN(TestTextPad)
#include "tst_textpad.moc"
