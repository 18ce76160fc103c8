// marqelo-finder-stall-bench: how long the finder window stops responding while a search
// fills its list.
//
// Makes a tree of N empty files (default 100,000) in 1,000 folders, or uses --dir, opens the
// search-in-the-computer window, searches for every file (or --name TEXT) and measures, with
// a 5 ms timer on the window's thread, the longest gap between two ticks while the search
// runs and the list grows. Prints the hits, the time to the end of the search and that gap.
//
//   marqelo-finder-stall-bench [--files N] [--dir FOLDER] [--name TEXT]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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
    parser.addOptions({filesOption, dirOption, nameOption});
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

    CFindInComputerDlg dlg([](const QStringList &) { return true; });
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
    QObject::connect(&dlg, &CFindInComputerDlg::searchFinished, &app, [&](int found) {
        std::printf("%d found in %lld ms; the window's longest stall: %lld ms\n", found,
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(longest));
        app.quit();
    });
    QTimer::singleShot(200, &app, [&] {
        clock.start();
        tick.start(5);
        dlg.findChild<QPushButton *>(QStringLiteral("button1041"))->click();
    });
    return app.exec();
}
