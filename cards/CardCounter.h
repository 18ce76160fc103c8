#pragma once

#include <QString>

#include <optional>

// The card-number counter: n9 of the FILESERVER row with sn = 1 holds the last card number
// handed out. next() is called while the card-counter lock is held; its own immediate
// transaction makes the advance safe even without the lock, so two workstations can never
// receive the same number.
class CardCounter final
{
public:
    // Advances n9 by one and returns the new value, the number of the card being added. The
    // update and the read-back run in one immediate transaction (the write lock is taken
    // before anything is read); called inside a write transaction of the caller's, they are
    // part of it (and undone with it). nullopt and a message in *error when the database
    // cannot be opened or written or the counter row is missing; nothing is changed then.
    static std::optional<int> next(const QString &dataDir, QString *error = nullptr);

    // n9 + 1: the number the next card would get, without reserving it (shown by New).
    static std::optional<int> proposed(const QString &dataDir, QString *error = nullptr);
};
