#include "FoldSqlFunction.h"

#include "NativeHandle.h"

#include "FoldedIndexCatchUp.h"

#include <QSqlDriver>
#include <QVariant>

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "ArabicFolding.h"
#include "PageTextMatch.h"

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

// The argument as a QString; false (and the error set) when SQLite is out of memory.
bool textOf(sqlite3_context *context, sqlite3_value *value, QString *text)
{
    const auto *utf16 = static_cast<const char16_t *>(sqlite3_value_text16(value));
    const int bytes = sqlite3_value_bytes16(value);
    if (!utf16) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    *text = QString::fromUtf16(utf16, bytes / 2);
    return true;
}

void foldSqueezed(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    QString text;
    if (!textOf(context, arguments[0], &text))
        return;
    const QString squeezed = PageTextPattern::squeezed(ArabicFolding::fold(text));
    sqlite3_result_text16(context, squeezed.utf16(), int(squeezed.size() * 2), SQLITE_TRANSIENT);
}

void deletePattern(void *pattern)
{
    delete static_cast<PageTextPattern *>(pattern);
}

void pageHolds(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The phrase is the same for every row of a query: its pattern is made once and kept with
    // the statement (SQLite may drop it at any time; it is made again then).
    const auto *kept = static_cast<const PageTextPattern *>(sqlite3_get_auxdata(context, 1));
    std::optional<PageTextPattern> made;
    if (!kept) {
        QString phrase;
        if (!textOf(context, arguments[1], &phrase))
            return;
        made.emplace(phrase);
    }
    QString text;
    if (!textOf(context, arguments[0], &text))
        return;
    sqlite3_result_int(context, (kept ? *kept : *made).matches(text) ? 1 : 0);
    if (made) {
        if (auto *keep = new (std::nothrow) PageTextPattern(std::move(*made)))
            sqlite3_set_auxdata(context, 1, keep, &deletePattern);
    }
}

void deleteNeedle(void *needle)
{
    delete static_cast<std::string *>(needle);
}

// The general path: the text as UTF-16, folded through Unicode normalisation.
void foldContainsGeneral(sqlite3_context *context, sqlite3_value *textValue, sqlite3_value *wantedValue)
{
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(textValue));
    const int textBytes = sqlite3_value_bytes16(textValue);
    const auto *wanted = static_cast<const char16_t *>(sqlite3_value_text16(wantedValue));
    const int wantedBytes = sqlite3_value_bytes16(wantedValue);
    if (!text || !wanted) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const QStringView needle(wanted, wantedBytes / 2);
    const QString folded = ArabicFolding::fold(QString::fromUtf16(text, textBytes / 2));
    sqlite3_result_int(context, folded.contains(needle) ? 1 : 0);
}

void foldContains(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The flexible search calls this for every row the index hands it: a text of ASCII and
    // Arabic (nearly all) is folded from the UTF-8 bytes SQLite holds into a buffer of this
    // thread, and nothing is converted or allocated for the row. The phrase, the same for every
    // row, is taken as UTF-8 once and kept with the statement.
    const auto *kept = static_cast<const std::string *>(sqlite3_get_auxdata(context, 1));
    std::string made;
    if (!kept) {
        const auto *wanted = reinterpret_cast<const char *>(sqlite3_value_text(arguments[1]));
        if (!wanted) {
            sqlite3_result_error_nomem(context);
            return;
        }
        made.assign(wanted, std::size_t(sqlite3_value_bytes(arguments[1])));
    }
    const std::string &needle = kept ? *kept : made;

    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) { // read as UTF-16, as it always was
        foldContainsGeneral(context, arguments[0], arguments[1]);
        return;
    }
    thread_local std::string folded;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    if (!text) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const std::string_view utf8(text, std::size_t(sqlite3_value_bytes(arguments[0])));
    // A UTF-8 phrase found in UTF-8 text starts and ends at whole characters, so this is the
    // same test as the one on UTF-16 below.
    if (ArabicFolding::foldUtf8(utf8, folded))
        sqlite3_result_int(context, std::string_view(folded).find(needle) != std::string_view::npos ? 1 : 0);
    else
        foldContainsGeneral(context, arguments[0], arguments[1]);
    // The buffer keeps the size of the longest texts, not of an odd huge one.
    if (folded.capacity() > (std::size_t(1) << 20))
        std::string().swap(folded);

    if (!kept) {
        if (auto *keep = new (std::nothrow) std::string(std::move(made)))
            sqlite3_set_auxdata(context, 1, keep, &deleteNeedle);
    }
}

} // namespace

bool FoldSqlFunction::install(const QSqlDatabase &db)
{
    sqlite3 *connection = NativeHandle::sqlite(db);
    if (!connection)
        return false;
    // Deterministic: SQLite may use it in indexes and constant folding. Innocuous: it reads
    // nothing but its argument, so a schema's triggers may call it.
    constexpr int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(connection, name().toUtf8().constData(), 1, flags, nullptr, &fold, nullptr,
                                      nullptr, nullptr)
            == SQLITE_OK
        // It reads the stored UTF-8 itself.
        && sqlite3_create_function_v2(connection, containsName().toUtf8().constData(), 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &foldContains, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(connection, squeezedName().toUtf8().constData(), 1, flags, nullptr,
                                      &foldSqueezed, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(connection, pageHoldsName().toUtf8().constData(), 2, flags, nullptr,
                                      &pageHolds, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && FoldedIndexCatchUp::attach(db);
}
