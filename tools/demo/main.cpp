// marqelo-demo-basket: gives a demo installation something to archive. Makes the folder
// "Demo basket" in the installation with a few scanned-looking pages and the index a capture
// program would have written for them, and registers it as the first basket source of the
// workspace bar (if that row is still free). Run again, it leaves an existing demo basket alone.
//
// Usage: marqelo-demo-basket --home DIR   (DIR: the installation folder, holding COM/pathes.txt)

#include "AgencyRecord.h"
#include "BasketIndexRecord.h"
#include "DataFiles.h"
#include "InstallLayout.h"
#include "PathsRecord.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

struct DemoPage
{
    QString title;
    QStringList lines;
};

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// matters: a page's position gives its file name and its number in the index.
const QList<DemoPage> &pages()
{
    static const QList<DemoPage> list{
        {QStringLiteral("طلب إجازة"), {QStringLiteral("السيد مدير الشؤون الإدارية المحترم"), QStringLiteral("أرجو الموافقة على منحي إجازة سنوية لمدة أسبوعين"), QStringLiteral("اعتبارا من الأول من الشهر القادم")}},
        {QStringLiteral("عقد إيجار"), {QStringLiteral("عقد إيجار المكتب رقم 14 في مبنى الإدارة"), QStringLiteral("مدة العقد سنة واحدة قابلة للتجديد"), QStringLiteral("Lease contract 2026/117")}},
        {QStringLiteral("فاتورة"), {QStringLiteral("فاتورة صيانة أجهزة الحاسوب"), QStringLiteral("المبلغ الإجمالي 5531 دينارا"), QStringLiteral("Invoice 5531, paid in full")}},
        {QStringLiteral("محضر اجتماع"), {QStringLiteral("محضر اجتماع اللجنة المالية رقم 45"), QStringLiteral("حضر الاجتماع رئيس القسم وأعضاء اللجنة"), QStringLiteral("وتقرر اعتماد الميزانية")}},
        {QStringLiteral("كتاب رسمي"), {QStringLiteral("إلى مدرسة البنات الثانوية"), QStringLiteral("نرجو تزويدنا بكشف أسماء الطالبات المتفوقات"), QStringLiteral("مع الشكر والتقدير")}},
    };
    return list;
}

// An A4 page at 150 dpi: a title and a few lines of text, right-aligned as an Arabic letter.
QImage render(const DemoPage &page)
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    // 150 dots per 0.0254 m is 5905.5, rounded up. This only labels the image with its physical
    // size; the pixel count is fixed above.
    image.setDotsPerMeterX(5906); // 150 dpi
    image.setDotsPerMeterY(5906);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(30, 30, 30));
    QFont font(QStringLiteral("Noto Naskh Arabic"));
    // Sizes are in pixels, like the rectangles below, so the layout does not depend on the
    // resolution set on the image.
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    const QTextOption rightToLeft = [] {
        QTextOption option(Qt::AlignLeading | Qt::AlignVCenter); // the right edge, in right-to-left text
        option.setTextDirection(Qt::RightToLeft);
        return option;
    }();
    painter.drawText(QRectF(120, 140, 1000, 120), page.title, rightToLeft);
    font.setPixelSize(40);
    font.setBold(false);
    painter.setFont(font);
    // Lines start at y = 360, 450 and 540, each 80 high, which leaves 10 pixels between them and
    // keeps them below the rule at 300.
    for (qsizetype i = 0; i < page.lines.size(); ++i)
        painter.drawText(QRectF(120, 360 + 90 * i, 1000, 80), page.lines.at(i), rightToLeft);
    painter.drawLine(QPointF(120, 300), QPointF(1120, 300));
    return image;
}

// Returns the exit status, so that main() can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "marqelo-demo-basket: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QGuiApplication, whose constructor loads the platform plugin. The
    // application object in turn is needed before render() can draw text.
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts without a screen
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Installation folder."), QStringLiteral("DIR"));
    parser.addOption(homeOption);
    // Ends the program itself on --help or an unknown option, so the code below sees only a
    // command line that parsed.
    parser.process(app);
    if (!parser.isSet(homeOption))
        return fail(QStringLiteral("--home DIR is required"));
    // Made absolute because the basket path derived from it is stored in the agencies file, where
    // a path relative to this run's current folder would lose its meaning.
    const QDir home(QDir(parser.value(homeOption)).absolutePath());
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home.path()), &error);
    if (!paths.isConfigured())
        return fail(error.isEmpty() ? QStringLiteral("the installation has no paths") : error);

    const QString basket = home.filePath(QStringLiteral("Demo basket"));
    // Existence alone decides: neither the content of the folder nor its registration is looked at
    // again.
    if (QFileInfo::exists(basket)) {
        std::printf("%s is there already\n", qPrintable(basket));
        return 0;
    }
    if (!QDir().mkpath(basket))
        return fail(QStringLiteral("cannot make ") + basket);
    // Collected in memory and written after the last image, so scan.idx never names a page that
    // failed to save.
    QByteArray index;
    for (qsizetype i = 0; i < pages().size(); ++i) {
        const QString name = QStringLiteral("page%1.jpg").arg(i + 1);
        if (!render(pages().at(i)).save(QDir(basket).filePath(name), "JPG", 85))
            return fail(QStringLiteral("cannot write ") + name);
        // The position is a qsizetype and braces forbid narrowing, hence the cast. Records are
        // joined with nothing between them; the first is number 1 with page1.jpg.
        index += BasketIndexRecord{qint32(i + 1), name}.encode();
    }
    QFile indexFile(QDir(basket).filePath(QStringLiteral("scan.idx")));
    // A short write counts as a failure too, and the basket is then not registered.
    if (!indexFile.open(QIODevice::WriteOnly) || indexFile.write(index) != index.size())
        return fail(QStringLiteral("cannot write ") + indexFile.fileName());
    indexFile.close();

    // The data folder comes from the paths record and need not lie inside the installation folder.
    const QString agencies = QDir(paths.field(PathsRecord::DataDir)).filePath(QLatin1String(DataFiles::AgenciesFile));
    QList<AgencyRecord> sources = AgencyRecord::readAll(agencies, &error);
    if (!error.isEmpty())
        return fail(error);
    // The row is free only if it has neither a kind nor a folder. An empty list also ends here,
    // and testing it first keeps first() from being called on it. The basket stays on disk and the
    // status is still 0.
    if (sources.isEmpty() || sources.first().kind != AgencyRecord::None || !sources.first().folder.isEmpty()) {
        std::printf("the first basket source is taken; %s is not registered\n", qPrintable(basket));
        return 0;
    }
    // Only the first row changes, but the whole list is written back, so the other sources have to
    // stay in it.
    sources.first().kind = AgencyRecord::Images;
    sources.first().name = QStringLiteral("ماسح القسم (تجريبي)");
    sources.first().folder = basket;
    if (!AgencyRecord::writeAll(agencies, sources, &error))
        return fail(error);
    std::printf("demo basket: %s\n", qPrintable(basket));
    return 0;
}
