#pragma once

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "FoldSqlFunction.h"

// Helpers shared by the db tests: a second, independent connection to a database file (as
// another workstation would have), row counts and file contents.
namespace DbFixture {

// Runs fn with its own connection to the file at path; the connection is removed afterwards.
// Like every connection of the program, it has the folding function that Arch.db's triggers
// call.
template <class Fn>
auto withRawConnection(const QString &path, Fn fn)
{
    const QString name = QStringLiteral("raw|") + path;
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.open();
    FoldSqlFunction::install(db);
    return fn(db);
}

inline QVariant scalar(const QString &path, const QString &sql)
{
    return withRawConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    });
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace DbFixture
