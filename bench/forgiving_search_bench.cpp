// marqelo-forgiving-search-bench: measures how far the flexible search should forgive the text
// read off pictures (PageTextRules): how many printed words it finds again that the reading
// broke (recall), and how many pages it finds for a word they do not carry (absurd matches).
//
// Office letters in Arabic are set on A4 pages in three fonts (a Naskh, a Kufi-like sans,
// DejaVu Sans) at 300 and 200 dpi, clean and noisy (specks, a slight blur, turned 1 degree),
// read with the program's OCR engine, and compared with the words printed on them:
// - recall: of the distinct words of three letters or more printed on a page, those that the
//   page text matches (each word searched alone), and of those the folded search misses, the
//   ones each rule finds again;
// - absurd matches: every word of the letters and a sample of Debian's Arabic word list
//   (hunspell-ar, when installed) searched on every page that does not print it, counted when
//   the page text matches all the same; also on the printed text itself, where only the rules
//   can be at fault.
// Each rule pair (a word of N letters may hold one wrong letter; a phrase of M letters is
// found whatever its spaces) is one line of the table.
//
//   marqelo-forgiving-search-bench [--pages-folder FOLDER] [--lexicon N]

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTransform>

#include <cstdio>

#include "ArabicFolding.h"
#include "OcrEngine.h"
#include "PageTextMatch.h"

namespace {

// Flushed after each line, so that progress shows at once even when the output goes to a pipe or a
// file, where stdout is otherwise buffered in blocks.
void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Letters as an office writes them: to a ministry, a court, a hospital, a bank; contracts,
// invoices, minutes, notices.
const QStringList Letters = {
    QStringLiteral("السيد مدير عام المستشفى الحكومي المحترم تحية طيبة وبعد نرجو التكرم بالموافقة على تزويدنا "
                   "بنسخة من التقرير الطبي الخاص بالمريض المذكور أعلاه وذلك لاستكمال إجراءات صرف التعويض "
                   "المستحق له لدى شركة التأمين مع خالص الشكر والتقدير"),
    QStringLiteral("إلى محكمة الاستئناف الموقرة نرفع إليكم هذا الطعن في الحكم الصادر عن محكمة البداية بتاريخ "
                   "الخامس عشر من شهر آذار ونلتمس قبول الاستئناف شكلا وموضوعا وفسخ القرار المستأنف وإعادة "
                   "الدعوى إلى مرجعها للنظر فيها مجددا"),
    QStringLiteral("بالإشارة إلى كتابكم المتعلق بتجديد عقد الإيجار السنوي للمكتب الكائن في شارع الجامعة نفيدكم "
                   "بأن الإدارة المالية وافقت على التجديد لمدة سنة واحدة بالشروط السابقة نفسها على أن يدفع "
                   "البدل على أربعة أقساط متساوية"),
    QStringLiteral("محضر اجتماع لجنة المشتريات المنعقد في مقر الوزارة حضره رئيس اللجنة والأعضاء وتمت مناقشة "
                   "العروض المقدمة من الشركات المتنافسة لتوريد الأجهزة الحاسوبية وقررت اللجنة ترسية العطاء "
                   "على العرض الأقل سعرا والمطابق للمواصفات الفنية"),
    QStringLiteral("نحيطكم علما بأن مصرف الاستثمار الوطني قد وافق على منح الشركة قرضا لتمويل مشروع التوسعة "
                   "الجديد بضمان العقارات المملوكة لها ويرجى مراجعة قسم الائتمان لاستكمال التوقيع على "
                   "المستندات المطلوبة قبل نهاية الشهر الحالي"),
    QStringLiteral("فاتورة رقم مئة وسبعة عشر صادرة عن مؤسسة النور للتجارة العامة قيمة البضاعة الموردة إلى "
                   "المستودع الرئيسي بما فيها أجور الشحن والتفريغ وضريبة المبيعات تدفع نقدا أو بشيك مصدق "
                   "باسم المؤسسة خلال ثلاثين يوما من تاريخه"),
    QStringLiteral("تعميم إلى جميع الموظفين يرجى الالتزام بمواعيد الدوام الرسمي والتوقيع في سجل الحضور "
                   "والانصراف يوميا وعدم مغادرة مكان العمل إلا بإذن خطي من المدير المباشر وسيتم اتخاذ "
                   "الإجراءات القانونية بحق المخالفين"),
    QStringLiteral("طلب إجازة اعتيادية أرجو الموافقة على منحي إجازة لمدة أسبوعين اعتبارا من بداية الشهر القادم "
                   "وذلك لظروف عائلية خاصة علما بأن رصيدي من الإجازات السنوية يسمح بذلك وسأقوم بتسليم "
                   "الأعمال المكلف بها إلى زميلي في القسم"),
    QStringLiteral("قرار إداري بناء على الصلاحيات المخولة لنا وعلى مقتضيات المصلحة العامة تقرر نقل الموظف "
                   "المذكور من مديرية الشؤون القانونية إلى مديرية الموارد البشرية اعتبارا من تاريخ صدور "
                   "هذا القرار ويبلغ من يلزم لتنفيذه"),
    QStringLiteral("كشف الجرد السنوي للمستودع يبين الكميات الموجودة من المواد والقرطاسية والأثاث المكتبي "
                   "وقد تبين وجود نقص في بعض الأصناف وزيادة في أصناف أخرى وتوصي اللجنة بتسوية الفروقات "
                   "وفق الأصول المحاسبية المعتمدة"),
    QStringLiteral("إشعار من دائرة الضرائب بضرورة تقديم البيان الضريبي عن السنة المالية المنتهية خلال المدة "
                   "القانونية تحت طائلة فرض الغرامات المنصوص عليها في القانون ويمكن تقديم البيان إلكترونيا "
                   "عبر موقع الدائرة أو مباشرة في مكاتبها"),
    QStringLiteral("عقد بيع شقة سكنية في الطابق الثالث من البناء الواقع في حي الزيتون بين البائع والمشتري "
                   "المذكورين وقد استلم البائع كامل الثمن المتفق عليه ويلتزم بتسليم الشقة خالية من الشواغل "
                   "ونقل ملكيتها في دائرة التسجيل العقاري"),
};

// A page: two letters after each other, the lines cut to the width a letter is set at.
QStringList pageLines(int page)
{
    // The page number alone picks two of the twelve letters, five places apart, so a page never
    // carries the same letter twice: page 9 gets letters 9 and 14 % 12 = 2.
    QStringList lines;
    for (const int letter : {page % int(Letters.size()), (page + 5) % int(Letters.size())}) {
        const QStringList words = Letters.at(letter).split(QLatin1Char(' '));
        QString line;
        for (const QString &word : words) {
            // The joining space is not counted: a line of 40 characters and a word of 12 make 52,
            // pass, and become a line of 53. Testing for an empty line first keeps a very long
            // word from leaving a blank line before it.
            if (!line.isEmpty() && line.size() + word.size() > 52) {
                lines.append(line);
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines.append(line);
        // The empty line sets the two letters apart: render moves down for it as for any other
        // line, and wordsOf splits on whitespace, so it adds no word.
        lines.append(QString());
    }
    return lines;
}

// One combination of font, resolution and noise. name() is also the key under which the losses are
// summed at the end, so two kinds must not share a name.
struct PageKind
{
    QString font;
    int dpi = 300;
    bool noisy = false;
    QString name() const
    {
        return QStringLiteral("%1 %2 dpi%3").arg(font).arg(dpi).arg(noisy ? QStringLiteral(" noisy") : QString());
    }
};

// Draws the lines on a white A4 page and, for a noisy kind, degrades a copy. Measures are given in
// pixels at 300 dpi and multiplied by scale: at 200 dpi the 2480 x 3508 page becomes 1653 x 2338,
// with the text the same size on paper.
QImage render(const QStringList &lines, const PageKind &kind, quint32 seed)
{
    const double scale = kind.dpi / 300.0;
    QImage page(int(2480 * scale), int(3508 * scale), QImage::Format_Grayscale8);
    // Dots per metre, rounded to the nearest: 300 dpi gives 11811, 200 dpi gives 7874. It is
    // stored with the image, so the saved PNG states its true resolution.
    const int dpm = int(kind.dpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    page.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the page before the page
        // is returned or turned.
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        QFont font(kind.font);
        // Set in pixels, so that the size follows only from scale: 54 pixels at 300 dpi and 36 at
        // 200 dpi are both about 13 points.
        font.setPixelSize(int(54 * scale)); // 13 pt
        painter.setFont(font);
        painter.setLayoutDirection(Qt::RightToLeft);
        int y = int(280 * scale);
        for (const QString &line : lines) {
            const QRect box(int(220 * scale), y, int((2480 - 440) * scale), int(110 * scale));
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, line);
            // The step is a little larger than the height of the box, 120 against 110 at 300 dpi,
            // so neighbouring lines do not overlap.
            y += int(120 * scale);
        }
    }
    if (!kind.noisy)
        return page;
    // A copy of a copy: turned a little, softened, with specks.
    QImage turned = page.transformed(QTransform().rotate(1.0), Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_Grayscale8);
    QImage out(page.size(), QImage::Format_Grayscale8);
    // This is a new image with a default resolution of its own, so the page's has to be set again.
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    out.fill(Qt::white);
    {
        QPainter painter(&out);
        // Turning enlarges the bounding box: at 300 dpi the width grows from 2480 to about 2541,
        // which makes the offset about -30. The picture is thus centred and cut back to A4; only
        // the outer edge is lost, well outside the text, which starts 220 pixels in.
        painter.drawImage((page.width() - turned.width()) / 2, (page.height() - turned.height()) / 2, turned);
    }
    // The seed comes from the page number, so a page gets the same specks in every run and results
    // can be compared.
    QRandomGenerator random(seed);
    // The blur reads from out and writes to this copy. Done in place, pixels already softened
    // would flow into their neighbours. The outermost pixels have no full set of neighbours and
    // keep their copied value.
    QImage soft = out.copy();
    for (int y = 1; y + 1 < out.height(); ++y) {
        const uchar *above = out.constScanLine(y - 1);
        const uchar *row = out.constScanLine(y);
        const uchar *below = out.constScanLine(y + 1);
        uchar *target = soft.scanLine(y);
        for (int x = 1; x + 1 < out.width(); ++x) {
            // The weights add up to 8, so an even area keeps its brightness. A lone black pixel on
            // white becomes 4 * 255 / 8 = 127.
            int value = (4 * row[x] + row[x - 1] + row[x + 1] + above[x] + below[x]) / 8;
            // One draw decides what happens to the pixel: 0 to 2 (0.3 %) black, 3 to 5 white, 6 to
            // 79 (7.4 %) shifted by -40 to +40 and held within 0 to 255; the rest are only
            // blurred.
            const quint32 r = random.bounded(1000u);
            if (r < 3)
                value = 0;
            else if (r < 6)
                value = 255;
            else if (r < 80)
                value = qBound(0, value + int(random.bounded(81u)) - 40, 255);
            target[x] = uchar(value);
        }
    }
    return soft;
}

// The distinct folded words of three letters or more.
QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Folding comes before splitting and measuring, so the three letters are counted on the folded
    // form, the one later compared with the folded page texts.
    for (const QString &word : ArabicFolding::fold(text).split(spaces, Qt::SkipEmptyParts)) {
        if (word.size() >= 3)
            words.insert(word);
    }
    return words;
}

QStringList lexicon(int wanted)
{
    QFile file(QStringLiteral("/usr/share/hunspell/ar.dic"));
    // Without the word list the sample is empty: the benchmark still runs, and the word list
    // column stays at 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // An entry may carry flags after a slash and further data after a tab; both are cut off,
        // so "word/AB" gives "word".
        const QString word = ArabicFolding::fold(line.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('\t'), 0, 0).trimmed());
        // The script test also drops the first line of a .dic file, which holds the number of
        // entries and no word.
        if (word.size() >= 3 && word.at(0).script() == QChar::Script_Arabic)
            words.append(word);
    }
    // A fixed seed: the same word list and the same count give the same sample, so two runs search
    // the same words.
    QRandomGenerator random(20240301);
    QStringList sample;
    QSet<QString> seen;
    while (sample.size() < wanted && seen.size() < words.size()) {
        const QString &word = words.at(int(random.bounded(quint32(words.size()))));
        if (!seen.contains(word)) {
            seen.insert(word);
            sample.append(word);
        }
    }
    return sample;
}

// Both texts are kept unfolded: the patterns take the original text beside its folded form, and
// the examples quote passages from it.
struct Page
{
    QString kind;
    QString printed;
    QString read;
};

// Sums over all pages for one rule set. A word counts once for each page it is tested on, so a
// word printed on six pages can add six to found, just as it adds six to the number of printed
// words.
struct Counts
{
    qint64 found = 0;           // printed words the page text matches
    qint64 foundAgain = 0;      // of those, ones the folded search misses
    qint64 absurdLetters = 0;   // words of the letters matched on pages that do not print them
    qint64 absurdLexicon = 0;   // words of the word list, likewise
    qint64 absurdPrinted = 0;   // letters' words matched on the printed text of pages without them
};

} // namespace

// Runs in stages: get the text of the pages, by OCR or from an earlier run; fold the texts and
// count what the plain folded search misses; then try each rule set on those same texts. As the
// pages are read only once, differences between table lines come from the rules alone.
int main(int argc, char *argv[])
{
    // Drawing text with QPainter needs the font support of a QGuiApplication; a QCoreApplication
    // would not do.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the page-text rules of the flexible search."));
    parser.addHelpOption();
    const QCommandLineOption pagesOption(QStringLiteral("pages-folder"), QStringLiteral("Keep the read pages here (read again when there)."),
                                         QStringLiteral("FOLDER"));
    const QCommandLineOption lexiconOption(QStringLiteral("lexicon"), QStringLiteral("Words of the word list searched."),
                                           QStringLiteral("N"), QStringLiteral("3000"));
    const QCommandLineOption examplesOption(QStringLiteral("examples"),
                                            QStringLiteral("List what the rules N,M find again and find absurdly."),
                                            QStringLiteral("N,M[,edge][,list]"));
    parser.addOptions({pagesOption, lexiconOption, examplesOption});
    parser.process(app);

    QTemporaryDir temporary;
    const QString folder = parser.isSet(pagesOption) ? parser.value(pagesOption) : temporary.path();
    QDir().mkpath(folder);

    // Three fonts, two resolutions, clean or noisy: 12 kinds, and with three pages of each 36
    // pages. The order of the loops matters, because page numbers are counted from it.
    QList<PageKind> kinds;
    for (const QString &font : {QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Kufi Arabic"), QStringLiteral("DejaVu Sans")}) {
        for (const int dpi : {300, 200}) {
            for (const bool noisy : {false, true})
                kinds.append({font, dpi, noisy});
        }
    }
    constexpr int PagesPerKind = 3;

    OcrEngine engine;
    // Checked before the loop, so a working engine is required even when the text of all pages is
    // already stored.
    if (!engine.ready()) {
        print(QStringLiteral("error: ") + engine.initError());
        return 1;
    }
    QList<Page> pages;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        for (int p = 0; p < PagesPerKind; ++p) {
            // Letters repeat every 12 pages, that is every 4 kinds, and a font has exactly 4
            // kinds. The three fonts therefore print the same letters at the same resolution and
            // noise, while kinds of one font print different pages.
            const int number = int(k) * PagesPerKind + p;
            const QStringList lines = pageLines(number);
            // The file name carries nothing but the page number. A kept folder fits only as long
            // as the letters, the kinds and their order, PagesPerKind and the rendering stay the
            // same; after changing one of them, start with an empty folder.
            const QString textPath = QDir(folder).filePath(QStringLiteral("page%1.txt").arg(number));
            Page page{kinds.at(k).name(), lines.join(QLatin1Char('\n')), QString()};
            QFile stored(textPath);
            // An existing file is taken as it is, even an empty one, which counts as a page on
            // which nothing was read.
            if (stored.open(QIODevice::ReadOnly)) {
                page.read = QString::fromUtf8(stored.readAll());
            } else {
                const QString picture = QDir(folder).filePath(QStringLiteral("page%1.png").arg(number));
                render(lines, kinds.at(k), quint32(number + 1)).save(picture);
                const OcrResult result = engine.read(picture);
                page.read = result.text;
                QFile::remove(picture);
                // The text is stored for the next run only. If the file cannot be written, this
                // run goes on with the text in memory.
                if (stored.open(QIODevice::WriteOnly))
                    stored.write(page.read.toUtf8());
            }
            pages.append(page);
        }
    }
    print(QStringLiteral("%1 pages (%2 kinds x %3), read in %4 s")
              .arg(pages.size()).arg(kinds.size()).arg(PagesPerKind).arg(timer.elapsed() / 1000.0, 0, 'f', 1));

    QSet<QString> letterWords;
    for (const QString &letter : Letters)
        letterWords.unite(wordsOf(letter));
    const QStringList lexiconWords = lexicon(parser.value(lexiconOption).toInt());
    print(QStringLiteral("words searched: %1 of the letters, %2 of the word list").arg(letterWords.size()).arg(lexiconWords.size()));

    // What each page prints and reads, folded once.
    QList<QSet<QString>> printedWords;
    // Folded once here, since the texts are searched again for each of the 26 rule sets. The lists
    // run parallel to pages: index i means the same page in all of them.
    QList<QString> printedFolded;
    QList<QString> readFolded;
    qint64 printedCount = 0;
    qint64 missedByFolded = 0;
    for (const Page &page : pages) {
        printedWords.append(wordsOf(page.printed));
        printedFolded.append(ArabicFolding::fold(page.printed));
        readFolded.append(ArabicFolding::fold(page.read));
        printedCount += printedWords.last().size();
        // The yardstick is a substring search: a word also counts as read when it stands inside a
        // longer one, as «قرار» does in «القرار».
        for (const QString &word : printedWords.last())
            missedByFolded += readFolded.last().contains(word) ? 0 : 1;
    }
    print(QStringLiteral("printed words (distinct per page, 3 letters or more): %1; the folded search misses %2 (%3 %)")
              .arg(printedCount).arg(missedByFolded).arg(100.0 * missedByFolded / printedCount, 0, 'f', 2));

    // The words each kind of page loses to the reading, for the table by kind.
    QMap<QString, std::pair<qint64, qint64>> missedByKind;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // References into the map's entry, which starts at 0 and 0 when a kind is first met, so
        // the three pages of a kind add up in one pair: printed first, missed second.
        auto &[printed, missed] = missedByKind[pages.at(i).kind];
        printed += printedWords.at(i).size();
        for (const QString &word : printedWords.at(i))
            missed += readFolded.at(i).contains(word) ? 0 : 1;
    }

    // A word length no ordinary word reaches, so a rule that starts there never applies; label()
    // shows it as "never".
    const int Off = 1000;
    QList<PageTextRules> ruleSets;
    // Six sets without the wrong-letter rule. The first has both rules off and shows what the
    // matcher does by itself.
    for (const int squeeze : {Off, 3, 4, 5, 6, 8})
        ruleSets.append(PageTextRules{Off, squeeze, false, false});
    // Twenty more sets, all forgiving spaces from 5 letters. The line "never" with 5 letters above
    // is the one to compare them with: the difference is what the wrong-letter rule finds and what
    // it costs.
    for (const bool wordList : {false, true}) {
        for (const bool edge : {true, false}) {
            for (const int slip : {5, 6, 7, 8, 9})
                ruleSets.append(PageTextRules{slip, 5, edge, wordList});
        }
    }
    print(QStringLiteral("\none wrong letter from | at a word's edge too | not for words of the word list | spaces forgiven from | printed words found | found again of the %1 missed | "
                         "absurd: letters' words on %2 pages | absurd: word list on %2 pages | absurd on the printed text")
              .arg(missedByFolded).arg(pages.size()));
    const auto label = [&](int value) { return value == Off ? QStringLiteral("never") : QStringLiteral("%1 letters").arg(value); };
    QMap<QString, QList<qint64>> missedAfterByKind;
    for (const PageTextRules &rules : ruleSets) {
        Counts counts;
        QList<qint64> missedAfter;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // Squeezing takes no rules and depends on the page alone, so it is done once here and
            // not again for each of the many words below.
            const QString squeezedRead = PageTextPattern::squeezed(readFolded.at(i));
            const QString squeezedPrinted = PageTextPattern::squeezed(printedFolded.at(i));
            // The three texts must be forms of the same page: original, folded and squeezed, in
            // that order.
            const auto matchesRead = [&](const PageTextPattern &pattern) {
                return pattern.matches(pages.at(i).read, readFolded.at(i), squeezedRead);
            };
            for (const QString &word : printedWords.at(i)) {
                const PageTextPattern pattern(word, rules);
                if (matchesRead(pattern)) {
                    // found also includes words the folded search finds by itself; only those it
                    // misses count for foundAgain, to be held against missedByFolded.
                    ++counts.found;
                    counts.foundAgain += readFolded.at(i).contains(word) ? 0 : 1;
                }
            }
            for (const QString &word : letterWords) {
                // Again a substring test: a word inside a longer printed word is really on the
                // page, so matching it is not absurd and it is left out.
                if (printedFolded.at(i).contains(word))
                    continue;
                const PageTextPattern pattern(word, rules);
                counts.absurdLetters += matchesRead(pattern) ? 1 : 0;
                counts.absurdPrinted += pattern.matches(pages.at(i).printed, printedFolded.at(i), squeezedPrinted) ? 1 : 0;
            }
            // These words are tried on the read text only, so the last column of the table speaks
            // for the letters' words alone. With 3000 words and 36 pages this builds up to 108,000
            // patterns for one rule set.
            for (const QString &word : lexiconWords) {
                if (printedFolded.at(i).contains(word))
                    continue;
                counts.absurdLexicon += matchesRead(PageTextPattern(word, rules)) ? 1 : 0;
            }
        }
        // The four-text arg() fills %1 to %4 together; each later arg() takes the lowest number
        // left. The order of the calls must therefore follow the columns of the heading.
        print(QStringLiteral("%1 | %2 | %3 | %4 | %5 (%6 %) | %7 | %8 | %9 | %10")
                  .arg(label(rules.slipWordLetters), rules.slipAtWordEdge ? QStringLiteral("yes") : QStringLiteral("no"),
                       rules.checkWordList ? QStringLiteral("yes") : QStringLiteral("no"), label(rules.squeezeLetters))
                  .arg(counts.found)
                  .arg(100.0 * counts.found / printedCount, 0, 'f', 2)
                  .arg(counts.foundAgain)
                  .arg(counts.absurdLetters)
                  .arg(counts.absurdLexicon)
                  .arg(counts.absurdPrinted));
    }

    if (parser.isSet(examplesOption)) {
        const QStringList values = parser.value(examplesOption).split(QLatin1Char(','));
        // The numbers go by position, the two words may stand anywhere: "6,5,edge" forgives a
        // wrong letter from 6 letters, also at a word's edge, and spaces from 5, without the word
        // list. A missing or unreadable number becomes 0.
        const PageTextRules rules{values.value(0).toInt(), values.value(1).toInt(), values.contains(QStringLiteral("edge")),
                                  values.contains(QStringLiteral("list"))};
        // Each finding once: the word, then what it matched.
        QMap<QString, QSet<QString>> again, absurd, absurdPrinted;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // Quotes the matched passages as they stand in the unfolded text, several on one page
            // joined by " / ".
            const auto passages = [](const QString &text, const PageTextPattern &pattern) {
                QStringList found;
                for (const TextSpan &span : pattern.find(text))
                    found.append(text.mid(span.start, span.length));
                return found.join(QStringLiteral(" / "));
            };
            for (const QString &word : printedWords.at(i)) {
                const PageTextPattern pattern(word, rules);
                if (!readFolded.at(i).contains(word) && pattern.matches(pages.at(i).read))
                    again[word].insert(passages(pages.at(i).read, pattern));
            }
            // Unlike the table, this also tries the word list on the printed text, and lists a
            // match on the page text only when the printed text of that page gave none. The lists
            // therefore need not agree with the table's counts.
            for (const QString &word : letterWords + QSet<QString>(lexiconWords.cbegin(), lexiconWords.cend())) {
                if (printedFolded.at(i).contains(word))
                    continue;
                const PageTextPattern pattern(word, rules);
                if (pattern.matches(pages.at(i).printed))
                    absurdPrinted[word].insert(passages(pages.at(i).printed, pattern));
                else if (pattern.matches(pages.at(i).read))
                    absurd[word].insert(passages(pages.at(i).read, pattern));
            }
        }
        // Words come out sorted, as the map keeps them; the passages of a word have no fixed
        // order. Both texts go into one arg() call, so a "%2" that happens to be in a passage is
        // not taken for a placeholder.
        const auto list = [](const QString &title, const QMap<QString, QSet<QString>> &found) {
            print(title);
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                print(QStringLiteral("  «%1» ← «%2»").arg(it.key(), QStringList(it.value().cbegin(), it.value().cend()).join(QStringLiteral("», «"))));
        };
        list(QStringLiteral("\nfound again:"), again);
        list(QStringLiteral("\nabsurd, on the printed text:"), absurdPrinted);
        list(QStringLiteral("\nabsurd, on the page text only:"), absurd);
    }

    print(QStringLiteral("\nwords the folded search misses, by kind of page:"));
    // These shares concern the folded search alone, whatever the rules: 12 missed of 240 printed
    // would show as 5.0 %. They tell which fonts and conditions the reading suffers from.
    for (auto it = missedByKind.cbegin(); it != missedByKind.cend(); ++it)
        print(QStringLiteral("  %1: %2 of %3 (%4 %)").arg(it.key()).arg(it.value().second).arg(it.value().first)
                  .arg(100.0 * it.value().second / it.value().first, 0, 'f', 1));
    return 0;
}
