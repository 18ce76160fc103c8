/*
 * Writes and reads the digest list of a backup and judges the paths in it. format() and parse()
 * mirror each other, including the escaping of names, while the two path checks are separate:
 * parse() accepts a line by its form alone, so a caller must pass each path through pathProblem()
 * before using it in a folder.
 */
#include "BackupManifest.h"

#include "ContainedFile.h"

#include <QRegularExpression>
#include <QStringList>

QByteArray BackupManifest::format(const QList<Entry> &entries)
{
    QByteArray bytes;
    for (const Entry &entry : entries) {
        QByteArray name = entry.path.toUtf8();
        const bool escaped = name.contains('\\') || name.contains('\n');
        // Backslashes are doubled first; the other way round, the backslash of a freshly written
        // "\n" would be doubled too.
        if (escaped)
            name.replace("\\", "\\\\").replace("\n", "\\n");
        if (escaped)
            bytes += '\\';
        bytes += entry.sha256 + "  " + name + '\n';
    }
    return bytes;
}

QList<BackupManifest::Entry> BackupManifest::parse(const QByteArray &bytes, QString *error)
{
    // Lower case only, because the digests are later compared byte for byte with computed ones.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    QList<Entry> entries;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // The line break that ends the last line leaves one empty piece after the split. An empty
        // line anywhere else is an error.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        const bool escaped = line.startsWith('\\');
        if (escaped)
            line.remove(0, 1);
        // "<digest>  <name>" (text mode) or "<digest> *<name>" (binary mode).
        const QByteArray hex = line.left(64);
        // 64 digits, two separator characters and at least one byte of name, hence more than 66.
        const bool separated = line.size() > 66 && (line.mid(64, 2) == "  " || line.mid(64, 2) == " *");
        QString name;
        bool ok = separated && digest.match(QString::fromLatin1(hex)).hasMatch();
        if (ok) {
            QByteArray raw = line.mid(66);
            if (escaped) {
                QByteArray plain;
                // Reads pairs from the left: the bytes a, \, n, b become a, a line break, b. A
                // backslash before anything else, or at the very end, spoils the line.
                for (qsizetype k = 0; k < raw.size() && ok; ++k) {
                    if (raw.at(k) != '\\') {
                        plain += raw.at(k);
                    } else if (k + 1 < raw.size() && raw.at(k + 1) == '\\') {
                        plain += '\\';
                        ++k;
                    } else if (k + 1 < raw.size() && raw.at(k + 1) == 'n') {
                        plain += '\n';
                        ++k;
                    } else {
                        ok = false;
                    }
                }
                raw = plain;
            }
            name = QString::fromUtf8(raw);
            // Invalid bytes turn into replacement characters, which encode differently, so the
            // comparison catches them.
            ok = ok && name.toUtf8() == raw; // UTF-8 only
        }
        if (!ok) {
            if (error)
                *error = QStringLiteral("السطر %1 من %2 ليس سطر بصمة").arg(i + 1).arg(fileName());
            // One bad line discards the entries already read; no caller sees half a manifest.
            return {};
        }
        entries.append({name, hex});
    }
    return entries;
}

QString BackupManifest::relativePathProblem(const QString &path)
{
    if (const QString problem = ContainedFile::nameProblem(path); !problem.isEmpty())
        return problem;
    // With backslashes refused, "/" is the only separator the split below must know.
    if (path.contains(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')))
        return QStringLiteral("المسار %1 ليس مسارا نسبيا").arg(path);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Nothing is normalized: "a//b", "a/" and "a/b/../c" are all refused, the last although it
        // would stay inside.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("المسار %1 يحوي جزءا غير مقبول").arg(path);
    }
    return {};
}

QString BackupManifest::pathProblem(const QString &path)
{
    if (const QString problem = relativePathProblem(path); !problem.isEmpty())
        return problem;
    const QStringList parts = path.split(QLatin1Char('/'));
    static const QStringList tops{QStringLiteral("COM"), QStringLiteral("DataBase"), QStringLiteral("FileServer")};
    // A top folder alone is no file: "COM" is refused, "COM/pathes.txt" passes. The comparison is
    // case-sensitive.
    if (parts.size() < 2 || !tops.contains(parts.constFirst()))
        return QStringLiteral("المسار %1 خارج أجزاء النسخة الاحتياطية").arg(path);
    return {};
}
