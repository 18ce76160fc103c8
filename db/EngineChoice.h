#pragma once

#include <QString>

#include <optional>

// Which database engine an installation keeps its tables on, read from engine.ini in the
// database folder at start-up. Without the file the three SQLite files of the folder are the
// archive, as they always were; with engine=postgresql the tables live on a PostgreSQL server
// and the files stay in the file-server folder.
//
// engine.ini holds the engine, host, port, database and user, never a password: libpq finds
// that itself (~/.pgpass, PGPASSFILE or a service file), so no secret lies in a folder every
// workstation reads. A file that names a password is refused rather than read.
//
//   [Database]
//   engine=postgresql
//   host=db.office.lan        (a folder for a Unix socket)
//   port=5432
//   database=marqelo
//   user=archive
class EngineChoice final
{
public:
    enum class Engine { SQLite, PostgreSQL };

    static QString fileName() { return QStringLiteral("engine.ini"); }
    static QString filePath(const QString &dataDir);

    // The choice of the installation whose database folder is dataDir: SQLite when engine.ini
    // is absent; nullopt and *error (Arabic, naming the file) when it is there but unreadable,
    // names an unknown engine, lacks the database name or holds a password.
    static std::optional<EngineChoice> read(const QString &dataDir, QString *error = nullptr);

    // A server choice from a URL postgresql://user@host:port/database (the password part
    // refused); nullopt and *error when it is not one.
    static std::optional<EngineChoice> fromUrl(const QString &url, QString *error = nullptr);

    // Writes engine.ini into dataDir durably (temporary file, flush, rename).
    bool write(const QString &dataDir, QString *error = nullptr) const;

    EngineChoice() = default;

    Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == Engine::PostgreSQL; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString database() const { return m_database; }
    QString user() const { return m_user; }

    // A line for the settings dialog and marqelo-admin: the engine and the server in use.
    QString description() const;
    // How the server is named in messages: "host:port/database".
    QString serverName() const;

    void setServer(const QString &host, int port, const QString &database, const QString &user);

private:
    Engine m_engine = Engine::SQLite;
    QString m_host;
    int m_port = 5432;
    QString m_database;
    QString m_user;
};
