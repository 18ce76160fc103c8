#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "CardTypes.h"

class CDFSet;

// How Save writes one stored value of an edited card without losing what another workstation
// changed meanwhile: loaded is the value the user had when he started editing, current what
// he has now, stored what the row holds now.
namespace CardMerge {

enum class Outcome {
    Keep,     // the user did not change it, or the row already holds his value
    Write,    // he changed it and the row still holds what he started from
    Conflict, // he changed it and so did another workstation, to something else
};

template <class T>
Outcome outcome(const T &stored, const T &loaded, const T &current)
{
    if (current == loaded || stored == current)
        return Outcome::Keep;
    return stored == loaded ? Outcome::Write : Outcome::Conflict;
}

// A conflict for the user: what it is, the value the other workstation stored and his own.
struct Conflict
{
    QString what;
    QString theirs;
    QString yours;
};

// The card's fields (class marks, name, notes, editor, date) on the current row of set, which
// is being edited: a field the user changed is set on the row's members when the row still
// holds the loaded value. Returns the fields that another workstation changed to something
// else; with write false nothing is set (a check before writing). When theirs is given, each
// conflicting field of *theirs takes the stored value.
QList<Conflict> mergeCardFields(CDFSet &set, const CardFields &loaded, const CardFields &current, bool write,
                                CardFields *theirs = nullptr);

// The class codes of card fields as numbers, in order (the stored marks are compared by them).
QList<int> codeValues(const QStringList &codes);

// The card's fields as a Save that found no conflict leaves them on the current row of set:
// the user's value of every field he changed, the stored one of every other (class codes as
// the stored marks name them, so that marks written from them read as stored). What rows
// added to the card take, so that none repeats a value another workstation changed meanwhile.
CardFields mergedFields(const CDFSet &set, const CardFields &loaded, const CardFields &current);

// The conflicts as lines for the user, each field once.
QStringList describe(const QList<Conflict> &conflicts);

// Save refused because of these lines; %1 the card number.
QString conflictMessage(int cardNumber, const QStringList &lines);

} // namespace CardMerge
