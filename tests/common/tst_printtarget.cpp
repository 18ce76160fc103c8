#include "PrintTarget.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Printing on a workstation without a printer: the user is told so and may save the pages as
// a PDF file named with the file picker, which the print then writes.
class TestPrintTarget final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Answers the windows choose() opens, in turn: the message box by the button named
    // button, then the file picker with the name given (or cancels it when name is empty).
    struct Answers
    {
        QString button;
        QString name;
        QString message; // the message box's text, as shown
        bool pickerShown = false;
    };

    void answer(Answers *answers, QTimer *timer)
    {
        connect(timer, &QTimer::timeout, this, [answers] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                answers->message = box->text();
                if (auto *button = box->findChild<QPushButton *>(answers->button))
                    button->click();
            } else if (auto *picker = qobject_cast<QFileDialog *>(modal)) {
                answers->pickerShown = true;
                if (answers->name.isEmpty()) {
                    picker->reject();
                } else {
                    picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(answers->name);
                    static_cast<QDialog *>(picker)->accept(); // QFileDialog::accept, as its button does
                }
            }
        });
        timer->start(20);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    void savesAsPdfWhenChosen()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("أعمال/المطبعة"));
        Answers answers{QStringLiteral("savePdf"), m_home.filePath(QStringLiteral("jobs")), {}, false};
        QTimer timer;
        answer(&answers, &timer);
        QCOMPARE(PrintTarget::chooseWithoutPrinter(&printer, nullptr), PrintTarget::Choice::PdfFile);
        timer.stop();
        QCOMPARE(answers.message, PrintTarget::noPrinterMessage());
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        // The ".pdf" of the filter is added to a name typed without it.
        QCOMPARE(printer.outputFileName(), m_home.filePath(QStringLiteral("jobs.pdf")));
        {
            QPainter painter(&printer);
            QVERIFY(painter.isActive());
            painter.drawText(100, 100, QStringLiteral("عمل"));
        }
        QVERIFY(QFileInfo(m_home.filePath(QStringLiteral("jobs.pdf"))).size() > 0);
    }

    void cancelledAtEitherStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("pickerShown");
        QTest::newRow("the message") << "cancelPrint" << false;
        QTest::newRow("the file picker") << "savePdf" << true;
    }
    void cancelledAtEitherStep()
    {
        QFETCH(QString, button);
        QFETCH(bool, pickerShown);
        QPrinter printer;
        const QString before = printer.outputFileName();
        Answers answers{button, QString(), {}, false};
        QTimer timer;
        answer(&answers, &timer);
        QCOMPARE(PrintTarget::chooseWithoutPrinter(&printer, nullptr), PrintTarget::Choice::Cancelled);
        QCOMPARE(answers.pickerShown, pickerShown);
        QCOMPARE(printer.outputFileName(), before);
    }

    void suggestedName_data()
    {
        QTest::addColumn<QString>("documentName");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("user's name") << "MASTER" << "MASTER.pdf";
        QTest::newRow("characters a name cannot hold") << "a/b:c" << "a b c.pdf";
        QTest::newRow("no name") << "  " << QStringLiteral("طباعة.pdf");
    }
    void suggestedName()
    {
        QFETCH(QString, documentName);
        QFETCH(QString, suggested);
        QCOMPARE(PrintTarget::suggestedPdfName(documentName), suggested);
    }
};

QTEST_MAIN(TestPrintTarget)
#include "tst_printtarget.moc"
