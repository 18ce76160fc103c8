/*
 * Installs the Arabic catalogue through ToolkitTranslation::install() and reads the labels a
 * QMessageBox gives its standard buttons. The translators become children of the application
 * object, which is how cleanup() finds and removes them, so each data row starts in English.
 */
#include "ToolkitTranslation.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Qt's own texts in Arabic: the standard buttons of a message box read Arabic once the
// toolkit's catalogue is installed, and a missing catalogue leaves the program working in
// the toolkit's English.
class TestToolkitTranslation final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // findChildren() returns a list of its own, so deleting the translators inside the loop
        // does not disturb the iteration.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void messageBoxButtonsReadArabic_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("نعم");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("لا");
        QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("حسنًا");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("ألغِ");
    }
    void messageBoxButtonsReadArabic()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QVERIFY(ToolkitTranslation::install(*qApp));
        QCOMPARE(buttonText(QMessageBox::StandardButton(button)), text);
    }

    void missingCatalogueKeepsEnglish()
    {
        QTemporaryDir empty;
        // Must come before install(): the expected warning is registered first, and the test fails
        // if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qtbase_ar.qm.*not found|were not found")));
        QVERIFY(!ToolkitTranslation::install(*qApp, empty.path()));
        QVERIFY(qApp->findChildren<QTranslator *>().isEmpty());
        QCOMPARE(buttonText(QMessageBox::Yes), QStringLiteral("Yes"));
    }

private:
    static QString buttonText(QMessageBox::StandardButton which)
    {
        // The box is never shown; its button takes its text from the translators installed at
        // construction.
        QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), QStringLiteral("؟"), which);
        // Removes the mnemonic marker, so "&Yes" compares as "Yes".
        return box.button(which)->text().remove(QLatin1Char('&'));
    }
};

QTEST_MAIN(TestToolkitTranslation)
#include "tst_toolkittranslation.moc"
