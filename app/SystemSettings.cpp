/*
 * Moves the system settings between their files and one value object, and releases the archive
 * lock. load gathers the values from the data folder and from the paths file in the installation's
 * COM folder, replacing what it cannot read with defaults and a warning. save first runs
 * storableProblem and the folder checks, then writes the files one after another and stops at the
 * first failure. The kind and number helpers translate between what the user sees or types and
 * what the files store.
 */
#include "SystemSettings.h"

#include "EngineChoice.h"

#include "AgencyRecord.h"
#include "Cp1256.h"
#include "DataFiles.h"
#include "InstallLayout.h"
#include "LeftToRight.h"
#include "PathsRecord.h"
#include "ServerAdvisoryLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// These strings are offered as choices, shown for stored kinds and searched for in kindFromText,
// so none of them may contain another.
const QString KindFile = QStringLiteral("ملف");
const QString KindImages = QStringLiteral("صور");
const QString KindText = QStringLiteral("نص");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Joins a message and the lower-level reason given by the file codecs, when there is one.
QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

// Returns false so that callers can report and leave in one statement; error may be null, in which
// case the message is dropped.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A folder the settings are written into must exist and accept new files.
QString folderProblem(const QString &folder)
{
    // Existence is tested first, so a missing folder is reported as missing and not as read-only.
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("المجلد غير موجود: %1").arg(native(folder));
    if (!info.isWritable())
        return QStringLiteral("لا يمكن الكتابة في المجلد: %1").arg(native(folder));
    return {};
}

// Parses a whole number typed by a user: plain digits first, then the user's locale
// (which accepts Arabic-Indic digits where the locale uses them).
template<typename T, typename Parse>
T parseNumber(const QString &text, Parse parse)
{
    // Text that neither locale accepts gives 0, and so does an empty field or a number outside the
    // range of T: "abc" and, for a quint32, "4294967296" both end as 0. The caller cannot tell
    // these from a typed 0.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const T plain = parse(QLocale::c(), trimmed, &ok);
    if (ok)
        return plain;
    const T local = parse(QLocale(), trimmed, &ok);
    return ok ? local : T(0);
}

} // namespace

std::array<SourceRow, SystemSettings::SourceCount> SystemSettings::defaultSources()
{
    std::array<SourceRow, SourceCount> rows;
    // Row numbers start at 1 while the array index starts at 0: sources[0] is source 1.
    for (int i = 0; i < SourceCount; ++i)
        rows[i].number = i + 1;
    return rows;
}

QStringList SystemSettings::kindChoices()
{
    return {KindFile, KindImages, KindText};
}

qint32 SystemSettings::kindFromText(const QString &text)
{
    // The text only has to contain the word, so extra spaces or words around it do no harm. The
    // tests run in order: a text with both the file and the images word counts as File. Empty or
    // unknown text gives None.
    if (text.contains(KindFile))
        return AgencyRecord::File;
    if (text.contains(KindImages))
        return AgencyRecord::Images;
    if (text.contains(KindText))
        return AgencyRecord::Text;
    return AgencyRecord::None;
}

QString SystemSettings::kindText(qint32 kind)
{
    switch (kind) {
    case AgencyRecord::File:
        return KindFile;
    case AgencyRecord::Images:
        return KindImages;
    case AgencyRecord::Text:
        return KindText;
    // None has no word, so it shows as an empty cell, which kindFromText reads back as None.
    default:
        return {};
    }
}

quint32 SystemSettings::parseVolumeSizeLimit(const QString &text)
{
    // A minus sign makes the unsigned parse fail, so "-5" gives 0 here, whereas parseCurrentVolume
    // keeps it as -5.
    return parseNumber<quint32>(text, [](const QLocale &l, const QString &t, bool *ok) {
        return l.toUInt(t, ok);
    });
}

qint32 SystemSettings::parseCurrentVolume(const QString &text)
{
    return parseNumber<qint32>(text, [](const QLocale &l, const QString &t, bool *ok) {
        return l.toInt(t, ok);
    });
}

SystemSettings SystemSettings::load(const QString &appDir, const QString &dataDir,
                                    QString *warning)
{
    SystemSettings s;
    QStringList warnings;

    const QString agenciesFile = InstallLayout::join(dataDir, DataFiles::AgenciesFile);
    QString reason;
    // The reason, not an empty list, tells a failed read.
    const QList<AgencyRecord> records = AgencyRecord::readAll(agenciesFile, &reason);
    if (!reason.isEmpty()) {
        warnings << withReason(QStringLiteral("تعذرت قراءة ملف المصادر %1، فبقي جدول المصادر فارغاً. "
                                              "لم يُغيَّر الملف، وسيُستبدل إذا حفظت الاعدادات.")
                                   .arg(native(agenciesFile)),
                               reason);
    }
    // Records are matched to rows by position, and those beyond SourceCount are left out. The
    // record's own number is not copied, so each row keeps the number it already has.
    const int rowCount = std::min<int>(records.size(), SourceCount);
    for (int i = 0; i < rowCount; ++i) {
        s.sources[i].folder = records[i].folder;
        s.sources[i].name = records[i].name;
        s.sources[i].kind = kindText(records[i].kind);
    }

    s.company = DataFiles::readCompany(InstallLayout::join(dataDir, DataFiles::CompanyFile));

    // A missing paths file is the unconfigured workstation of the first run, not a fault.
    const QString pathsFile = InstallLayout::pathsFile(appDir);
    PathsRecord paths;
    if (QFileInfo::exists(pathsFile)) {
        // The variable still holds any reason from the sources file; left there, it could be taken
        // for a fault in the paths file.
        reason.clear();
        paths = PathsRecord::read(pathsFile, &reason);
        if (!reason.isEmpty()) {
            warnings << withReason(QStringLiteral("ملف المسارات %1 ناقص أو تالف، فبقيت المجلدات فارغة. "
                                                  "لم يُغيَّر الملف، وسيُستبدل إذا حفظت الاعدادات.")
                                       .arg(native(pathsFile)),
                                   reason);
        }
    }
    // This is the data folder as written in the paths file, a value to show and edit. The files in
    // this method are read from the dataDir argument, and the two may differ.
    s.dataDir = paths.field(PathsRecord::DataDir);
    s.serverDir = paths.field(PathsRecord::ServerDir);
    s.scanDir = paths.field(PathsRecord::ScanDir);
    s.faxDir = paths.field(PathsRecord::FaxDir);
    s.spareDir = paths.field(PathsRecord::SpareDir);
    s.marking = paths.field(PathsRecord::Marking);
    s.startDate = PathsRecord::parseDate(paths.field(PathsRecord::StartDate));
    // A missing or unreadable date becomes today, so save has a valid date to format even on a
    // first run.
    if (!s.startDate.isValid())
        s.startDate = QDate::currentDate();

    // A number that cannot be read counts as 0 and, unlike the sources and paths files, adds no
    // warning.
    s.volumeSizeLimit =
        DataFiles::readNumber(InstallLayout::join(dataDir, DataFiles::VolumeSizeFile)).value_or(0);
    s.currentVolume = static_cast<qint32>(
        DataFiles::readNumber(InstallLayout::join(dataDir, DataFiles::CurrentVolumeFile)).value_or(0));

    // Both faults can occur together, so the warnings are joined, one after the other on new
    // lines.
    if (warning)
        *warning = warnings.join(QLatin1Char('\n'));
    return s;
}

QString SystemSettings::storableProblem() const
{
    // The start date is the one field save sets that is not checked here, because formatDate
    // produces its text from a date and not from typing. Each label goes before the problem so the
    // user can find the field.
    const std::pair<PathsRecord::Field, std::pair<QString, QString>> pathFields[] = {
        {PathsRecord::DataDir, {QStringLiteral("مخدم البيانات"), dataDir}},
        {PathsRecord::ServerDir, {QStringLiteral("خادم الملفات"), serverDir}},
        {PathsRecord::ScanDir, {QStringLiteral("مجلد السكانر"), scanDir}},
        {PathsRecord::FaxDir, {QStringLiteral("مجلد الفاكسات"), faxDir}},
        {PathsRecord::SpareDir, {QStringLiteral("المجلد الثالث"), spareDir}},
        {PathsRecord::Marking, {QStringLiteral("تأشير الملفات المؤرشفة"), marking}},
    };
    for (const auto &[field, labelled] : pathFields) {
        if (const QString problem = PathsRecord::storableProblem(field, labelled.second); !problem.isEmpty())
            return labelled.first + QStringLiteral(": ") + problem;
    }
    // Source folders are zero-terminated in Agencies.dat: a '*' is kept, but the length and
    // the code page still decide whether the folder comes back as typed.
    for (const SourceRow &row : sources) {
        const QString where = QStringLiteral("المصدر %1: ").arg(row.number);
        // The limit itself still fits; one character more is refused.
        if (row.folder.size() > AgencyRecord::FolderMaxChars)
            return where + QStringLiteral("مسار المجلد طويل جداً (الحد %1 حرفاً): %2")
                               .arg(AgencyRecord::FolderMaxChars)
                               .arg(row.folder);
        // Encoding and decoding again shows whether a character was lost: a folder name with a
        // letter that code page 1256 lacks comes back different and is refused.
        if (Cp1256::decode(Cp1256::encode(row.folder)) != row.folder)
            return where + QStringLiteral("مسار المجلد يحوي أحرفاً لا يمكن حفظها في ملف المصادر: %1").arg(row.folder);
    }
    return {};
}

bool SystemSettings::save(const QString &appDir, const QString &startupDataDir, QString *error) const
{
    // Runs before the folder checks, so values that cannot be stored are refused before the COM
    // folder is created.
    if (const QString problem = storableProblem(); !problem.isEmpty())
        return fail(error, problem);
    // Check both folders before touching anything, so a bad folder leaves every file as it was.
    if (const QString problem = folderProblem(startupDataDir); !problem.isEmpty())
        return fail(error, problem);
    const QString comDir = InstallLayout::comDir(appDir);
    // On a first run the COM folder may not exist yet; mkpath also succeeds when it is already
    // there.
    if (!QDir().mkpath(comDir))
        return fail(error, QStringLiteral("تعذر انشاء المجلد: %1").arg(native(comDir)));
    if (const QString problem = folderProblem(comDir); !problem.isEmpty())
        return fail(error, problem);

    // Data files go to the folder the program started with, not to the dataDir member, which is
    // only stored in the paths file below. Editing that field therefore does not redirect this
    // save.
    const auto dataFile = [&](const char *name) { return InstallLayout::join(startupDataDir, QLatin1String(name)); };
    QString reason;
    // Captures reason by reference: each write below fills it before failed reads it, so the
    // message carries the cause of that very failure.
    const auto failed = [&](const QString &file) {
        return fail(error, withReason(QStringLiteral("تعذر حفظ الملف %1").arg(native(file)), reason));
    };

    QList<AgencyRecord> records;
    records.reserve(SourceCount);
    // Empty rows are written too, so a row keeps its position and load, which goes by position,
    // puts it back in the same place.
    for (const SourceRow &row : sources) {
        AgencyRecord r;
        r.number = row.number;
        r.kind = kindFromText(row.kind);
        r.name = row.name;
        r.folder = row.folder;
        records << r;
    }
    // The writes are not undone: if a later file fails, the ones before it keep their new
    // contents, and the message names the file that failed.
    if (const QString f = dataFile(DataFiles::AgenciesFile); !AgencyRecord::writeAll(f, records, &reason))
        return failed(f);

    if (const QString f = dataFile(DataFiles::EmptyMarkerFile); !DataFiles::writeEmpty(f, &reason))
        return failed(f);

    if (const QString f = dataFile(DataFiles::CompanyFile); !DataFiles::writeCompany(f, company, &reason))
        return failed(f);

    PathsRecord paths;
    paths.setField(PathsRecord::DataDir, dataDir);
    paths.setField(PathsRecord::ServerDir, serverDir);
    paths.setField(PathsRecord::ScanDir, scanDir);
    paths.setField(PathsRecord::FaxDir, faxDir);
    paths.setField(PathsRecord::SpareDir, spareDir);
    paths.setField(PathsRecord::Marking, marking);
    paths.setField(PathsRecord::StartDate, PathsRecord::formatDate(startDate));
    if (const QString f = InstallLayout::pathsFile(appDir); !paths.write(f, &reason))
        return failed(f);

    if (const QString f = dataFile(DataFiles::VolumeSizeFile); !DataFiles::writeNumber(f, volumeSizeLimit, &reason))
        return failed(f);
    // The file takes an unsigned number, so a volume of -1 is passed as 4294967295; load casts it
    // back to qint32.
    if (const QString f = dataFile(DataFiles::CurrentVolumeFile);
        !DataFiles::writeNumber(f, static_cast<quint32>(currentVolume), &reason))
        return failed(f);
    return true;
}

QString SystemSettings::savedMessage(const QString &appDir) const
{
    // Counts rows with a folder that is not blank: "/a", "  " and "" count as 1. Name and kind do
    // not matter.
    const auto used = std::count_if(sources.begin(), sources.end(),
                                    [](const SourceRow &row) { return !row.folder.trimmed().isEmpty(); });
    return QStringLiteral("حُفظت إعدادات النظام: ملف المسارات %1، ومصادر السلال: %2، والقرص الحالي: %3. "
                          "تسري المجلدات المشتركة عند التشغيل التالي.")
        .arg(shownPath(InstallLayout::pathsFile(appDir)))
        .arg(used)
        .arg(currentVolume);
}

bool SystemSettings::resetLock(const QString &dataDir, QString *error)
{
    // On a server the lock is a session's: ending the holder's session frees it.
    if (const std::optional<EngineChoice> choice = EngineChoice::read(dataDir); choice && choice->isServer())
        return ServerAdvisoryLock::endHolder(*choice, error);
    const QString lockFile = InstallLayout::join(dataDir, DataFiles::LockFile);
    QString reason;
    if (!DataFiles::writeLockByte(lockFile, 'A', &reason))
        return fail(error, withReason(QStringLiteral("تعذر تحرير القفل %1").arg(native(lockFile)), reason));
    return true;
}

QString SystemSettings::engineText(const QString &dataDir)
{
    QString error;
    const std::optional<EngineChoice> choice = EngineChoice::read(dataDir, &error);
    // Falls back to the reason the choice could not be read, so the caller gets one text to show
    // in either case.
    return choice ? choice->description() : error;
}
