// marqelo-ocr-corpus: writes the generated pages that marqelo-ocr-bench reads (OcrCorpus):
// Arabic office letters in several fonts, at 300 and 200 dpi, clean, blurred, noisy, turned
// and photographed, each picture with its reference text beside it and the list corpus.tsv.
//
//   marqelo-ocr-corpus FOLDER [--letters N] [--more-fonts | --held-out] [--dpi 300,200]
//
// The default is 4 letters x 3 fonts x 2 resolutions x 5 variants = 120 pages; --letters 2
// gives the 60 pages of the smaller run. --more-fonts sets the letters in three other fonts
// as well (a check that nothing was tuned to the first three); --held-out in those three
// only, the pages kept apart while the reading is tuned on the others and read once at the
// end to see whether what helped there helps on fonts it never saw. The fonts come from Debian:
//   apt-get install --no-install-recommends fonts-hosny-amiri fonts-noto-core fonts-dejavu-core fonts-kacst
#include "OcrCorpus.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("where the pages are written"));
    const QCommandLineOption letters(QStringLiteral("letters"), QStringLiteral("letters (1 to 4)"), QStringLiteral("N"),
                                     QString::number(OcrCorpus::letterCount()));
    const QCommandLineOption more(QStringLiteral("more-fonts"), QStringLiteral("three more fonts"));
    const QCommandLineOption heldOut(QStringLiteral("held-out"), QStringLiteral("only the three more fonts"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("resolutions, comma-separated"), QStringLiteral("LIST"),
                                 QStringLiteral("300,200"));
    parser.addOption(dpi);
    parser.addOption(letters);
    parser.addOption(more);
    parser.addOption(heldOut);
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    QList<OcrCorpus::Font> fonts = OcrCorpus::defaultFonts();
    if (parser.isSet(heldOut))
        fonts = OcrCorpus::moreFonts();
    else if (parser.isSet(more))
        fonts += OcrCorpus::moreFonts();
    QString error;
    const int count = std::clamp(parser.value(letters).toInt(), 1, OcrCorpus::letterCount());
    QList<int> resolutions;
    for (const QString &value : parser.value(dpi).split(QLatin1Char(','), Qt::SkipEmptyParts))
        resolutions.append(std::clamp(value.toInt(), 72, 600));
    if (!OcrCorpus::write(parser.positionalArguments().constFirst(), fonts, count, &error, resolutions)) {
        std::fprintf(stderr, "marqelo-ocr-corpus: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
