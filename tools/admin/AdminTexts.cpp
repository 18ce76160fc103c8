/*
 * Picks one of two message texts, reading the environment afresh on each call.
 */
#include "AdminTexts.h"

#include <cstdlib>
#include <cstring>

bool AdminTexts::arabic()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty variable counts as unset, so the next one decides.
        if (value && *value)
            return std::strncmp(value, "ar", 2) == 0;
    }
    return false;
}

QString AdminTexts::pick(const char *english, const QString &arabic)
{
    return AdminTexts::arabic() ? arabic : QString::fromUtf8(english);
}
