/*
 * Puts a request's parameters into its query text one placeholder at a time and stores the result
 * by replacing a file. Both write functions end in write(), which takes its content from text(). A
 * failure comes back as false, with the reason in the caller's optional error string.
 */
#include "LastQueryFile.h"

#include <QDir>
#include <QSaveFile>

#include "PrivateFolder.h"

const QString LastQueryFile::FileName = QStringLiteral("SQLT.txt");

namespace {

QString literal(const QVariant &value)
{
    // Tested before the type, because a typed null would otherwise come out as 0 or as an empty
    // quoted text.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString LastQueryFile::text(const ReportRequest &request)
{
    QString result;
    result.reserve(request.query.size() + 64);
    qsizetype next = 0;
    bool inLiteral = false; // a '?' inside the query's own quoted texts is no placeholder
    for (const QChar c : request.query) {
        // A doubled quote flips the flag twice, so in 'it''s ?' the question mark still counts as
        // quoted and is copied unchanged.
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;
        // When the parameters run out, the remaining placeholders are copied as they are and at()
        // is not called past the end.
        if (c == QLatin1Char('?') && !inLiteral && next < request.params.size())
            result += literal(request.params.at(next++));
        else
            result += c;
    }
    return result;
}

bool LastQueryFile::write(const ReportRequest &request, const QString &filePath, QString *error)
{
    QSaveFile file(filePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text(request).toUtf8());
        // commit() also fails after a failed write(), so the write needs no check of its own; the
        // previous file then stays.
        if (file.commit())
            return true;
    }
    if (error) {
        *error = QStringLiteral("تعذر حفظ الاستعلام في الملف %1: %2")
                     .arg(QDir::toNativeSeparators(filePath), file.errorString());
    }
    return false;
}

bool LastQueryFile::writeToPrivateFolder(const ReportRequest &request, QString *error)
{
    const QString path = PrivateFolder::filePath(FileName, error);
    return !path.isEmpty() && write(request, path, error);
}
