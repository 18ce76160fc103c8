/*
 * Opens the file and folder dialogs for real and inspects or answers them from code. The first
 * test looks at a dialog that is created but not run modally. The others call functions that block
 * until the dialog closes, so each queues a zero timer beforehand that finds the active modal
 * dialog, fills it in and closes it. All of them rely on initTestCase() having pointed the home
 * folder and the current folder at two different temporary folders.
 */
#include "FilePicker.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The pickers of every window: Qt's own dialog, opened in the user's home folder (the
// program runs in its installation folder), with its path fields left to right inside the
// right-to-left window.
class TestFilePicker final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Archive"))));
        // The home folder has to be replaced before any dialog is created, so that the tests work
        // in a known folder.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QVERIFY(m_installation.isValid());
        // A dialog that opened in the current folder would now fail the comparison with the home
        // folder.
        QDir::setCurrent(m_installation.path()); // as when the program runs
    }

    void opensInHomeWithLeftToRightPaths()
    {
        // The dialog has no parent, so the smart pointer is its owner.
        std::unique_ptr<QFileDialog> dialog(FilePicker::create(nullptr, FilePicker::folderTitle()));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_home.path()).canonicalPath());
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("اختيار مجلد..."));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(dialog->isRightToLeft());
        // These object names belong to the widgets of Qt's own dialog; a native dialog has no such
        // children to find.
        auto *folderBox = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(folderBox && nameField);
        QCOMPARE(folderBox->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(nameField->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QDir::cleanPath(folderBox->currentText()), QDir(m_home.path()).canonicalPath());
        // A combo box draws its text in the application's direction whatever its own; the
        // folder box has a style of its own that draws the path left to right.
        QVERIFY(qobject_cast<QProxyStyle *>(folderBox->style()));
    }

    void folderPickerReturnsTheChosenFolder_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void folderPickerReturnsTheChosenFolder()
    {
        QFETCH(bool, accept);
        const QString archive = QDir(m_home.filePath(QStringLiteral("Archive"))).canonicalPath();
        QString startedIn;
        // The timer fires inside the dialog's event loop, while existingFolder() below is still
        // waiting. The captured locals therefore outlive the call.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            startedIn = QDir(dialog->directory()).canonicalPath();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(archive);
            // QFileDialog declares accept() protected, but it is public in QDialog. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        const QString chosen = FilePicker::existingFolder(nullptr, FilePicker::folderTitle());
        QCOMPARE(startedIn, QDir(m_home.path()).canonicalPath());
        // Cancelling gives an empty text. It is tested first because a QDir made from an empty
        // path means the current folder, whose canonical path is not empty.
        QCOMPARE(chosen.isEmpty() ? QString() : QDir(chosen).canonicalPath(), accept ? archive : QString());
    }

    void filePickerReturnsTheChosenFiles()
    {
        // The file must exist to be chosen, and the space in its name must not split it into two
        // results.
        QFile file(m_home.filePath(QStringLiteral("scan 1.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The single filter text is split at ";;" into two filters.
            QCOMPARE(dialog->nameFilters(), (QStringList{QStringLiteral("الكل (*)"), QStringLiteral("صور (*.jpg)")}));
            dialog->selectFile(file.fileName());
            static_cast<QDialog *>(dialog)->accept();
        });
        const QStringList chosen = FilePicker::openFiles(nullptr, QString(), QStringLiteral("الكل (*);;صور (*.jpg)"));
        QCOMPARE(chosen, QStringList{file.fileName()});
    }

private:
    // Both folders last as long as the test object and are deleted with it.
    QTemporaryDir m_home;
    QTemporaryDir m_installation;
};

QTEST_MAIN(TestFilePicker)
#include "tst_filepicker.moc"
