/*
 * Makes ArabicFolding::fold() usable from SQL through two callbacks registered on one SQLite
 * connection. install() takes the native handle out of Qt's driver and registers both; SQLite then
 * calls them while it runs statements, and they read their text as UTF-16. The callbacks keep no
 * state between calls.
 */
#include "FoldSqlFunction.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "ArabicFolding.h"

namespace {

void fold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Native-order UTF-16: SQLite converts stored UTF-8 once, and QString reads it as it is.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(arguments[0]));
    // Asked for after the text16 call, so that it counts the converted text. It is halved below
    // because fromUtf16() wants code units: four Arabic letters are 8 bytes but 4 units.
    const int bytes = sqlite3_value_bytes16(arguments[0]);
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QString folded = ArabicFolding::fold(QString::fromUtf16(text, bytes / 2));
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because folded is destroyed
    // when this function returns.
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

// Folds only the first argument, so an unfolded second one can miss texts that hold the same
// words. NULL gives 0 rather than NULL, so NOT around the call is true for such rows. An empty
// second argument is found in every text that is not NULL.
void foldContains(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(arguments[0]));
    const int textBytes = sqlite3_value_bytes16(arguments[0]);
    const auto *wanted = static_cast<const char16_t *>(sqlite3_value_text16(arguments[1]));
    const int wantedBytes = sqlite3_value_bytes16(arguments[1]);
    if (!text || !wanted) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QStringView needle(wanted, wantedBytes / 2);
    const QString folded = ArabicFolding::fold(QString::fromUtf16(text, textBytes / 2));
    sqlite3_result_int(context, folded.contains(needle) ? 1 : 0);
}

} // namespace

bool FoldSqlFunction::install(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // constData() points at the sqlite3* stored in the variant, not at the database object, hence
    // the extra dereference; the type name check above is what makes this cast valid.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return false;
    // Deterministic: SQLite may use it in indexes and constant folding. Innocuous: it reads
    // nothing but its argument, so a schema's triggers may call it.
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The argument counts 1 and 2 given here let the callbacks index their arguments without
    // looking at the count.
    return sqlite3_create_function_v2(connection, name().toUtf8().constData(), 1, flags, nullptr, &fold, nullptr,
                                      nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(connection, containsName().toUtf8().constData(), 2, flags, nullptr,
                                      &foldContains, nullptr, nullptr, nullptr)
            == SQLITE_OK;
}
