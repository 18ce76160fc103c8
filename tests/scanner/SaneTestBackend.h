#pragma once

#include <QFile>
#include <QTemporaryDir>

// SANE's "test" backend alone, through a private configuration folder: two simulated
// scanners with a document feeder of ten pages, and no slow network backends. Call before
// the first sane_init of the process.
inline bool useSaneTestBackend(const QTemporaryDir &dir)
{
    QFile dll(dir.filePath(QStringLiteral("dll.conf")));
    if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") < 0)
        return false;
    QFile conf(dir.filePath(QStringLiteral("test.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("number_of_devices 2\n") < 0)
        return false;
    return qputenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit());
}
