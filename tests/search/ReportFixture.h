#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include "CDFSet.h"
#include "Database.h"
#include "ReportLoader.h"
#include "ReportRequest.h"

// A small installation for the report tests: a real database, a file-server volume "Ser1"
// with real picture files and the COM/ICONS folder with a Word icon.
namespace ReportFixture {

struct Row
{
    int card = 0;
    int item = 0;
    int kind = 2;         // n3
    QString fileName;     // s5
    QString extension;    // s8
    QString keywords;     // s6
    QString notes;        // m3
    QString text;         // m1
};

inline bool setUp(const QString &root)
{
    QDir dir(root);
    return dir.mkpath(QStringLiteral("app/COM/ICONS")) && dir.mkpath(QStringLiteral("data"))
           && dir.mkpath(QStringLiteral("server/Ser1")) && Database::create(root + QStringLiteral("/data"));
}

inline bool savePicture(const QString &path, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

inline bool addRow(const QString &dataDir, const Row &row, const QString &cardName = QString())
{
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) || !set.addNew())
        return false;
    set.m_n1 = row.card;
    set.m_n2 = row.item;
    set.m_n3 = row.kind;
    set.m_s5 = row.fileName;
    set.m_s7 = QStringLiteral("Ser1");
    set.m_s8 = row.extension;
    set.m_s6 = row.keywords;
    set.m_m3 = row.notes;
    set.m_m1 = row.text;
    set.m_s2 = cardName;
    return set.update();
}

// An item row with its picture in the volume folder: a picture as tall as its card number
// makes each thumbnail recognisable.
inline bool addPicture(const QString &root, int card, int item = 1)
{
    const QString name = QStringLiteral("p%1.png").arg(card);
    const QString path = ReportLoader::storedPath(root + QStringLiteral("/server"), QStringLiteral("Ser1"),
                                                  card, item, name);
    return savePicture(path, QSize(100, 20 + card * 7), QColor::fromHsv((card * 37) % 360, 200, 200))
           && addRow(root + QStringLiteral("/data"),
                     {card, item, 2, name, QStringLiteral("PNG"), QStringLiteral("k%1").arg(card),
                      QStringLiteral("n%1").arg(card), QString()});
}

inline ReportRequest allRows()
{
    return {QStringLiteral("SELECT * FROM FILESERVER ORDER BY n1, n2, sn"), {},
            QStringLiteral("كل البطاقات"), 2};
}

} // namespace ReportFixture
