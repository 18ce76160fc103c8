#pragma once

#include <QString>
#include <QStringList>

#include "LoginUser.h"

// Reads an export that CardExport wrote into an installation: every card a new card (the next
// numbers, stored as the card dialog's Add stores it: CardWriter inside the card-counter lock,
// the files through the copy program), its classes matched by code or made from classes.json,
// the text read off its pictures kept.
//
// An export folder comes from outside. Every file its manifest names is checked against its
// digest before anything is stored (a changed or missing file refuses the import); the names in
// card.json must lead to regular files inside their card's folder, and a stored name must be a
// plain name; a card that breaks these rules is left out with the reason. The files are taken
// from a private copy made while their digests were checked, so that nothing exchanged in the
// export folder afterwards reaches the archive.
class CardImport final
{
public:
    struct Report
    {
        QString error; // nothing was imported
        int cards = 0;
        int items = 0;
        QList<int> numbers; // the new card numbers, in the export's order
        QStringList warnings;
    };

    // The user must have the right to add cards.
    static Report run(const QString &home, const LoginUser &user, const QString &folder);
};
