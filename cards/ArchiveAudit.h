#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The audit of an archive's stored files: every file in the volume folders is hashed again
// (SHA-256, on every core) and compared with its row of ITEMDIGEST, and every item row is looked
// for in its volume. It finds
//  - missing: an item, or a file of one, whose stored copy is not there;
//  - changed: a stored file whose bytes or size differ from its digest (or that cannot be read);
//  - unexpected: a file in a volume folder that no item names;
//  - unrecorded: a stored file without a digest (archived before digests were kept, or its copy
//    program was stopped before it recorded them); it gets one now.
// Only the first three make an archive unsound. A full volume (archiving has moved on past it)
// without a seal whose items are all there and sound is sealed (VolumeSeal).
//
// The copy program's own files (".movrel-…", runs in progress or left by dead ones) and the
// seal's files are no finding. run() works on the calling thread's Arch connection and hashes
// on worker threads of its own; it never touches a window. Used by `marqelo-admin audit`, by the
// administrators' audit window and, without re-hashing, by the copy program to seal.
class ArchiveAudit final
{
public:
    enum class Kind { Missing, Changed, Unexpected, Unrecorded };

    struct Finding
    {
        Kind kind = Kind::Missing;
        QString volume; // "Ser3"
        QString path;   // below the volume folder
        int card = 0;   // 0 for an unexpected file
        int item = 0;
        QString detail; // what differs, for the user
    };

    struct Options
    {
        std::optional<quint32> volume; // only this volume
        QDate since;                   // only items archived on or after this day (and, for
                                       // unexpected files, files changed since)
        bool rehash = true;            // false: files with a digest are checked by size only
        bool seal = true;              // seal the full volumes that are sound
        int threads = 0;               // 0: one per core
        QByteArray ownRun;             // the copy program's own run, not taken for another
    };

    struct Report
    {
        QList<Finding> findings;
        int files = 0;         // stored files looked at
        qint64 bytesHashed = 0;
        int recorded = 0;      // digests recorded for unrecorded files
        QStringList sealed;    // volumes sealed by this run ("Ser2")
        bool cancelled = false;
        QString error;         // set when the audit could not run
        int count(Kind kind) const;
        bool sound() const;    // no missing, changed or unexpected file
        // 0 all sound, 1 findings, 2 could not run (or cancelled).
        int exitStatus() const;
    };

    // done and total in bytes to hash; called on the calling thread.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    ArchiveAudit(const QString &dataDir, const QString &serverDir);

    // The database and file-server folders named by the paths file of an installation folder;
    // nullopt with *error when it cannot be read or names none.
    static std::optional<ArchiveAudit> forInstallation(const QString &home, QString *error = nullptr);

    Report run(const Options &options, const Progress &progress = {},
               const std::atomic_bool *cancel = nullptr) const;

    static QString kindName(Kind kind, bool arabic); // "missing" / "مفقود" …
    // The findings as CSV (UTF-8 with a byte-order mark, so that office programs read the
    // Arabic texts; every field quoted) and as JSON (the findings and the counts).
    static QByteArray toCsv(const Report &report, bool arabic);
    static QByteArray toJson(const Report &report);

    QString dataDir() const { return m_dataDir; }
    QString serverDir() const { return m_serverDir; }

private:
    QString m_dataDir;
    QString m_serverDir;
};
