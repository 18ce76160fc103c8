/*
 * Loads one Qt catalogue into a translator and hands it to the application; when loading fails, it
 * logs a warning and leaves the application's translators as they were.
 */
#include "ToolkitTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcToolkitTranslation, "marqelo.translation")

namespace ToolkitTranslation {

bool install(QCoreApplication &app, const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ar"), from)) {
        qCWarning(lcToolkitTranslation).noquote()
            << "Qt's Arabic texts (qtbase_ar.qm) were not found in" << QDir::toNativeSeparators(from)
            << "- message boxes and file pickers stay in English";
        // app already owns the translator as its parent, so without this the unloaded object would
        // stay until app is destroyed.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace ToolkitTranslation
