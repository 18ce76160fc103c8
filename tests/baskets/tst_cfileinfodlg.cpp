#include "CFileInfoDlg.h"
#include "CGridCtrl.h"
#include "ThumbnailMaker.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// The file extension chooses the format. A failed save gives an empty path, which callers can
// check before using it.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

// The file-information window: hidden until shown, one picture at a time, the title and the
// text of both modes.
class tst_CFileInfoDlg final : public QObject
{
    Q_OBJECT

private slots:
    // The program runs right-to-left; so do these tests.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // Runs before each test and each data row, so no picture or text carries over. The folder is
    // shared by the whole run; a picture written again under the same name replaces the earlier
    // file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_dialog = std::make_unique<CFileInfoDlg>();
    }
    // Also runs after a failed check, so a window left open does not reach the next case.
    void cleanup() { m_dialog.reset(); }

    void createdHiddenAsToolWindow()
    {
        QCOMPARE(m_dialog->objectName(), QStringLiteral("dialog169"));
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(m_dialog->windowFlags().testFlag(Qt::Tool));
        QVERIFY(m_dialog->windowTitle().isEmpty());
        // The object name is what finds the edit here and in the layout test, so renaming it
        // breaks both.
        auto *edit = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("edit1000"));
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        QVERIFY(!edit->accessibleName().isEmpty());
        QVERIFY(m_dialog->picture().isNull());
    }

    // A second picture replaces the first in the one cell, with its title and text.
    void showingTwiceReplaces()
    {
        const QString tall = writePicture(m_dir, QStringLiteral("tall.png"), QSize(100, 400), Qt::darkRed);
        const QString wide = writePicture(m_dir, QStringLiteral("wide.jpg"), QSize(800, 200), Qt::darkBlue);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));

        m_dialog->showPicture(tall, QStringLiteral("كلمات 1"), CFileInfoDlg::GivenTextMode, QStringLiteral("ملاحظات 1"));
        const QImage first = m_dialog->picture();
        QCOMPARE(first, ThumbnailMaker::make(tall, first.size()));

        m_dialog->showPicture(wide, QStringLiteral("كلمات 2"), CFileInfoDlg::GivenTextMode, QStringLiteral("ملاحظات 2"));
        QCOMPARE(m_dialog->picture(), ThumbnailMaker::make(wide, m_dialog->picture().size()));
        QVERIFY(m_dialog->picture() != first);
        // At the window's first size the picture is about the size it always had.
        QVERIFY(qAbs(m_dialog->picture().width() - ThumbnailMaker::LargeSize.width()) <= 20);
        // Titled with the file's name; the caller's title stands above the text.
        QCOMPARE(m_dialog->windowTitle(), QChar(0x2066) + QStringLiteral("wide.jpg") + QChar(0x2069));
        QCOMPARE(m_dialog->caption(), QStringLiteral("كلمات 2"));
        QCOMPARE(m_dialog->text(), QStringLiteral("ملاحظات 2"));

        auto *grid = m_dialog->findChild<CGridCtrl *>();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), 1);
        const QPixmap shown = grid->item(0, 0)->data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), m_dialog->picture());
    }

    // Mode 0 shows the basket annotation read from the file, never the text handed in; a file
    // without one leaves the edit empty.
    void basketModeReadsTheAnnotation_data()
    {
        QTest::addColumn<bool>("annotated");
        QTest::addColumn<QString>("expected");
        QTest::newRow("annotated picture") << true << QStringLiteral("Fax from Ahmad");
        QTest::newRow("picture without annotation") << false << QString();
    }
    void basketModeReadsTheAnnotation()
    {
        QFETCH(bool, annotated);
        QFETCH(QString, expected);
        const QString path = writePicture(m_dir, QStringLiteral("fax.jpg"), QSize(300, 400), Qt::black);
        QVERIFY(!path.isEmpty());
        if (annotated) {
            // The annotation rides in a JPEG comment segment right after the start marker, so
            // the file stays a valid picture.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray jpeg = file.readAll();
            const QByteArray comment = QByteArray(300, ' ') + QByteArray("@AFPs@Fax from Ahmad").leftJustified(36, ' ')
                                     + '@' + QByteArray(1600, ' ');
            const int length = int(comment.size()) + 2;
            jpeg.insert(2, QByteArray("\xff\xfe") + char(length >> 8) + char(length & 0xff) + comment);
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(jpeg), jpeg.size());
        }
        m_dialog->showPicture(path, QStringLiteral("الفاكس"), CFileInfoDlg::GivenTextMode, QStringLiteral("نص سابق"));
        m_dialog->showPicture(path, QStringLiteral("الفاكس"), CFileInfoDlg::BasketAnnotationMode, QStringLiteral("غير مستعمل"));
        QCOMPARE(m_dialog->text(), expected.isEmpty() ? expected : expected.leftJustified(30, QLatin1Char(' ')));
        QCOMPARE(m_dialog->windowTitle(), QChar(0x2066) + QStringLiteral("fax.jpg") + QChar(0x2069));
        QCOMPARE(m_dialog->caption(), QStringLiteral("الفاكس"));
        QVERIFY(m_dialog->picture() != ThumbnailMaker::make(QString(), ThumbnailMaker::LargeSize));
    }

    // What the user sees: the whole picture inside the window, and the Arabic text starting
    // at the right edge of its box.
    void pictureWholeTextFromTheRight()
    {
        const QString path = writePicture(m_dir, QStringLiteral("shot.png"), QSize(600, 800), QColor(40, 90, 160));
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_dialog->showPicture(path, QStringLiteral("فاتورة 2023"), CFileInfoDlg::GivenTextMode,
                              QStringLiteral("ملاحظات البطاقة: فاتورة شراء الأوراق\nالسطر الثاني"));

        auto *grid = m_dialog->findChild<CGridCtrl *>();
        QVERIFY(grid);
        // This rectangle is in viewport coordinates, so it is compared with the viewport directly
        // and mapped before it is compared with the dialog.
        const QRect cell = grid->visualItemRect(grid->item(0, 0));
        QVERIFY(cell.width() >= m_dialog->picture().width() && cell.height() >= m_dialog->picture().height());
        QVERIFY(grid->viewport()->rect().contains(cell));
        QVERIFY(m_dialog->rect().contains(QRect(grid->viewport()->mapTo(m_dialog.get(), cell.topLeft()), cell.size())));

        auto *edit = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("edit1000"));
        QVERIFY(edit);
        // The cursor stands at the start of the first line, which in right-to-left text is its
        // right end. The last quarter of the width leaves room for margins.
        QTextCursor start(edit->document());
        start.movePosition(QTextCursor::StartOfBlock);
        const int lineStart = edit->cursorRect(start).center().x();
        QVERIFY2(lineStart > edit->viewport()->width() * 3 / 4,
                 qPrintable(QStringLiteral("line starts at x=%1 of %2").arg(lineStart).arg(edit->viewport()->width())));
    }

    // What a search found in the text is highlighted and scrolled into view; the next picture's
    // text starts without it.
    void highlightsWhatWasFound()
    {
        const QString path = writePicture(m_dir, QStringLiteral("page.png"), QSize(600, 800), Qt::white);
        QString text = QStringLiteral("ملاحظات\n\nنص الصورة:\n");
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("سطر %1 من نص الصورة\n").arg(line);
        const qsizetype at = text.size();
        text += QStringLiteral("السيد مدير الم ست شفى المحترم");
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        const TextSpan found{at + 11, 10};
        m_dialog->showPicture(path, QStringLiteral("صورة"), CFileInfoDlg::GivenTextMode, text, {found});
        QCOMPARE(m_dialog->highlighted(), TextSpans{found});
        QCOMPARE(text.mid(found.start, found.length), QStringLiteral("الم ست شفى"));
        auto *edit = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("edit1000"));
        QTextCursor cursor(edit->document());
        cursor.setPosition(int(found.start));
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect(cursor)));
        QVERIFY(edit->verticalScrollBar()->value() > 0);
        if (const QString shot = qEnvironmentVariable("MARQELO_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(m_dialog->grab().save(shot));

        // A stretch past the text is left out; the next picture shows none.
        m_dialog->showPicture(path, QStringLiteral("صورة"), CFileInfoDlg::GivenTextMode, QStringLiteral("قصير"),
                              {{2, 40}});
        QVERIFY(m_dialog->highlighted().isEmpty());
        m_dialog->showPicture(path, QStringLiteral("صورة"), CFileInfoDlg::GivenTextMode, text);
        QVERIFY(m_dialog->highlighted().isEmpty());
    }

    // The window can be made larger (or smaller) and the picture follows, whole in its cell;
    // the text stays below it.
    void pictureFollowsTheWindowSize()
    {
        const QString path = writePicture(m_dir, QStringLiteral("page.png"), QSize(600, 800), QColor(40, 90, 160));
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_dialog->showPicture(path, QStringLiteral("صفحة"), CFileInfoDlg::GivenTextMode, QStringLiteral("نص"));
        const QSize before = m_dialog->picture().size();
        QVERIFY(m_dialog->minimumSize() != m_dialog->maximumSize()); // not a fixed size
        m_dialog->resize(640, 860);
        QTRY_VERIFY(m_dialog->picture().height() > before.height() * 3 / 2);
        auto *grid = m_dialog->findChild<CGridCtrl *>();
        const QRect cell = grid->visualItemRect(grid->item(0, 0));
        QVERIFY(cell.width() >= m_dialog->picture().width() && cell.height() >= m_dialog->picture().height());
        auto *edit = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("edit1000"));
        QVERIFY(edit->isVisible() && edit->geometry().top() >= grid->geometry().bottom());
        QCOMPARE(m_dialog->picture(), ThumbnailMaker::make(path, m_dialog->picture().size()));
    }

private:
    // Declared before the dialog and so destroyed after it; the folder outlives a window that may
    // show its files.
    QTemporaryDir m_dir;
    std::unique_ptr<CFileInfoDlg> m_dialog;
};

// Widgets and pixmaps need a full QApplication, which this macro creates before the test object.
QTEST_MAIN(tst_CFileInfoDlg)
#include "tst_cfileinfodlg.moc"
