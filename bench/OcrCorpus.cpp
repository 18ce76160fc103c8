/*
 * Makes a set of Arabic letter pages as pictures with known text, and reads such a set back.
 * plan() gives each combination of letter, font and resolution one clean page and four degraded
 * ones that name it as their twin. write() draws each planned page, saves it with its reference
 * lines and records it in corpus.tsv, from which read() rebuilds the pages. The text is not passed
 * between the steps: plan(), render() and referenceLines() each draw the numbers again from a seed
 * made of letter, font label and resolution, so a change to the seed or to the order of draws must
 * reach all three.
 */
#include "OcrCorpus.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QTransform>

#include <cmath>

namespace OcrCorpus {

namespace {

// Arabic-Indic digits (U+0660..U+0669) for a number written with Latin digits.
QString indic(const QString &latin)
{
    QString out = latin;
    // '7' becomes 0x0660 + 7 = U+0667. Other characters stay, so a slash between two numbers
    // survives.
    for (QChar &c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x0660 + (c.unicode() - '0'));
    }
    return out;
}

// Both month lists run from January to December and need twelve entries, because numbersFor()
// indexes them with a draw from 0 to 11.
const QStringList levantineMonths = {
    QStringLiteral("كانون الثاني"), QStringLiteral("شباط"), QStringLiteral("آذار"), QStringLiteral("نيسان"),
    QStringLiteral("أيار"), QStringLiteral("حزيران"), QStringLiteral("تموز"), QStringLiteral("آب"),
    QStringLiteral("أيلول"), QStringLiteral("تشرين الأول"), QStringLiteral("تشرين الثاني"), QStringLiteral("كانون الأول"),
};
const QStringList egyptianMonths = {
    QStringLiteral("يناير"), QStringLiteral("فبراير"), QStringLiteral("مارس"), QStringLiteral("أبريل"),
    QStringLiteral("مايو"), QStringLiteral("يونيو"), QStringLiteral("يوليو"), QStringLiteral("أغسطس"),
    QStringLiteral("سبتمبر"), QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر"),
};
const QStringList weekdays = {
    QStringLiteral("الأحد"), QStringLiteral("الاثنين"), QStringLiteral("الثلاثاء"), QStringLiteral("الأربعاء"),
    QStringLiteral("الخميس"),
};

// Start and End are meant for right-to-left text: Start is the right edge and End the left. Latin
// also goes to the left edge, but its line is laid out from left to right.
enum class Align { Start, End, Centre, Latin };

// A paragraph of a letter before line breaking; setLines() turns it into one or more SetLine
// entries of the same style.
struct Block
{
    QString text;
    Align align = Align::Start;
    double size = 1.0; // of the body size
    bool bold = false;
};

// The numbers of one page, drawn from its seed.
struct Numbers
{
    QString ref, date, date2, date3, latinRef, amount, phone, plot, day;
    QStringList indicPhrases; // what is written in Arabic-Indic digits and checked
};

Numbers numbersFor(quint32 seed, int letter)
{
    // One generator serves all the fields in turn, so adding, removing or moving a draw changes
    // every value drawn after it, and with it the text of the pages.
    QRandomGenerator random(seed);
    Numbers n;
    // Gives 2019 to 2025. All dates and references of a page share this one year.
    const int year = 2019 + int(random.bounded(7u));
    const QStringList &months = letter == 2 ? egyptianMonths : levantineMonths;
    // Days stop at 28, so the date exists in whichever month is drawn.
    const auto date = [&] {
        return indic(QString::number(1 + random.bounded(28u))) + QLatin1Char(' ') + months.at(int(random.bounded(12u)))
               + QLatin1Char(' ') + indic(QString::number(year));
    };
    n.ref = indic(QString::number(100 + random.bounded(900u))) + QLatin1Char('/') + indic(QString::number(year));
    n.date = date();
    n.date2 = date();
    n.date3 = indic(QStringLiteral("%1/%2/%3").arg(1 + random.bounded(28u)).arg(1 + random.bounded(12u)).arg(year));
    // Keeps its Latin digits, as it stands beside English words: a year and four digits, such as
    // 2021-4821.
    n.latinRef = QStringLiteral("%1-%2").arg(year).arg(1000 + random.bounded(9000u));
    // A whole number of thousands from 10000 to 999000, written without separators.
    n.amount = indic(QString::number((10 + random.bounded(990u)) * 1000));
    // Always eleven Latin digits: the four fixed ones and a number from 1000000 to 9999999.
    n.phone = QStringLiteral("0770%1").arg(1000000 + random.bounded(9000000u));
    n.plot = indic(QString::number(10 + random.bounded(990u))) + QLatin1Char('/') + indic(QString::number(1 + random.bounded(60u)));
    n.day = weekdays.at(int(random.bounded(quint32(weekdays.size()))));
    // Only these two are listed because they are the Arabic-Indic numbers that all four letters
    // contain. The amount, the plot and the other dates appear in some letters only, so listing
    // them would demand text that is not on the page.
    n.indicPhrases = {n.ref, n.date};
    return n;
}

QList<Block> letterBlocks(int letter, const Numbers &n)
{
    // Numbers from 4 on reuse the four texts, so letter 5 has the wording of letter 1, but its own
    // seed and so its own draw of numbers.
    switch (letter % 4) {
    case 0:
        // The ninth block puts a mail address and a phone number inside an Arabic sentence, so one
        // line can mix both writing directions.
        return {
            {QStringLiteral("وزارة الصحة - دائرة الشؤون الإدارية"), Align::Start, 1.15, true},
            {QStringLiteral("الرقم: ") + n.ref, Align::Start},
            {QStringLiteral("التاريخ: ") + n.date, Align::Start},
            {QStringLiteral("إلى / السيد مدير المستشفى العام المحترم"), Align::Start},
            {QStringLiteral("م / طلب تزويدنا بقائمة الأجهزة الطبية"), Align::Centre, 1.0, true},
            {QStringLiteral("تحية طيبة وبعد ..."), Align::Start},
            {QStringLiteral("نرجو التفضل بتزويدنا بقائمة الأجهزة الطبية الموجودة في أقسام المستشفى مع بيان حالة كل "
                            "جهاز وتاريخ شرائه، وذلك لغرض إعداد خطة الصيانة السنوية للعام القادم."),
             Align::Start},
            {QStringLiteral("كما نرجو تحديد الأجهزة التي تحتاج إلى استبدال عاجل وإرسال التقارير الفنية الخاصة بها "
                            "إلى قسم الهندسة الطبية في موعد أقصاه نهاية الشهر الحالي."),
             Align::Start},
            {QStringLiteral("يمكن إرسال الملفات إلى البريد الإلكتروني maintenance@health.example.org أو الاتصال "
                            "على الرقم ") + n.phone + QStringLiteral(" خلال أوقات الدوام الرسمي."),
             Align::Start},
            {QStringLiteral("Reference: Medical Equipment Survey ") + n.latinRef, Align::Latin},
            {QStringLiteral("مع فائق الشكر والتقدير."), Align::Start},
            {QStringLiteral("المدير العام"), Align::End, 1.0, true},
            {QStringLiteral("د. سامي عبد الرحمن"), Align::End},
            {QStringLiteral("نسخة منه إلى: قسم الحسابات / قسم المخازن / الأرشيف"), Align::Start, 0.85},
        };
    case 1:
        return {
            {QStringLiteral("محكمة الاستئناف الاتحادية - قلم المحكمة"), Align::Start, 1.15, true},
            {QStringLiteral("العدد: ") + n.ref, Align::Start},
            {QStringLiteral("التاريخ: ") + n.date, Align::Start},
            {QStringLiteral("إلى / نقابة المحامين - فرع المدينة"), Align::Start},
            {QStringLiteral("م / تبليغ بموعد جلسة"), Align::Centre, 1.0, true},
            {QStringLiteral("نود إعلامكم بأن الدعوى المرقمة ") + n.plot
                 + QStringLiteral(" المقامة من المدعي أحمد حسين علي ضد شركة النور للمقاولات قد تقرر النظر فيها "
                                  "أمام الهيئة الثانية في محكمة الاستئناف."),
             Align::Start},
            {QStringLiteral("وقد حدد يوم ") + n.day + QStringLiteral(" الموافق ") + n.date2
                 + QStringLiteral(" موعدا للمرافعة في تمام الساعة العاشرة صباحا، لذا يرجى تبليغ وكيل المدعي بضرورة "
                                  "الحضور وتقديم المستندات الأصلية."),
             Align::Start},
            {QStringLiteral("وفي حال عدم الحضور ستنظر المحكمة في الدعوى غيابيا وفق أحكام قانون المرافعات المدنية."),
             Align::Start},
            {QStringLiteral("Case file ") + n.latinRef + QStringLiteral(" / Court of Appeal"), Align::Latin},
            {QStringLiteral("للتفضل بالاطلاع واتخاذ ما يلزم مع التقدير."), Align::Start},
            {QStringLiteral("رئيس قلم المحكمة"), Align::End, 1.0, true},
            {QStringLiteral("خالد إبراهيم الجبوري"), Align::End},
        };
    case 2:
        // Here Latin words and digits stand in the middle of the first paragraph, followed at once
        // by an amount in Arabic-Indic digits, so both kinds of digit can meet on a line.
        return {
            {QStringLiteral("رئاسة الجامعة - قسم العقود والمشتريات"), Align::Start, 1.15, true},
            {QStringLiteral("الرقم: ") + n.ref, Align::Start},
            {QStringLiteral("التاريخ: ") + n.date, Align::Start},
            {QStringLiteral("إلى / شركة الأفق لتقنية المعلومات"), Align::Start},
            {QStringLiteral("م / تسديد مبلغ الفاتورة"), Align::Centre, 1.0, true},
            {QStringLiteral("إشارة إلى كتابكم المؤرخ في ") + n.date3
                 + QStringLiteral(" بخصوص توريد أجهزة الحاسوب والطابعات إلى مختبرات كلية الهندسة، نود إعلامكم بأنه "
                                  "تمت المصادقة على الفاتورة المرقمة Invoice No. ")
                 + n.latinRef + QStringLiteral(" والبالغة ") + n.amount + QStringLiteral(" دينار."),
             Align::Start},
            {QStringLiteral("سيتم تحويل المبلغ إلى حسابكم المصرفي خلال خمسة عشر يوما من تاريخ هذا الكتاب بعد استكمال "
                            "إجراءات التدقيق في قسم الرقابة المالية."),
             Align::Start},
            {QStringLiteral("نرجو تزويدنا بشهادة الضمان الخاصة بالأجهزة وجدول مواعيد الصيانة الدورية."), Align::Start},
            {QStringLiteral("For inquiries: procurement@university.example.edu Tel. ") + n.phone, Align::Latin},
            {QStringLiteral("مع الاحترام."), Align::Start},
            {QStringLiteral("مساعد رئيس الجامعة للشؤون الإدارية"), Align::End, 1.0, true},
            {QStringLiteral("أ.د. ليلى محمود السامرائي"), Align::End},
        };
    default:
        return {
            {QStringLiteral("مديرية بلدية المدينة - شعبة التخطيط العمراني"), Align::Start, 1.15, true},
            {QStringLiteral("الرقم: ") + n.ref, Align::Start},
            {QStringLiteral("التاريخ: ") + n.date, Align::Start},
            {QStringLiteral("إلى / المواطن يوسف كريم عباس"), Align::Start},
            {QStringLiteral("م / طلب تجديد رخصة البناء"), Align::Centre, 1.0, true},
            {QStringLiteral("استنادا إلى طلبكم المؤرخ في ") + n.date2
                 + QStringLiteral(" بشأن تجديد رخصة البناء للقطعة المرقمة ") + n.plot
                 + QStringLiteral(" في حي الجامعة، نعلمكم بأن اللجنة الفنية قد أجرت الكشف الموقعي على العقار."),
             Align::Start},
            {QStringLiteral("وقد تبين أن البناء مطابق للخرائط المصادق عليها باستثناء الطابق الثالث الذي يحتاج إلى "
                            "موافقة الدفاع المدني قبل إكمال أعمال الإنشاء."),
             Align::Start},
            {QStringLiteral("عليه يرجى مراجعة الشعبة مع المستمسكات المطلوبة ودفع رسوم التجديد البالغة ") + n.amount
                 + QStringLiteral(" دينار خلال مدة أقصاها ثلاثون يوما."),
             Align::Start},
            {QStringLiteral("Permit No. ") + n.latinRef + QStringLiteral(" - Planning Department"), Align::Latin},
            {QStringLiteral("مع التقدير."), Align::Start},
            {QStringLiteral("مدير البلدية"), Align::End, 1.0, true},
            {QStringLiteral("المهندس عمر فاضل النعيمي"), Align::End},
        };
    }
}

// The A4 sheet of 210 x 297 mm. blank() takes the picture size from these, and referenceLines()
// its line width.
constexpr double a4Width = 8.27, a4Height = 11.69; // inches

// The font argument is the label, not the family: plan() passes font.label and render() passes
// page.font, which holds the same label. Passing the family in one place would give that step
// other numbers than the rest.
quint32 seedFor(int letter, const QString &font, int dpi)
{
    return quint32(qHash(font) ^ quint32(letter * 7919) ^ quint32(dpi * 104729));
}

// One line as it is drawn, with the style of the block it came from.
struct SetLine
{
    QString text;
    Align align;
    double size;
    bool bold;
};

// Breaks the blocks into the lines they are set in at this width.
QList<SetLine> setLines(const QList<Block> &blocks, const QFont &base, double width)
{
    QList<SetLine> lines;
    for (const Block &block : blocks) {
        QFont font = base;
        // render() computes the size with the same formula. The two must stay alike, or lines
        // would be measured at one size and drawn at another. At 300 dpi the body is 58 pixels, so
        // a heading of 1.15 gets 66.7, rounded to 67.
        font.setPixelSize(int(std::lround(base.pixelSize() * block.size)));
        // Set before the metrics are made, because bold glyphs can be wider and would otherwise be
        // measured too narrow.
        font.setBold(block.bold);
        const QFontMetricsF metrics(font);
        QString current;
        for (const QString &word : block.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // Fills each line with as many words as fit. The test for an empty line lets a word
            // wider than the whole width stand on a line of its own instead of producing an empty
            // line before it.
            if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
                lines.append({current, block.align, block.size, block.bold});
                current = word;
            } else {
                current = candidate;
            }
        }
        // Takes the last, unfinished line of the block; a block without words adds none.
        if (!current.isEmpty())
            lines.append({current, block.align, block.size, block.bold});
    }
    return lines;
}

int bodyPixels(int dpi)
{
    // At 300 dpi this is 14 * 300 / 72 = 58.3, so 58 pixels.
    return int(std::lround(14.0 * dpi / 72.0)); // 14 pt
}

QFont baseFont(const Font &font, int dpi)
{
    QFont base(font.family);
    // The size is set in pixels, not points, so it follows from the page's dpi alone and not from
    // the resolution of the screen or paint device.
    base.setPixelSize(bodyPixels(dpi));
    base.setHintingPreference(QFont::PreferNoHinting);
    return base;
}

QImage blank(int dpi)
{
    // At 300 dpi the sheet is 2481 x 3507 pixels. The blur and noise functions below work on one
    // byte per pixel and rely on this greyscale format.
    QImage page(int(std::lround(a4Width * dpi)), int(std::lround(a4Height * dpi)), QImage::Format_Grayscale8);
    // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre. Stored in the image, it tells
    // a reader of the saved file the true scale.
    const int dpm = int(std::lround(dpi / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    page.fill(255);
    return page;
}

// Turned about the centre, cut back to the sheet's size, white where the sheet was not.
QImage turned(const QImage &page, double degrees)
{
    const QImage rotated = page.convertToFormat(QImage::Format_RGB32)
                               .transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    QImage out(page.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter painter(&out);
        // The turned picture is larger than the sheet, so both offsets are negative and the
        // overhang is cut evenly. A 2481 x 3507 page turned by 2 degrees is about 2602 pixels wide
        // and starts near x = -60.
        painter.drawImage((page.width() - rotated.width()) / 2, (page.height() - rotated.height()) / 2, rotated);
    }
    QImage grey = out.convertToFormat(QImage::Format_Grayscale8);
    // out is a new image and does not take over the page's resolution, so it is copied by hand.
    grey.setDotsPerMeterX(page.dotsPerMeterX());
    grey.setDotsPerMeterY(page.dotsPerMeterY());
    return grey;
}

// Blurs in two passes, along the rows into a buffer and then down the columns back into the image.
// This gives the same result as a square kernel at far less work. The image must be 8-bit
// greyscale, and sigma must be above zero because the weights divide by it.
void gaussianBlur(QImage &image, double sigma)
{
    // Beyond three sigma the weights are negligible. A sigma of 1.4 gives radius 5 and so 11
    // weights.
    const int radius = int(std::ceil(3 * sigma));
    QList<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // Makes the weights add up to 1, so plain areas keep their brightness.
    for (float &k : kernel)
        k /= sum;
    const int w = image.width(), h = image.height();
    // Holds fractions, so rounding happens only once, at the end. The index is widened before
    // multiplying to keep large pages within range.
    QList<float> buffer(qsizetype(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Past the edge the border pixel is repeated through the clamp, so the page does not
            // darken towards its rim.
            float v = 0;
            for (int k = -radius; k <= radius; ++k)
                v += kernel[k + radius] * row[std::clamp(x + k, 0, w - 1)];
            buffer[qsizetype(y) * w + x] = v;
        }
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int k = -radius; k <= radius; ++k)
                v += kernel[k + radius] * buffer[qsizetype(std::clamp(y + k, 0, h - 1)) * w + x];
            row[x] = uchar(std::clamp(int(std::lround(v)), 0, 255));
        }
    }
}

// The Box-Muller method: two uniform draws become one normally distributed value with mean 0 and
// deviation 1.
double gaussian(QRandomGenerator &random)
{
    // A draw of exactly 0 would make the logarithm infinite. With this floor the result stays
    // within about 7.4 either way.
    const double u1 = std::max(1e-12, random.generateDouble());
    const double u2 = random.generateDouble();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

void addGrain(QImage &image, QRandomGenerator &random, double sigma)
{
    for (int y = 0; y < image.height(); ++y) {
        // The clamp keeps a sum outside 0 to 255 from wrapping round, which would turn bright
        // paper black. On pure white only the darkening half of the noise shows.
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = uchar(std::clamp(int(std::lround(row[x] + sigma * gaussian(random))), 0, 255));
    }
}

// A worn scanner: grain, dust specks, dropouts in the ink and a few dark pixels everywhere.
void spoil(QImage &image, QRandomGenerator &random, int dpi)
{
    // Comes first, so the black dots, gaps and specks added afterwards keep their exact values.
    addGrain(image, random, 22);
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // One draw decides both faults: 0 to 14 blackens any pixel (0.15 percent), and 15 to
            // 29 whitens a pixel only if it is dark, which leaves holes in the ink.
            const quint32 r = random.bounded(10000u);
            if (r < 15)
                row[x] = 0;
            else if (r < 30 && row[x] < 128)
                row[x] = 255;
        }
    }
    const int specks = 400;
    for (int i = 0; i < specks; ++i) {
        const int cx = int(random.bounded(quint32(w))), cy = int(random.bounded(quint32(h)));
        // The radius grows with the resolution: 1 to 3 pixels at 300 dpi, and 1 below 200 dpi.
        const int radius = 1 + int(random.bounded(quint32(std::max(1, dpi / 100))));
        // Walks the square around the centre and paints the pixels inside the circle. The bounds
        // test is needed because a centre may lie right at the edge of the page.
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    image.scanLine(y)[x] = 30;
    }
}

// A page photographed on a desk: light falling off towards one corner, grey paper, ink not
// quite black, soft focus and grain; the JPEG compression comes when it is saved.
void photograph(QImage &image, QRandomGenerator &random, int dpi)
{
    const int w = image.width(), h = image.height();
    // The brightest point, as a fraction of the page: 0.2 to 0.8 across and 0.1 to 0.4 down, so it
    // lies in the upper part.
    const double lx = 0.2 + 0.6 * random.generateDouble(), ly = 0.1 + 0.3 * random.generateDouble();
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double dx = double(x) / w - lx, dy = double(y) / h - ly;
            const double light = 215 - 95 * std::sqrt(dx * dx + dy * dy); // paper from 215 down to ~120
            const double ink = 55;
            // Squeezes the range 0 to 255 into ink to light. Where light is 175, black becomes 55,
            // white 175 and a middle grey of 128 becomes 55 + 120 * 128 / 255 = 115.
            row[x] = uchar(std::clamp(int(std::lround(ink + (light - ink) * row[x] / 255.0)), 0, 255));
        }
    }
    // The blur comes before the grain, or it would smooth the grain away. Its sigma is 1 pixel at
    // 300 dpi and 0.5 at 150, the same width on paper.
    gaussianBlur(image, dpi / 300.0);
    addGrain(image, random, 7);
}

QString pageFile(int index, const Page &page)
{
    // Gives for example p007-amiri-300-clean.png. The index keeps names unique, and the suffix
    // matters beyond the name: write() passes no format, so QImage::save() chooses it from there.
    return QStringLiteral("p%1-%2-%3-%4.%5")
        .arg(index, 3, 10, QLatin1Char('0'))
        .arg(page.font)
        .arg(page.dpi)
        .arg(variantName(page.variant))
        .arg(page.variant == Variant::Photographed ? QStringLiteral("jpg") : QStringLiteral("png"));
}

} // namespace

// These words go into file names and into corpus.tsv, where read() looks for them. Renaming one
// makes read() miss that variant in lists written before.
QString variantName(Variant variant)
{
    switch (variant) {
    case Variant::Clean:
        return QStringLiteral("clean");
    case Variant::Blurred:
        return QStringLiteral("blurred");
    case Variant::Noisy:
        return QStringLiteral("noisy");
    case Variant::Skewed:
        return QStringLiteral("skewed");
    case Variant::Photographed:
        return QStringLiteral("photo");
    }
    return {};
}

QList<Variant> allVariants()
{
    // Clean must stay first, because plan() takes the twin's file name from it for the variants
    // that follow.
    return {Variant::Clean, Variant::Blurred, Variant::Noisy, Variant::Skewed, Variant::Photographed};
}

QList<Font> defaultFonts()
{
    // Each entry holds the family Qt is asked for, the short label used in file names and seeds,
    // and the package named when the font is missing. Labels must differ within a list, since
    // write() finds a page's font by its label.
    return {
        {QStringLiteral("Amiri"), QStringLiteral("amiri"), QStringLiteral("fonts-hosny-amiri")},
        {QStringLiteral("Noto Kufi Arabic"), QStringLiteral("kufi"), QStringLiteral("fonts-noto-core")},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("dejavu"), QStringLiteral("fonts-dejavu-core")},
    };
}

QList<Font> moreFonts()
{
    return {
        {QStringLiteral("Noto Naskh Arabic"), QStringLiteral("notonaskh"), QStringLiteral("fonts-noto-core")},
        {QStringLiteral("Noto Sans Arabic"), QStringLiteral("notosans"), QStringLiteral("fonts-noto-core")},
        {QStringLiteral("KacstOffice"), QStringLiteral("kacstoffice"), QStringLiteral("fonts-kacst")},
    };
}

// Qt quietly substitutes another font for an unknown family, so a missing one has to be found by
// asking. Only families that support Arabic script are looked at.
bool available(const Font &font)
{
    return QFontDatabase::families(QFontDatabase::Arabic).contains(font.family);
}

int letterCount()
{
    // Must equal the number of different texts in letterBlocks().
    return 4;
}

QList<Page> plan(const QList<Font> &fonts, int letters, const QList<int> &resolutions)
{
    QList<Page> pages;
    // Counts the skewed pages across the whole plan, so the angles go on from one font or letter
    // to the next instead of starting again.
    int turn = 0;
    for (int letter = 0; letter < letters; ++letter) {
        for (const Font &font : fonts) {
            for (const int dpi : resolutions) {
                // Drawn once per group, so the five variants share the same numbers and can be
                // compared with each other.
                const Numbers numbers = numbersFor(seedFor(letter, font.label, dpi), letter);
                QString twin;
                for (const Variant variant : allVariants()) {
                    Page page;
                    page.font = font.label;
                    page.dpi = dpi;
                    page.variant = variant;
                    page.letter = letter;
                    // Turned both ways, between 1.5 and 4.5 degrees; a photograph less.
                    static const double angles[] = {2.0, -3.0, 4.5, -1.5, 3.5, -2.5};
                    // Skewed comes before Photographed in the list, so turn has already moved on
                    // when the photograph picks its sign. The first group gets 2.0 and -0.8, the
                    // second -3.0 and 0.8: the two always lean opposite ways.
                    if (variant == Variant::Skewed)
                        page.angle = angles[turn++ % 6];
                    else if (variant == Variant::Photographed)
                        page.angle = (turn % 2 ? -1.0 : 1.0) * 0.8;
                    page.numbers = numbers.indicPhrases;
                    // Needs the font, resolution and variant set above. The index is the page's
                    // position, as it has not been appended yet.
                    page.file = pageFile(int(pages.size()), page);
                    if (variant == Variant::Clean)
                        twin = page.file;
                    // A clean page is its own twin.
                    page.twin = twin;
                    pages.append(page);
                }
            }
        }
    }
    return pages;
}

QImage render(const Page &page, const Font &font)
{
    const int dpi = page.dpi;
    QImage image = blank(dpi);
    const QFont base = baseFont(font, dpi);
    // One inch on each side, which at 300 dpi leaves 2481 - 600 = 1881 pixels for the text.
    const double margin = 1.0 * dpi;
    const double width = image.width() - 2 * margin;
    const QList<SetLine> lines = setLines(letterBlocks(page.letter, numbersFor(seedFor(page.letter, page.font, dpi), page.letter)),
                                          base, width);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        double y = 0.9 * dpi;
        for (const SetLine &line : lines) {
            QFont font = base;
            font.setPixelSize(int(std::lround(base.pixelSize() * line.size)));
            font.setBold(line.bold);
            painter.setFont(font);
            // Each line takes 1.9 times its own font size, so headings get more room: 110 pixels
            // for a body line of 58.
            const double height = font.pixelSize() * 1.9;
            const bool latin = line.align == Align::Latin;
            // Sets the base direction, which decides the order of the parts in lines that mix
            // Arabic and Latin.
            painter.setLayoutDirection(latin ? Qt::LeftToRight : Qt::RightToLeft);
            Qt::Alignment alignment = Qt::AlignVCenter;
            switch (line.align) {
            case Align::Start:
                // Without AlignAbsolute, Qt swaps left and right under a right-to-left layout, and
                // the text would go to the opposite edge.
                alignment |= Qt::AlignRight | Qt::AlignAbsolute;
                break;
            case Align::End:
                alignment |= Qt::AlignLeft | Qt::AlignAbsolute;
                break;
            case Align::Centre:
                alignment |= Qt::AlignHCenter;
                break;
            case Align::Latin:
                alignment |= Qt::AlignLeft | Qt::AlignAbsolute;
                break;
            }
            // An end-aligned signature stands in from the edge, as under a letter.
            const double indent = line.align == Align::End ? 0.6 * dpi : 0;
            // The indent moves the left edge and shortens the box by the same amount, so the right
            // edge stays at the margin.
            painter.drawText(QRectF(margin + indent, y, width - indent, height), int(alignment), line.text);
            y += height;
        }
    }
    // A generator of its own for the damage, so drawing noise cannot disturb the letter's numbers.
    // The variant is mixed into the seed to give each variant another noise pattern, repeated when
    // the same page is drawn again.
    QRandomGenerator random(seedFor(page.letter, page.font, dpi) ^ (quint32(page.variant) * 2654435761u));
    switch (page.variant) {
    case Variant::Clean:
        break;
    case Variant::Blurred:
        // Scaled with the resolution: sigma 1.4 at 300 dpi, 0.7 at 150.
        gaussianBlur(image, 1.4 * dpi / 300.0);
        break;
    case Variant::Noisy:
        spoil(image, random, dpi);
        break;
    case Variant::Skewed:
        image = turned(image, page.angle);
        break;
    case Variant::Photographed:
        // Turned before the light is applied, so the white corners uncovered by the turn are
        // shaded like the rest of the paper, and the grain is not smoothed by the rotation.
        image = turned(image, page.angle);
        photograph(image, random, dpi);
        break;
    }
    return image;
}

// Works the text out again without drawing: one entry for each line set, from top to bottom, with
// a wrapped paragraph split as setLines() breaks it.
QStringList referenceLines(const Page &page, const Font &font)
{
    const QFont base = baseFont(font, page.dpi);
    const QList<SetLine> lines = setLines(letterBlocks(page.letter, numbersFor(seedFor(page.letter, page.font, page.dpi), page.letter)),
                                          base, a4Width * page.dpi - 2.0 * page.dpi);
    QStringList texts;
    for (const SetLine &line : lines)
        texts.append(line.text);
    return texts;
}

bool write(const QString &folder, const QList<Font> &fonts, int letters, QString *error, const QList<int> &resolutions)
{
    // All fonts are checked before anything is created, so a missing one leaves the disk
    // untouched. error is written without a test on every failure and must not be null.
    for (const Font &font : fonts) {
        if (!available(font)) {
            *error = QStringLiteral("font %1 is missing (Debian package %2)").arg(font.family, font.package);
            return false;
        }
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    QList<Page> pages = plan(fonts, letters, resolutions);
    // QSaveFile puts the list in place only at commit(). If a page fails midway, no new list
    // appears, though the pictures and texts saved up to then remain.
    QSaveFile list(dir.filePath(QStringLiteral("corpus.tsv")));
    if (!list.open(QIODevice::WriteOnly)) {
        *error = list.errorString();
        return false;
    }
    QTextStream out(&list);
    out << "file\tfont\tdpi\tvariant\tletter\tangle\ttwin\tnumbers\n";
    for (Page &page : pages) {
        // The search always finds an entry, because the pages were planned from this same list of
        // fonts.
        const Font &font = *std::find_if(fonts.cbegin(), fonts.cend(), [&](const Font &f) { return f.label == page.font; });
        page.lines = referenceLines(page, font);
        const QImage image = render(page, font);
        // 60 is the JPEG quality, low enough to add compression marks to the photographs; -1
        // leaves PNG at its default.
        if (!image.save(dir.filePath(page.file), nullptr, page.variant == Variant::Photographed ? 60 : -1)) {
            *error = QStringLiteral("cannot write %1").arg(page.file);
            return false;
        }
        QSaveFile reference(dir.filePath(page.file + QStringLiteral(".txt")));
        if (!reference.open(QIODevice::WriteOnly) || reference.write(page.lines.join(QLatin1Char('\n')).toUtf8()) < 0
            || !reference.commit()) {
            *error = reference.errorString();
            return false;
        }
        // Tabs separate the eight fields and "|" the numbers, so none of the values may contain
        // these characters or a line break. read() relies on this order.
        out << page.file << '\t' << page.font << '\t' << page.dpi << '\t' << variantName(page.variant) << '\t'
            << page.letter << '\t' << page.angle << '\t' << page.twin << '\t' << page.numbers.join(QLatin1Char('|')) << '\n';
    }
    // The stream keeps text in a buffer of its own; without the flush the last rows could be
    // missing from the committed file.
    out.flush();
    if (!list.commit()) {
        *error = list.errorString();
        return false;
    }
    return true;
}

// Returns an empty list on failure, but also for a list without pages, so only the error text
// tells the two apart.
QList<Page> read(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QFile list(dir.filePath(QStringLiteral("corpus.tsv")));
    if (!list.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(list.fileName(), list.errorString());
        return {};
    }
    QList<Page> pages;
    const QStringList rows = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to pass over the header row.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList f = rows.at(i).split(QLatin1Char('\t'));
        // A row with too few fields is skipped without an error. Empty fields still count, as this
        // split keeps them.
        if (f.size() < 8)
            continue;
        Page page;
        page.file = f.at(0);
        page.font = f.at(1);
        page.dpi = f.at(2).toInt();
        // A word that matches no variant leaves the page with the variant it was constructed with.
        for (const Variant v : allVariants())
            if (variantName(v) == f.at(3))
                page.variant = v;
        page.letter = f.at(4).toInt();
        page.angle = f.at(5).toDouble();
        page.twin = f.at(6);
        page.numbers = f.at(7).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QFile reference(dir.filePath(page.file + QStringLiteral(".txt")));
        // One unreadable reference text gives up the whole set, including the pages already read.
        if (!reference.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(reference.fileName(), reference.errorString());
            return {};
        }
        // Undoes the join in write(), which adds no line break at the end, so no empty last line
        // appears.
        page.lines = QString::fromUtf8(reference.readAll()).split(QLatin1Char('\n'));
        pages.append(page);
    }
    return pages;
}

} // namespace OcrCorpus
