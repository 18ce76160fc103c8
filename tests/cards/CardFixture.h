#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "CClaSet.h"
#include "CDFSet.h"
#include "Database.h"
#include "ServerCluster.h"

// A sandboxed installation for the card tests: "COM/", a database folder made by
// Database::create, and a file-server folder with volume "Ser1". Rows are written straight
// through the record sets, as another workstation would have left them. In the server run of a
// test (ServerCluster) the database folder names a new database of the test's cluster.
class CardFixture final
{
public:
    CardFixture()
    {
        const QDir root(m_dir.path());
        m_ok = m_dir.isValid() && root.mkpath(QStringLiteral("COM")) && root.mkpath(QStringLiteral("DataBase"))
            && root.mkpath(QStringLiteral("FileServer/Ser1"))
            && (!ServerCluster::requested() || ServerCluster::cluster().start(&m_error))
            && ServerCluster::prepare(dataDir(), &m_error) && Database::create(dataDir(), &m_error);
    }

    bool isValid() const { return m_ok; }
    QString error() const { return m_error; }
    QString appDir() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("DataBase")); }
    QString serverDir() const { return m_dir.filePath(QStringLiteral("FileServer")); }

    // Appends a FILESERVER row of card `card` with the card's fields of the other rows
    // (name "عقد", date 9/3/2024); kind 55 makes a text whose title is keywords and whose
    // text is text, any other kind an item with a description. Its sn, or 0 on failure.
    int addItem(int card, int item, int kind, const QString &marks, const QString &name = {},
                const QString &keywords = {}, const QString &text = {},
                const QString &volume = QStringLiteral("Ser1"))
    {
        CDFSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) || !set.addNew())
            return 0;
        set.m_n1 = card;
        set.m_n2 = item;
        set.m_n3 = kind;
        set.m_s1 = marks;
        set.m_s2 = QStringLiteral("عقد");
        set.m_s3 = QStringLiteral("notes");
        set.m_s4 = QStringLiteral("editor");
        set.m_s6 = keywords;
        set.m_d1 = QDate(2024, 3, 9).startOfDay();
        if (kind == 55) {
            set.m_m1 = text;
        } else {
            set.m_s5 = name;
            set.m_s7 = volume;
            set.m_m3 = text;
            set.m_n6 = 10;
        }
        return set.update() ? set.m_sn : 0;
    }

    bool addClass(const QString &code, const QString &name)
    {
        CClaSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) || !set.addNew())
            return false;
        set.m_s1 = code;
        set.m_n5 = code.toInt();
        set.m_s2 = name;
        return set.update();
    }

    bool setCounter(int lastNumber)
    {
        CDFSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) || set.isEOF() || !set.edit())
            return false;
        set.m_n9 = lastNumber;
        return set.update();
    }

    int counter() const
    {
        CDFSet set(dataDir());
        return set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) && !set.isEOF() ? set.m_n9 : -1;
    }

    // Writes a stored copy of card&item&name into the volume folder; its path.
    QString storeCopy(int card, int item, const QString &name, const QString &volume = QStringLiteral("Ser1")) const
    {
        const QString path = serverDir() + QLatin1Char('/') + volume + QLatin1Char('/') + QString::number(card)
            + QLatin1Char('&') + QString::number(item) + QLatin1Char('&') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("stored");
        return path;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};
