// marqelo-mkmedium: writes the installation medium for marqelo-setup.
//   marqelo-mkmedium --out DIR [--program NAME=FILE]...
// NAME is the installed name of a program ("marqelo", "wrindo", "COM/movrel", ...) or
// "marqelo-setup" for the setup program placed beside the disks.

#include "MediumBuilder.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("out"), QStringLiteral("Medium folder to write."), QStringLiteral("DIR")},
        {QStringLiteral("program"), QStringLiteral("A program to pack, as NAME=FILE."),
         QStringLiteral("NAME=FILE")},
    });
    if (!parser.parse(app.arguments()) || !parser.isSet(QStringLiteral("out"))
        || !parser.positionalArguments().isEmpty()) {
        err << "usage: marqelo-mkmedium --out DIR [--program NAME=FILE]...\n";
        return 2;
    }

    QHash<QString, QString> programs;
    for (const QString &value : parser.values(QStringLiteral("program"))) {
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            err << "marqelo-mkmedium: --program wants NAME=FILE, got " << value << '\n';
            return 2;
        }
        programs.insert(value.left(equals), value.mid(equals + 1));
    }

    QString error;
    if (!MediumBuilder::build(parser.value(QStringLiteral("out")), programs, &error)) {
        err << "marqelo-mkmedium: " << error << '\n';
        return 1;
    }
    return 0;
}
