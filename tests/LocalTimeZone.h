#pragma once

#include <QByteArray>
#include <QDate>
#include <QtGlobal>

#include <ctime>

// Runs the rest of a test in another local time zone: sets TZ for this process and puts the
// old value back when it goes out of scope. Qt reads TZ again at every local-time conversion.
class LocalTimeZone final
{
public:
    explicit LocalTimeZone(const char *zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    bool m_wasSet;
    QByteArray m_old;
};

// A day whose clock jumps from 23:59:59 to 01:00 in the zone: it has no 00:00.
inline constexpr char MidnightGapZone[] = "America/Santiago";
inline QDate midnightGapDay()
{
    return QDate(2024, 9, 8);
}
