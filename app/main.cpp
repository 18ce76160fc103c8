#include "CMarqeloApp.h"
#include "MagickSetup.h"

#include <QMessageBox>

int main(int argc, char *argv[])
{
    // Before any thread starts: the image library's policy is put in force through the
    // environment, which must not change under other threads.
    MagickSetup::initialise();
    CMarqeloApp app(argc, argv);
    QString error;
    if (!app.construct(&error)) {
        if (error.isEmpty())
            return 0; // the user closed the first-run question
        QMessageBox::critical(nullptr, QStringLiteral("Marqelo"), error);
        return 1;
    }
    int exitCode = 0;
    if (!app.initInstance(&exitCode))
        return exitCode;
    return app.exec();
}
