/*
 * Turns engine.ini or a server URL into an engine choice and writes a choice back as a small INI
 * text. Both ways in refuse a password and a missing database name before they hand the values to
 * setServer(), which checks nothing itself. A folder without the file yields the default SQLite
 * choice; nullopt is kept for input that is refused, so a caller can tell the two apart.
 */
#include "EngineChoice.h"

#include "DurableFile.h"
#include "LeftToRight.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>


namespace {

// The constant false lets write() report and fail in one return; the functions that return an
// optional ignore it.
bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString EngineChoice::filePath(const QString &dataDir)
{
    return QDir::cleanPath(QDir(dataDir).absoluteFilePath(fileName()));
}

std::optional<EngineChoice> EngineChoice::read(const QString &dataDir, QString *error)
{
    const QString path = filePath(dataDir);
    const QFileInfo info(path);
    if (!info.exists())
        return EngineChoice();
    // A folder of that name or an unreadable file is an error, not an absence: taken as absent, it
    // would put a server installation on the SQLite files.
    if (!info.isFile() || !info.isReadable()) {
        setError(error, QStringLiteral("تعذرت قراءة ملف اختيار قاعدة البيانات %1.").arg(shownPath(path)));
        return std::nullopt;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        setError(error, QStringLiteral("ملف اختيار قاعدة البيانات %1 تالف.").arg(shownPath(path)));
        return std::nullopt;
    }
    settings.beginGroup(QStringLiteral("Database"));
    // The key alone is enough: an empty password= is refused too, and so is one beside
    // engine=sqlite, since this comes before the engine is looked at.
    if (settings.contains(QStringLiteral("password"))) {
        setError(error, QStringLiteral("ملف اختيار قاعدة البيانات %1 يحوي كلمة مرور، وكل محطة عمل تقرؤه: "
                                       "احذف السطر password منه واحفظ كلمة المرور في ملف ‎~/.pgpass‎ "
                                       "لكل مستخدم أو في ملف الخدمة.")
                            .arg(shownPath(path)));
        return std::nullopt;
    }
    // A missing key means SQLite, but an empty engine= is an unknown engine and is refused below.
    // Case and outer spaces do not matter.
    const QString engine = settings.value(QStringLiteral("engine"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    EngineChoice choice;
    // Server keys left in the file are neither checked nor used here.
    if (engine == QLatin1String("sqlite"))
        return choice;
    if (engine != QLatin1String("postgresql") && engine != QLatin1String("postgres")) {
        setError(error, QStringLiteral("ملف اختيار قاعدة البيانات %1 يسمي محرّكًا غير معروف: %2 "
                                       "(المعروف: sqlite و postgresql).")
                            .arg(shownPath(path), leftToRight(engine)));
        return std::nullopt;
    }
    bool portOk = true;
    // Without the key the port is 5432; a text such as 54x2 clears portOk and is refused rather
    // than replaced by the default.
    const int port = settings.value(QStringLiteral("port"), 5432).toInt(&portOk);
    const QString database = settings.value(QStringLiteral("database")).toString().trimmed();
    if (!portOk || port <= 0 || port > 65535) {
        setError(error, QStringLiteral("رقم المنفذ في ملف اختيار قاعدة البيانات %1 غير صالح.").arg(shownPath(path)));
        return std::nullopt;
    }
    if (database.isEmpty()) {
        setError(error, QStringLiteral("ملف اختيار قاعدة البيانات %1 لا يسمي قاعدة البيانات على الخادم (database).")
                            .arg(shownPath(path)));
        return std::nullopt;
    }
    // Host and user may be empty; only the database name is required.
    choice.setServer(settings.value(QStringLiteral("host")).toString().trimmed(), port, database,
                     settings.value(QStringLiteral("user")).toString().trimmed());
    return choice;
}

std::optional<EngineChoice> EngineChoice::fromUrl(const QString &text, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        setError(error, QStringLiteral("عنوان الخادم %1 ليس بالشكل postgresql://user@host:port/database.")
                            .arg(leftToRight(text)));
        return std::nullopt;
    }
    // Unlike the other messages here, this one does not repeat the URL, which would show the
    // password again.
    if (!url.password().isEmpty()) {
        setError(error, QStringLiteral("لا تكتب كلمة المرور في عنوان الخادم: احفظها في ملف ‎~/.pgpass‎ أو في ملف الخدمة."));
        return std::nullopt;
    }
    // The path keeps its leading slash: /archive gives archive, while / and /a/b are refused.
    const QString database = url.path().mid(1);
    if (database.isEmpty() || database.contains(QLatin1Char('/'))) {
        setError(error, QStringLiteral("عنوان الخادم %1 لا يسمي قاعدة البيانات.").arg(leftToRight(text)));
        return std::nullopt;
    }
    // A socket folder may stand as the query item host=/run/postgresql, as libpq reads it.
    QString host = url.host();
    const QString query = url.query(QUrl::FullyDecoded);
    for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1String("host=")))
            host = item.mid(5);
    }
    EngineChoice choice;
    choice.setServer(host, url.port(5432), database, url.userName());
    return choice;
}

void EngineChoice::setServer(const QString &host, int port, const QString &database, const QString &user)
{
    m_engine = Engine::PostgreSQL;
    m_host = host;
    m_port = port;
    m_database = database;
    m_user = user;
}

QString EngineChoice::serverName() const
{
    // With no host, port 5432 and database archive this gives localhost:5432/archive; m_host
    // itself stays empty.
    return QStringLiteral("%1:%2/%3").arg(m_host.isEmpty() ? QStringLiteral("localhost") : m_host).arg(m_port).arg(m_database);
}

QString EngineChoice::description() const
{
    // Arabic first, so that the line reads right to left wherever it is shown.
    if (!isServer())
        return QStringLiteral("ملفات SQLite في مجلد قاعدة البيانات");
    QString text = QStringLiteral("خادم PostgreSQL %1").arg(leftToRight(serverName()));
    if (!m_user.isEmpty())
        text += QStringLiteral("، المستخدم %1").arg(leftToRight(m_user));
    return text;
}

bool EngineChoice::write(const QString &dataDir, QString *error) const
{
    // A line break in a name would make a line of its own in the file.
    for (const QString &value : {m_host, m_database, m_user}) {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            return setError(error, QStringLiteral("اسم الخادم أو قاعدة البيانات أو المستخدم يحوي فاصل أسطر."));
    }
    // The group and key names must stay those read() asks for. The text is built anew, so other
    // keys of an existing file are not carried over.
    QByteArray bytes = "[Database]\n";
    if (isServer()) {
        // QSettings' own quoting of values is not needed: the names are checked plain texts.
        bytes += "engine=postgresql\n";
        bytes += "host=" + m_host.toUtf8() + '\n';
        bytes += "port=" + QByteArray::number(m_port) + '\n';
        bytes += "database=" + m_database.toUtf8() + '\n';
        // read() takes a missing user as an empty one, so leaving the line out loses nothing.
        if (!m_user.isEmpty())
            bytes += "user=" + m_user.toUtf8() + '\n';
    } else {
        bytes += "engine=sqlite\n";
    }
    return DurableFile::replace(filePath(dataDir), bytes, error);
}
