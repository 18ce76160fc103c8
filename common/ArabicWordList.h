#pragma once

#include <QString>

// Debian's Arabic word list (hunspell-ar, read through libhunspell): whether a word as written
// (hamzas, teh marbuta and all) is an Arabic word. The forgiving page-text search asks it
// whether a word that differs from the phrase in one letter is a misreading or another word.
// Loaded once per process on first use (about 80 ms); safe from any thread.
class ArabicWordList final
{
public:
    // Whether the list could be loaded (the package may be missing on a workstation).
    static bool available();
    // Whether word is in the list; false when the list is not available.
    static bool contains(const QString &word);
};
