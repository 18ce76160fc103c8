#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "CardTypes.h"

class CDFSet;

// The typed texts of a card: FILESERVER rows of kind 55 (n3 = 55) that repeat the card's
// fields and carry a title (s6) and the text (m1). Texts are numbered 1, 2, ... separately
// from the card's files. Also the two small files around them: the canned phrases 1.txt to
// 9.txt of the database folder and the hand-off file COM/Text.txt read by the outside editor.
//
// Every value reaches SQL as a bound parameter. Callers that write hold the card-counter lock;
// this class never takes it.
class CardTexts final
{
public:
    static constexpr int TextKind = 55;   // n3 of a text row
    static constexpr int PhraseMaxBytes = 1000;

    // Stores the rows that are new and whose text is not empty, top to bottom, numbered from
    // firstItem, all in one transaction (a part of the caller's when one is open on this
    // thread's Arch connection, see WriteTransaction). On success each stored row is marked
    // stored with the item number and row key it was stored with; other rows are left as they
    // are. On failure nothing is stored, rows is left unchanged and *error says why.
    static bool SaveTexts(const QString &dataDir, const CardFields &card, int firstItem,
                         QList<TextRow> &rows, QString *error = nullptr);

    // Save of an edited card, in one transaction (or a part of the caller's). loaded is the
    // card as the dialog had it when its user started editing (with the texts it stored
    // since): only its texts are the user's to change or delete, and only what differs from it
    // is written. The rows whose text is not empty are numbered 1, 2, ... in order; one that
    // stands for a loaded row still in the table keeps that row and takes the title and text
    // the user changed, every other one is added. A loaded row whose text is no longer in rows
    // (removed or emptied) is deleted. A text another workstation added after the card was
    // loaded is kept and numbered after these. Every text row of the card takes the card
    // fields the user changed, and the rows added take card's fields: pass the fields as
    // stored after Save's merge (CardSaveStep::stored), so that no new row repeats a value
    // another workstation changed meanwhile. A value another workstation changed is never
    // overwritten (Save checks for that first, see CardStore::saveRows). On success rows holds
    // the stored texts; on failure the card keeps its old texts, rows is left unchanged and
    // *error says why.
    static bool ReplaceTexts(const QString &dataDir, const CardBaseline &loaded, const CardFields &card,
                             QList<TextRow> &rows, QString *error = nullptr);

    // The stored texts of a card, in item order (n2); what ShowCard puts in the texts grid.
    // An empty list and *error set when the database cannot be read.
    static QList<TextRow> loadTexts(const QString &dataDir, int cardNumber, QString *error = nullptr);

    // The grid row for a FILESERVER text row (the current row of the set).
    static TextRow rowFrom(const CDFSet &set);

    // The canned phrase of key digit (1..9): dataDir/<digit>.txt, at most PhraseMaxBytes bytes
    // up to the first zero byte. Our setup ships these files in UTF-8; older ones are in code
    // page 1256, so bytes that are valid UTF-8 are read as UTF-8 and anything else as code
    // page 1256. A missing or unreadable file gives an empty text.
    static QString cannedPhrase(const QString &dataDir, int digit);

    // COM/Text.txt of the installation folder: the text in code page 1256, exactly its bytes
    // with no terminator, replacing the file. A character the code page lacks is written as
    // '?'; *lostCharacters (when given) says whether that happened. False with the reason in
    // *error when the file cannot be written (the old file is then left whole).
    static QString handoffFile(const QString &appDir);
    static bool writeTextHandoff(const QString &appDir, const QString &text,
                                 QString *error = nullptr, bool *lostCharacters = nullptr);
};
