// marqelo-finder-stall-bench: how long the finder window stops responding while a search
// fills its list.
//
// Makes a tree of N empty files (default 100,000) in 1,000 folders, or uses --dir, opens the
// search-in-the-computer window, searches for every file (or --name TEXT) and measures, with
// a 5 ms timer on the window's thread, the longest gap between two ticks while the search
// runs and the list grows. Prints the hits, the time to the end of the search and that gap.
// With --then remove (or add) the same search runs a second time in the mode «حذف من القائمة»
// (or «اضافة للقائمة») on the full list, and the same is measured for it; --then-name gives
// the second search another name text (say "doc-1", whose hits lie spread over the list).
//
//   marqelo-finder-stall-bench [--files N] [--dir FOLDER] [--name TEXT] [--then remove|add [--then-name TEXT]]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "CFindInComputerDlg.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Number of files."), QStringLiteral("N"),
                                         QStringLiteral("100000"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder to search (made when missing)."),
                                       QStringLiteral("FOLDER"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Name text."), QStringLiteral("TEXT"));
    const QCommandLineOption thenOption(QStringLiteral("then"), QStringLiteral("A second search in this list mode."),
                                        QStringLiteral("remove|add"));
    const QCommandLineOption thenNameOption(QStringLiteral("then-name"), QStringLiteral("Name text of the second search."),
                                            QStringLiteral("TEXT"));
    parser.addOptions({filesOption, dirOption, nameOption, thenOption, thenNameOption});
    parser.process(app);

    QTemporaryDir temporary;
    const QString root = parser.isSet(dirOption) ? parser.value(dirOption) : temporary.path();
    if (!QDir(root).exists() || QDir(root).isEmpty()) {
        const int files = parser.value(filesOption).toInt();
        for (int i = 0; i < files; ++i) {
            const QString folder = root + QStringLiteral("/f%1").arg(i % 1000);
            if (i < 1000)
                QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/doc-%1.txt").arg(i));
            if (!file.open(QIODevice::WriteOnly)) {
                std::printf("could not make %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }

    CFindInComputerDlg dlg([](const QStringList &) { return QString(); });
    dlg.show();
    dlg.findChild<QLineEdit *>(QStringLiteral("edit1002"))->setText(root);
    dlg.findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(parser.value(nameOption));
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const QString then = parser.value(thenOption);
    bool second = false;
    QObject::connect(&dlg, &CFindInComputerDlg::searchFinished, &app, [&](int found) {
        std::printf("%s%d found in %lld ms; the window's longest stall: %lld ms; %d rows\n",
                    second ? (then == QLatin1String("add") ? "add: " : "remove: ") : "", found,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(longest), dlg.results()->rowCount());
        if (second || then.isEmpty()) {
            app.quit();
            return;
        }
        second = true;
        dlg.findChild<QRadioButton *>(then == QLatin1String("add") ? QStringLiteral("radio1014") : QStringLiteral("radio1015"))
            ->setChecked(true);
        if (parser.isSet(thenNameOption))
            dlg.findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(parser.value(thenNameOption));
        QTimer::singleShot(200, &app, [&] {
            longest = 0;
            clock.start();
            last = 0;
            dlg.findChild<QPushButton *>(QStringLiteral("button1041"))->click();
        });
    });
    QTimer::singleShot(200, &app, [&] {
        clock.start();
        tick.start(5);
        dlg.findChild<QPushButton *>(QStringLiteral("button1041"))->click();
    });
    return app.exec();
}
