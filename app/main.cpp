/*
 * Runs the application in a fixed order: construct(), then initInstance(), whose refusal ends the
 * program with its exit code, then exec().
 */
#include "CMarqeloApp.h"

#include <QMessageBox>

int main(int argc, char *argv[])
{
    CMarqeloApp app(argc, argv);
    QString error;
    if (!app.construct(&error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Marqelo"), error);
        return 1;
    }
    int exitCode = 0;
    if (!app.initInstance(&exitCode))
        return exitCode;
    return app.exec();
}
