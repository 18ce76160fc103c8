#pragma once

// A basket folder as an outside capture program leaves it: an index file of 400-byte records
// and the files they name. Shared by the basket tests.

#include "BasketIndexRecord.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class BasketFixture
{
public:
    static inline const QString IndexName = QStringLiteral("scan.idx");

    BasketFixture()
        : m_folder(m_root.filePath(QStringLiteral("basket")))
    {
        QDir().mkpath(m_folder);
    }

    QString root() const { return m_root.path(); }
    QString folder() const { return m_folder; }
    QString indexPath() const { return QDir(m_folder).filePath(IndexName); }
    QString pathOf(const QString &name) const { return QDir(m_folder).filePath(name); }

    // Appends the record of name with the next sequence number; returns its position.
    qsizetype appendRecord(const QString &name)
    {
        BasketIndexRecord record;
        record.sequence = qint32(m_count);
        record.fileName = name;
        appendBytes(record.encode());
        return m_count++;
    }

    // Appends raw record bytes (a record the codec would not write, or part of one).
    void appendBytes(const QByteArray &bytes)
    {
        QFile index(indexPath());
        if (index.open(QIODevice::Append))
            index.write(bytes);
    }
    void countRawRecord() { ++m_count; }
    qsizetype count() const { return m_count; }

    // A small picture file; with an annotation, its bytes carry the capture program's marker.
    void writePicture(const QString &name, const QString &annotation = {}, QColor colour = Qt::darkGreen,
                      const char *format = "JPG")
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray bytes;
        QDir().mkpath(QFileInfo(pathOf(name)).absolutePath());
        picture.save(pathOf(name), format);
        if (annotation.isEmpty())
            return;
        QFile file(pathOf(name));
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
        file.close();
        bytes = withAnnotation(bytes, annotation);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    // The capture program's way: the marker and the annotation in a JPEG comment segment
    // right after the start marker, far enough in for the annotation reader to find it.
    static QByteArray withAnnotation(QByteArray bytes, const QString &annotation)
    {
        const QByteArray payload = QByteArray(200, ' ') + "@AFPs@" + annotation.toLatin1() + '\0';
        QByteArray segment("\xff\xfe");
        const int length = int(payload.size()) + 2;
        segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
        bytes.insert(2, segment);
        return bytes;
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(pathOf(name)).absolutePath());
        QFile file(pathOf(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

private:
    QTemporaryDir m_root;
    QString m_folder;
    qsizetype m_count = 0;
};
