/*
 * Prints a choice of files by two routes: pictures are drawn on the paged device, one to a page,
 * and the other files are passed to an external print command. printFiles() splits the paths with
 * plan(), spools the other files first and then lets the page drawer paint the pictures. One
 * progress object runs through both parts and is asked for cancellation before each file or page.
 * Problems are gathered as text and do not stop the remaining work, so an empty result means that
 * none was met.
 */
#include "ReportPrinting.h"

#include "WorkProgress.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

namespace ReportPrinting {

namespace {

constexpr double MetresPerInch = 0.0254;
constexpr double DefaultDpi = 96.0;

// A resolution of 0 or less means that none is known; replacing it also keeps the divisions in
// pictureRect() from dividing by zero.
double usableDpi(double dpi)
{
    return dpi > 0 ? dpi : DefaultDpi;
}

// Centres a length on the page: 1200 on 4800 starts at 1800. A length that fills the page starts
// at 0.
int placed(int length, int pageLength)
{
    return length < pageLength ? (pageLength - length) / 2 : 0;
}

} // namespace

QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot of the file name counts: "a.tar.gz" gives "gz", and "name." gives an empty
    // text. Dots in folder names are not seen.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool isPictureExtension(const QString &extension)
{
    // Built once, at the first call. Entries are matched exactly as spelled, so letter case
    // matters: "JPG" and "jpg" are both listed, "Jpg" is not.
    static const QSet<QString> entries = [] {
        const QString list = QStringLiteral(";BMP;bmp;gif;JPG;jpg;TIF;JPEG;jpeg;png;ico;tif;tiff;tga;pcx;"
                                            "wbmp;wmf;emf;j2k;jp2;jbg;j2c;jpc;pgx;pnm;pgm;ppm;ras;");
        const QStringList split = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        return QSet<QString>(split.cbegin(), split.cend());
    }();
    return !extension.isEmpty() && entries.contains(extension);
}

// Converts the picture's pixels to device pixels at its real size, shrinks it when it exceeds the
// page and centres it; it is never enlarged to fill the page. With 600 dpi and a page of 4800 ×
// 6000, a 600 × 300 picture at 300 dpi becomes 1200 × 600, placed at (1800, 2700).
QRect pictureRect(QSize pictureSize, QSizeF pictureDpi, QSize pageSize, QSizeF deviceDpi)
{
    double width = pictureSize.width() * usableDpi(deviceDpi.width()) / usableDpi(pictureDpi.width());
    double height = pictureSize.height() * usableDpi(deviceDpi.height()) / usableDpi(pictureDpi.height());
    // One factor for both directions keeps the picture's proportions.
    if (width > pageSize.width() || height > pageSize.height()) {
        // The tighter direction decides. 12000 × 6000 on a page of 4800 × 6000 gives factors 0.4
        // and 1, so the result is 4800 × 2400.
        const double factor = qMin(pageSize.width() / width, pageSize.height() / height);
        width = qRound(width * factor);
        height = qRound(height * factor);
    }
    // Keeps the rectangle inside the page whatever the rounding gave.
    const int w = qMin(int(width), pageSize.width());
    const int h = qMin(int(height), pageSize.height());
    return {placed(w, pageSize.width()), placed(h, pageSize.height()), w, h};
}

Plan plan(const QStringList &paths)
{
    Plan result;
    // Appends to one list or the other, so paths keep their given order within each group but not
    // across the two.
    for (const QString &path : paths)
        (isPictureExtension(extensionOf(path)) ? result.pictures : result.others).append(path);
    return result;
}

QString noPicturesNote()
{
    return QStringLiteral("لا صور بين ما حددته، فلا صفحات تعرض هنا.\n"
                          "النصوص لا تطبع من التقرير، والملفات الأخرى تطبعها برامجها كما هي عند الطباعة.");
}

QString pageText(qsizetype page, qsizetype pages)
{
    return QStringLiteral("طباعة الصفحة %1 من %2").arg(page).arg(pages);
}

QString spoolText(qsizetype file, qsizetype files)
{
    return QStringLiteral("ارسال الملف %1 من %2 الى الطابعة").arg(file).arg(files);
}

QString stoppedMessage(qsizetype sentFiles, qsizetype drawnPages, qsizetype total)
{
    // Chooses between two messages: with nothing sent or drawn, counts would be pointless.
    // Otherwise 2 files and 3 pages out of 8 read as 5 of 8, followed by the two separate numbers.
    if (sentFiles + drawnPages == 0)
        return QStringLiteral("أوقفت الطباعة بطلبك قبل أن يرسل شيء الى الطابعة.");
    return QStringLiteral("أوقفت الطباعة بطلبك بعد %1 من %2: ما أرسل قبل الإيقاف (%3 ملف و%4 صفحة) يطبع، "
                          "ولم يرسل شيء بعده.")
        .arg(sentFiles + drawnPages)
        .arg(total)
        .arg(sentFiles)
        .arg(drawnPages);
}

// Expects a painter already active on the device. Each picture gets its own page, and unreadable
// ones are added to failed without ending the run.
void drawPages(QPainter &painter, QPagedPaintDevice &device, const QStringList &pictures, QStringList *failed,
               WorkProgress *progress)
{
    const QSize page(device.width(), device.height());
    const QSizeF deviceDpi(device.logicalDpiX(), device.logicalDpiY());
    if (pictures.isEmpty()) {
        // A preview of a choice without pictures says so instead of showing a blank page. Laid
        // out here, line by line: a preview records the page and replays its texts later with a
        // left-to-right painter, so the lines are placed now and a right-to-left mark after each
        // full stop keeps it at the end of its right-to-left sentence.
        QFont font = painter.font();
        font.setPointSizeF(14);
        QString text = noPicturesNote();
        text.replace(QLatin1Char('.'), QStringLiteral(".\u200F"));
        // QTextLayout lays out a single paragraph, where a line feed makes no break but a line
        // separator does.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font, &device);
        // Without AlignAbsolute, Qt mirrors AlignRight to the left edge in right-to-left text.
        QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const int margin = int(deviceDpi.width()); // an inch
        // At 600 dpi a page 4800 wide leaves 3600 between the margins. The lower bound keeps the
        // width positive on a page narrower than two margins.
        const qreal width = qMax(1, page.width() - 2 * margin);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(margin, margin));
        return;
    }
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        if (progress) {
            // Reported before the page is drawn, so index is the number of pages already dealt
            // with, and a cancel takes effect before a new page is begun.
            progress->advance(index, pageText(index + 1, pictures.size()));
            if (progress->isCancelled())
                return;
        }
        // The painter starts on the first page, so only later pictures ask for one. It comes
        // before the reading, which ties page n to picture n even when a picture cannot be read.
        if (index > 0)
            device.newPage();
        QImageReader reader(pictures[index]); // the content decides the format
        reader.setDecideFormatFromContent(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            if (failed)
                failed->append(pictures[index]);
            continue;
        }
        // Images keep their resolution in dots per metre: 11811 × 0.0254 is about 300 dpi.
        const QSizeF pictureDpi(picture.dotsPerMeterX() * MetresPerInch, picture.dotsPerMeterY() * MetresPerInch);
        painter.drawImage(pictureRect(picture.size(), pictureDpi, page, deviceDpi), picture);
    }
}

// Runs the print command for one file and blocks until it ends or waitMs has passed. Success means
// a normal exit with code 0.
bool spoolFile(const QString &program, const QString &printerName, const QString &title,
               const QString &path, int waitMs, QString *error)
{
    QStringList arguments;
    // An empty printer name leaves the option out, so the choice of printer is left to the
    // command.
    if (!printerName.isEmpty())
        arguments << QStringLiteral("-d") << printerName;
    if (!title.isEmpty())
        arguments << QStringLiteral("-t") << title;
    arguments << QFileInfo(path).absoluteFilePath(); // never taken for an option
    QProcess process;
    // Both channel settings apply only to a process started after them. Error output goes to this
    // program's own error stream, and normal output is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    QString problem;
    if (!process.waitForStarted())
        problem = QStringLiteral("تعذر تشغيل أمر الطباعة");
    else if (!process.waitForFinished(waitMs)) {
        // The second wait collects the killed process before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        problem = QStringLiteral("لم ينته أمر الطباعة في الوقت المحدد");
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        problem = QStringLiteral("فشل أمر الطباعة");
    if (problem.isEmpty())
        return true;
    if (error)
        *error = problem + QStringLiteral(": ") + path;
    return false;
}

QString printFiles(QPagedPaintDevice &device, const QString &printerName, const QString &title,
                   const QStringList &paths, const QString &spooler, PageDrawer draw, WorkProgress *progress)
{
    const Plan parts = plan(paths);
    const qsizetype total = parts.others.size() + parts.pictures.size();
    if (progress)
        progress->begin(total > 0 ? spoolText(1, parts.others.size()) : QString(), total);
    QStringList problems;
    qsizetype sent = 0;
    // Without a progress object there is nobody to cancel, so this stays false.
    const auto stopped = [&] { return progress && progress->isCancelled(); };
    for (const QString &path : parts.others) {
        if (progress)
            progress->advance(sent, spoolText(sent + 1, parts.others.size()));
        // Leaves only the loop: the code below still adds the stop message and ends the progress.
        if (stopped())
            break;
        QString error;
        if (!spoolFile(spooler, printerName, title, path, SpoolerWaitMs, &error))
            problems.append(error);
        ++sent;
    }
    // The pages count on after the files: the drawer sees its own pages from 0.
    struct Pages final : WorkProgress
    {
        WorkProgress *outer = nullptr;
        qsizetype offset = 0;
        qsizetype drawn = 0;
        void begin(const QString &, qint64) override {}
        void advance(qint64 done, const QString &text) override
        {
            drawn = done;
            // After 2 files, the third picture (done = 2) is reported as step 4 of the whole.
            outer->advance(offset + done, text);
        }
        void end() override {}
        bool isCancelled() const override { return outer->isCancelled(); }
    } pages;
    pages.outer = progress;
    pages.offset = sent;
    // A stop during the files skips this block, so no painter is begun and the device gets no
    // page.
    if (!parts.pictures.isEmpty() && !stopped()) {
        QPainter painter;
        if (!painter.begin(&device)) {
            problems.append(QStringLiteral("تعذر بدء الطباعة على الطابعة"));
        } else {
            QStringList unreadable;
            // Without a progress object the drawer gets null, so the null outer pointer is never
            // followed.
            draw(painter, device, parts.pictures, &unreadable, progress ? &pages : nullptr);
            // The drawer reports each page before drawing it, so its last report is one short of
            // the total; a full run is counted here.
            if (!stopped())
                pages.drawn = parts.pictures.size();
            painter.end();
            if (!unreadable.isEmpty())
                problems.append(QStringLiteral("تعذرت قراءة الصورة: ") + unreadable.join(QStringLiteral("، ")));
        }
    }
    // Put first so that the user reads about the stop before the single problems.
    if (stopped())
        problems.prepend(stoppedMessage(sent, pages.drawn, total));
    if (progress)
        progress->end();
    return problems.join(QLatin1Char('\n'));
}

} // namespace ReportPrinting
