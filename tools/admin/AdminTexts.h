#pragma once

#include <QString>

// The messages of marqelo-admin in Arabic or English, after the locale of whoever runs it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set decides, and one that starts with "ar" gives
// Arabic (POSIX's order of the locale variables).
class AdminTexts final
{
public:
    static bool arabic();
    // The text in the running locale's language.
    static QString pick(const char *english, const QString &arabic);
};
