#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What the finder's properties window shows of a file: its name, folder, size, times, kind,
// owner and permissions, as labelled texts in Arabic. Dates are day/month/year in local time.
namespace FileProperties {

using Line = QPair<QString, QString>; // label, value

// The lines for path; one line saying the file is missing when it cannot be read. localPath,
// when given, holds the bytes that name the file where path's text does not (a name that is
// not UTF-8); the file is then read through them and shown under path.
QList<Line> of(const QString &path, const QByteArray &localPath = {});

} // namespace FileProperties
