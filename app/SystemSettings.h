#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// One row of the basket sources: the row number shown in the grid, the source folder, the
// source's name and the kind as the grid shows it ("ملف", "صور", "نص" or empty).
struct SourceRow
{
    qint32 number = 0;
    QString folder;
    QString name;
    QString kind;

    bool operator==(const SourceRow &) const = default;
};

// Everything the system settings dialog shows, with the rules for reading it from and writing
// it to disk: the paths file of the installation folder and the data files of the database
// folder. The database folder passed to load/save is the one in force at start-up; a changed
// dataDir member only reaches the paths file and takes effect at the next start.
// Needs no widgets and never shows messages: failures come back as texts.
struct SystemSettings
{
    static constexpr int SourceCount = 10;

    QString company;
    QString dataDir;
    QString serverDir;
    QString scanDir;
    QString faxDir;
    QString spareDir;
    QString marking;
    QDate startDate;
    quint32 volumeSizeLimit = 0;
    qint32 currentVolume = 0;
    std::array<SourceRow, SourceCount> sources = defaultSources();

    bool operator==(const SystemSettings &) const = default;

    // Reads the settings. Never writes anything. Missing volume files read as 0; a missing
    // paths file is the first-run case and reads as empty fields. A damaged sources file or a
    // short paths file reads as empty rows or fields and yields a warning in *warning (empty
    // when everything was read). A start date that does not parse becomes today's date.
    static SystemSettings load(const QString &appDir, const QString &dataDir,
                               QString *warning = nullptr);

    // Why the settings cannot be saved so that they read back as typed: a folder or the
    // marking text that the paths file cannot hold unchanged (too long, a '*', characters
    // outside code page 1256), or a source folder that Agencies.dat cannot. Empty when all
    // can; the message names the field and the text.
    QString storableProblem() const;

    // Refuses (writing nothing) what storableProblem() names. Then writes, in this order: Agencies.dat (ten records), an empty SCons.dat, SCons2.dat, the
    // paths file of appDir, CDSize.da~ and CDSer.da. Both folders are checked first, so a
    // missing or read-only folder writes nothing; each file is replaced whole, so a failure
    // never leaves a file half written. Returns false with a message in *error on failure.
    bool save(const QString &appDir, const QString &startupDataDir, QString *error = nullptr) const;

    // What the settings dialog says after save(): what was stored and when it takes effect.
    QString savedMessage(const QString &appDir) const;

    // The database engine and server the installation of dataDir uses (its engine.ini), as the
    // dialog shows it; the reason when engine.ini cannot be read.
    static QString engineText(const QString &dataDir);

    // Frees the card-counter lock of the database folder ('A'), whatever its state.
    static bool resetLock(const QString &dataDir, QString *error = nullptr);

    // The numbers typed in the volume fields; a text that is not a number gives 0.
    static quint32 parseVolumeSizeLimit(const QString &text);
    static qint32 parseCurrentVolume(const QString &text);

    // Kind cell text <-> AgencyRecord kind. The first of "ملف", "صور", "نص" that the text
    // contains decides; none of them gives 0.
    static qint32 kindFromText(const QString &text);
    static QString kindText(qint32 kind); // 0 and unknown kinds -> empty
    static QStringList kindChoices();     // "ملف", "صور", "نص"

    static std::array<SourceRow, SourceCount> defaultSources(); // rows numbered 1..10
};
