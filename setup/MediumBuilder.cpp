/*
 * Builds the installation medium by reading the installer's copy table in reverse: a row's target
 * name decides the content, and its source name says where under the output folder that content is
 * written. Executable rows come from the caller's map of built programs, .db rows from databases
 * created in a temporary folder, and the remaining rows from bytes that dataFile() makes in
 * memory. The output folder is checked and emptied first and the marker goes in last, so a run
 * that stops halfway leaves files without a marker, and prepareOutput() refuses that folder until
 * someone clears it.
 */
#include "MediumBuilder.h"

#include "AgencyRecord.h"
#include "Cp1256.h"
#include "Database.h"
#include "PathsRecord.h"
#include "SetupInstaller.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

namespace {

constexpr int PictureWidth = 150;
constexpr int PictureHeight = 135;
constexpr quint32 FirstVolume = 1;
// 650 * 1024 * 1024 = 681574400, which fits in the four bytes that littleEndian() writes.
constexpr quint32 VolumeSizeLimit = 681574400; // 650 MB, one CD
constexpr int AgencyRows = 10;
constexpr int RememberedLoginSize = 50;
constexpr int CompanySize = 560;

// One file kind: name is the lookup key, label the text on the band. "FOLDER" can have an empty
// label because kindPicture() returns for it before any text is drawn.
struct Kind
{
    const char *name;
    const char *label;
    // 0xAARRGGBB; the leading ff keeps the colour opaque.
    QRgb colour;
};

// Labels and band colours of the file-kind pictures, by picture base name.
constexpr Kind Kinds[] = {
    {"ANY", "FILE", 0xff707070},   {"chm", "CHM", 0xff7b3f9e},  {"DAT", "DAT", 0xff4a5d73},
    {"DLB", "DLB", 0xff1f7f7a},    {"exe", "EXE", 0xff9e2a2a},  {"htm", "HTML", 0xffe07a10},
    {"mdb", "MDB", 0xffa4373a},    {"pdf", "PDF", 0xffd0201b},  {"Text", "TXT", 0xff3d4f63},
    {"word", "DOC", 0xff2b5797},   {"xls", "XLS", 0xff1e7145},  {"ZIP", "ZIP", 0xff8a6420},
    {"FOLDER", "", 0xffe8b931},    {"rar", "RAR", 0xff6a3d8f},  {"mht", "MHT", 0xffcf6a12},
    {"pps", "PPS", 0xffc84b1f},    {"ppt", "PPT", 0xffd24726},
};

// The position gives the file name: the first phrase becomes 1.txt, the second 2.txt. A further
// phrase reaches the medium only when the installer's copy table also has a row for its number.
const char *const CannedPhrases[] = {
    "نرجو التكرم بالاطلاع واتخاذ اللازم.",
    "مرفق لكم صورة من الكتاب المذكور أعلاه.",
    "يحفظ في الملف الخاص بالموضوع.",
};

// Fixes the byte order whatever machine builds the medium. VolumeSizeLimit is 0x28A00000 and
// becomes the bytes 00 00 A0 28.
QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// Qt writes TIFF through a plugin of its Image Formats module, so the machine that builds the
// medium needs that plugin.
QByteArray whiteTiff()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
}

QByteArray initialPaths()
{
    // The database folder, file-server folder and start date stay zero ("not configured")
    // until the setup program writes them for the folder it installs into.
    PathsRecord paths;
    for (const PathsRecord::Field field :
         {PathsRecord::ScanDir, PathsRecord::FaxDir, PathsRecord::SpareDir})
        paths.setField(field, QString());
    paths.setField(PathsRecord::Marking, QStringLiteral("بدون"));
    return paths.bytes();
}

// Joins the records without separators, numbered from 1 to AgencyRows; fields not set here keep
// the defaults of AgencyRecord.
QByteArray initialAgencies()
{
    QByteArray bytes;
    for (int row = 1; row <= AgencyRows; ++row) {
        AgencyRecord record;
        record.number = row;
        record.kind = AgencyRecord::None;
        bytes += record.toBytes();
    }
    return bytes;
}

QByteArray company()
{
    // The name takes 7 bytes in windows-1256, so 553 zero bytes follow to fill the 560. The limit
    // passed is one below the full size to keep room for a closing zero.
    QByteArray bytes = Cp1256::encodeFitting(QStringLiteral("Marqelo"), CompanySize - 1);
    bytes.append(CompanySize - bytes.size(), '\0');
    return bytes;
}

// The content of a data file of the medium by its installed file name; nullopt for a name
// this builder does not know (a copy-table row without content is a mistake, not a gap).
std::optional<QByteArray> dataFile(const QString &fileName)
{
    // Names are compared with case, which is why Text.txt and text.txt both appear. The folder is
    // not part of the name, so a file that occurs under several folders gets the same content in
    // each.
    static const QStringList emptyFiles = {
        QStringLiteral("filelist.dat"), QStringLiteral("filelist2.dat"),
        QStringLiteral("SCons.dat"),    QStringLiteral("Text.txt"),
        QStringLiteral("text.txt"),     QStringLiteral("qpth.txt"),
        QStringLiteral("Qua.txt"),      QStringLiteral("Qua88.txt"),
        QStringLiteral("Quary.txt"),    QStringLiteral("sites.dat"),
        QStringLiteral("t.txt"),        QStringLiteral("test.txt"),
        QStringLiteral("st.txt")};
    // An empty array is still a value here; only nullopt makes build() stop.
    if (emptyFiles.contains(fileName))
        return QByteArray();
    if (fileName == QLatin1String("Agencies.dat"))
        return initialAgencies();
    if (fileName == QLatin1String("CDSer.da"))
        return littleEndian(FirstVolume);
    if (fileName == QLatin1String("CDSize.da~"))
        return littleEndian(VolumeSizeLimit);
    if (fileName == QLatin1String("LK.txt"))
        return QByteArray("A");
    if (fileName == QLatin1String("num.txt") || fileName == QLatin1String("num2.txt"))
        return littleEndian(0);
    if (fileName == QLatin1String("SCons2.dat"))
        return company();
    if (fileName == QLatin1String("pathes.txt"))
        return initialPaths();
    if (fileName == QLatin1String("CUSR.txt"))
        return QByteArray(RememberedLoginSize, '\0');
    if (fileName == QLatin1String("Read me.mht"))
        return MediumBuilder::helpPage();
    if (fileName == QLatin1String("temp.tif"))
        return whiteTiff();
    // "2.txt" matches at i = 1 and yields the second phrase.
    for (int i = 0; i < int(std::size(CannedPhrases)); ++i) {
        if (fileName == QStringLiteral("%1.txt").arg(i + 1))
            return QString::fromUtf8(CannedPhrases[i]).toUtf8();
    }
    // "pdf.JPG" loses its last four characters and is drawn as "pdf". A name without an entry in
    // Kinds gets the general picture, so a new .JPG row does not end in nullopt.
    if (fileName.endsWith(QLatin1String(".JPG")))
        return jpeg(MediumBuilder::kindPicture(fileName.chopped(4)));
    return std::nullopt;
}

// The constant false lets a caller report and leave in one return statement; error may be null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail(error, QStringLiteral("cannot create the folder of %1").arg(path));
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write does not
    // leave a partial file under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    if (!writeFile(to, source.readAll(), error))
        return false;
    // The target was written as a new file and has not inherited the source's permissions. Without
    // this step the programs would lose their executable bits on the medium.
    QFile::setPermissions(to, source.permissions());
    return true;
}

// An existing output folder is emptied only when it is a medium this builder made.
bool prepareOutput(QDir &out, QString *error)
{
    // Hidden and system entries count too: a folder that holds nothing but a dot file is treated
    // as non-empty and needs the marker before it may be deleted.
    if (out.exists() && !out.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!out.exists(QLatin1String(MediumBuilder::MarkerFile)))
            return fail(error, QStringLiteral("%1 is not empty and is not a medium; refusing to "
                                              "replace it")
                                   .arg(out.path()));
        if (!out.removeRecursively())
            return fail(error, QStringLiteral("cannot empty %1").arg(out.path()));
    }
    // removeRecursively() deletes the folder itself as well, so it has to be created again.
    if (!out.mkpath(QStringLiteral(".")))
        return fail(error, QStringLiteral("cannot create %1").arg(out.path()));
    return true;
}

} // namespace

QImage MediumBuilder::kindPicture(const QString &name)
{
    // The first entry is the fallback for unknown names, so "ANY" has to stay at the head of
    // Kinds.
    const Kind *kind = &Kinds[0];
    for (const Kind &k : Kinds) {
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            kind = &k;
    }
    const QColor colour = QColor::fromRgb(kind->colour);
    const QColor outline(90, 90, 90);

    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 2));

    if (QLatin1String(kind->name) == QLatin1String("FOLDER")) {
        QPainterPath back;
        back.moveTo(22, 30);
        back.lineTo(62, 30);
        back.lineTo(72, 42);
        back.lineTo(128, 42);
        back.lineTo(128, 110);
        back.lineTo(22, 110);
        back.closeSubpath();
        painter.setBrush(colour.darker(115));
        painter.drawPath(back);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(22, 54, 106, 56), 4, 4);
        return image;
    }

    // A page with a folded top corner.
    const QRectF page(38, 12, 74, 110);
    // The page's right edge is at 38 + 74 = 112, so the cut corner runs from (92, 12) to (112,
    // 32).
    const qreal fold = 20;
    QPainterPath sheet;
    sheet.moveTo(page.left(), page.top());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.right(), page.bottom());
    sheet.lineTo(page.left(), page.bottom());
    sheet.closeSubpath();
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    painter.setBrush(QColor(215, 215, 215));
    painter.drawPath(corner);

    painter.setPen(QPen(QColor(190, 190, 190), 2));
    // Visits y = 44, 54, ... 104 and skips 64, 74 and 84, leaving lines at 44, 54, 94 and 104.
    for (int y = 44; y <= 108; y += 10) {
        if (y >= 60 && y <= 92)
            continue; // under the band
        painter.drawLine(QPointF(page.left() + 10, y), QPointF(page.right() - 10, y));
    }

    // The band overhangs the page so the label can be large.
    const QRectF band(22, 60, 106, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(band, 3, 3);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    int pixels = 26;
    font.setPixelSize(pixels);
    const QString label = QLatin1String(kind->label);
    // The text may be 106 - 10 = 96 pixels wide. The size drops one pixel at a time from 26 and
    // stops at 10 at the latest, so the loop ends for a label of any length.
    while (pixels > 10 && QFontMetrics(font).horizontalAdvance(label) > band.width() - 10) {
        font.setPixelSize(--pixels);
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, label);
    return image;
}

// Wraps the HTML resource in mail headers and a base64 body; the result is empty when the resource
// cannot be opened. The Date header is constant, so the same HTML gives the same bytes in every
// build. The blank line after the headers is what separates them from the body.
QByteArray MediumBuilder::helpPage()
{
    // The page itself is kept as plain HTML beside the other resources, where it is edited.
    QFile source(QStringLiteral(":/help/ReadMe.html"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray html = source.readAll();
    QByteArray message =
        "From: <Saved by Marqelo>\r\n"
        "Subject: Marqelo - Read me\r\n"
        "Date: Mon, 1 Jan 2024 00:00:00 +0000\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/html; charset=\"utf-8\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Location: file:///Read%20me.htm\r\n"
        "\r\n";
    const QByteArray body = html.toBase64();
    // MIME limits base64 lines to 76 characters. 100 bytes of HTML become 136 characters, sent as
    // one line of 76 and one of 60.
    for (qsizetype i = 0; i < body.size(); i += 76)
        message += body.mid(i, 76) + "\r\n";
    return message;
}

bool MediumBuilder::build(const QString &outDir, const QHash<QString, QString> &programs,
                          QString *error)
{
    QDir out(QDir::cleanPath(outDir));
    if (!prepareOutput(out, error))
        return false;

    // Removed with its contents when build() returns, on failures too.
    QTemporaryDir databases;
    if (!databases.isValid())
        return fail(error, QStringLiteral("cannot create a temporary folder: %1")
                               .arg(databases.errorString()));
    QString dbError;
    const bool created = Database::create(databases.path(), &dbError);
    // Comes before the test of created so that connections are closed on both paths, and before
    // the .db files are copied and their folder is deleted.
    Database::closeThreadConnections();
    if (!created)
        return fail(error, QStringLiteral("cannot create the databases: %1").arg(dbError));

    for (const SetupInstaller::Copy &copy : SetupInstaller::copyTable()) {
        const QString target = QString::fromLatin1(copy.target);
        const QString source = out.filePath(QString::fromLatin1(copy.source));
        const QString fileName = QFileInfo(target).fileName();
        // Programs are looked up by the whole target, such as "COM/movrel", while data files below
        // go by the last part of the name. A program missing from the map is skipped without an
        // error.
        if (copy.executable) {
            if (programs.contains(target) && !copyFile(programs.value(target), source, error))
                return false;
            continue;
        }
        // Database::create() must have produced a file of exactly this name, otherwise the copy
        // fails and the build stops.
        if (fileName.endsWith(QLatin1String(".db"))) {
            if (!copyFile(QDir(databases.path()).filePath(fileName), source, error))
                return false;
            continue;
        }
        const std::optional<QByteArray> bytes = dataFile(fileName);
        if (!bytes)
            return fail(error, QStringLiteral("no content for %1").arg(target));
        if (!writeFile(source, *bytes, error))
            return false;
    }

    // Placed at the top of the medium under the built file's own name, not under the key.
    const QString setup = QString::fromLatin1(SetupProgram);
    if (programs.contains(setup)
        && !copyFile(programs.value(setup), out.filePath(QFileInfo(programs.value(setup)).fileName()),
                     error))
        return false;
    return writeFile(out.filePath(QLatin1String(MarkerFile)), QByteArray(), error);
}
