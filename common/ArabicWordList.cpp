/*
 * Looks words up in one Hunspell object shared by the whole process. Both public functions reach
 * it through list(), which loads it on the first call; contains() then takes the mutex stored
 * beside it.
 */
#include "ArabicWordList.h"

#include <QFileInfo>
#include <QMutex>

#include <hunspell/hunspell.hxx>

#include <memory>

namespace {

// The folder where Debian's hunspell dictionaries are.
const char *const AffixFile = "/usr/share/hunspell/ar.aff";
const char *const DictionaryFile = "/usr/share/hunspell/ar.dic";

struct WordList
{
    QMutex mutex; // Hunspell keeps working buffers in the object: one caller at a time
    std::unique_ptr<Hunspell> hunspell;
};

WordList &list()
{
    // Threads arriving together wait for one initialisation. The object is never deleted, so it
    // stays usable during program exit.
    static WordList *const shared = [] {
        auto *made = new WordList;
        // Without both files the pointer stays null for the life of the process.
        if (QFileInfo(QString::fromLatin1(AffixFile)).isFile() && QFileInfo(QString::fromLatin1(DictionaryFile)).isFile())
            made->hunspell = std::make_unique<Hunspell>(AffixFile, DictionaryFile);
        return made;
    }();
    return *shared;
}

} // namespace

bool ArabicWordList::available()
{
    return list().hunspell != nullptr;
}

bool ArabicWordList::contains(const QString &word)
{
    WordList &words = list();
    if (!words.hunspell || word.isEmpty())
        return false;
    const std::string utf8 = word.toStdString();
    QMutexLocker locker(&words.mutex);
    return words.hunspell->spell(utf8);
}
