#pragma once

#include <QString>
#include <QStringList>

// marqelo-admin engine --home DIR: which database engine and server the installation uses.
namespace EngineCommand {

QString help();
int run(const QStringList &arguments);

} // namespace EngineCommand
