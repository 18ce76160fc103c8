/*
 * Merges a card edited on screen with what is stored by then, comparing three versions field by
 * field: loaded, current and the stored set. mergedFields() gives the combined fields, while
 * mergeCardFields() sorts each field through outcome() and can write the set. Its conflicts become
 * lines in describe(), which conflictMessage() places in one text for the user. Class codes are
 * compared as numbers and dates without their time of day.
 */
#include "CardMerge.h"

#include "CDFSet.h"
#include "CardStore.h"
#include "ClassMarks.h"

#include <limits>

namespace CardMerge {

QList<int> codeValues(const QStringList &codes)
{
    QList<int> values;
    for (const QString &code : codes) {
        // Codes whose value is not above zero are dropped and take no part in a comparison. Order
        // and repeats are kept, so {3, 7} and {7, 3} count as different lists.
        if (const int value = ClassMarks::codeValue(code); value > 0)
            values.append(value);
    }
    return values;
}

CardFields mergedFields(const CDFSet &set, const CardFields &loaded, const CardFields &current)
{
    // Starts from the screen and replaces only the fields still equal to what was loaded. With a
    // name loaded as "A" and now stored as "B", a current "A" becomes "B", while a typed "C"
    // stays.
    CardFields merged = current;
    if (codeValues(current.classCodes) == codeValues(loaded.classCodes))
        merged.classCodes = ClassMarks::codesOf(set.m_s1, std::numeric_limits<int>::max());
    if (current.name == loaded.name)
        merged.name = set.m_s2;
    if (current.notes == loaded.notes)
        merged.notes = set.m_s3;
    if (current.editor == loaded.editor)
        merged.editor = set.m_s4;
    if (current.date == loaded.date)
        merged.date = set.m_d1.isValid() ? set.m_d1.date() : QDate();
    return merged;
}

namespace {

QString codesText(const QList<int> &codes)
{
    QStringList texts;
    for (const int code : codes)
        texts << QString::number(code);
    return texts.join(QStringLiteral("، "));
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("d/M/yyyy")) : QString();
}

} // namespace

// With write false the set stays untouched and only the conflicts are reported. With write true, a
// field whose outcome is Write is stored even when another field conflicts, so a caller that wants
// all or nothing has to check for conflicts with write false first. theirs receives only the
// fields in conflict; the others keep what the caller put there.
QList<Conflict> mergeCardFields(CDFSet &set, const CardFields &loaded, const CardFields &current, bool write,
                                CardFields *theirs)
{
    QList<Conflict> conflicts;
    const auto text = [&](QString &member, const QString &from, const QString &to, const QString &what,
                          QString CardFields::*field) {
        switch (outcome(member, from, to)) {
        case Outcome::Keep: break;
        case Outcome::Write:
            if (write)
                member = to;
            break;
        case Outcome::Conflict:
            conflicts.append({what, member, to});
            if (theirs)
                theirs->*field = member;
            break;
        }
    };

    const QList<int> storedCodes = CardStore::classCodes(set.m_s1);
    const QList<int> loadedCodes = codeValues(loaded.classCodes);
    const QList<int> currentCodes = codeValues(current.classCodes);
    switch (outcome(storedCodes, loadedCodes, currentCodes)) {
    case Outcome::Keep: break;
    case Outcome::Write:
        if (write)
            set.m_s1 = ClassMarks::marksOf(current.classCodes);
        break;
    case Outcome::Conflict:
        conflicts.append({QStringLiteral("التصنيفات"), codesText(storedCodes), codesText(currentCodes)});
        if (theirs) {
            theirs->classCodes.clear();
            for (const int code : storedCodes)
                theirs->classCodes.append(QString::number(code));
        }
        break;
    }
    text(set.m_s2, loaded.name, current.name, QStringLiteral("اسم البطاقة"), &CardFields::name);
    text(set.m_s3, loaded.notes, current.notes, QStringLiteral("ملاحظات"), &CardFields::notes);
    text(set.m_s4, loaded.editor, current.editor, QStringLiteral("المحرر"), &CardFields::editor);
    const QDate storedDate = set.m_d1.isValid() ? set.m_d1.date() : QDate();
    switch (outcome(storedDate, loaded.date, current.date)) {
    case Outcome::Keep: break;
    case Outcome::Write:
        // A null current date gives an invalid time here, which reads back as a null date, so
        // clearing the date is written like any other change.
        if (write)
            set.m_d1 = current.date.startOfDay();
        break;
    case Outcome::Conflict:
        conflicts.append({QStringLiteral("التاريخ"), dateText(storedDate), dateText(current.date)});
        if (theirs)
            theirs->date = storedDate;
        break;
    }
    return conflicts;
}

QStringList describe(const QList<Conflict> &conflicts)
{
    QStringList lines;
    for (const Conflict &conflict : conflicts) {
        const QString line = QStringLiteral("%1: صار «%2» على جهاز آخر، وكتبت أنت «%3»")
                                 .arg(conflict.what, conflict.theirs, conflict.yours);
        if (!lines.contains(line))
            lines.append(line);
    }
    return lines;
}

QString conflictMessage(int cardNumber, const QStringList &lines)
{
    // The number goes in first because digits cannot form a place marker. The lines hold text
    // typed by users, and a "%2" among them would be replaced by a later arg() call.
    return QStringLiteral("غيّر مستخدم آخر ما يلي في البطاقة رقم %1 بعد أن بدأت تعديلها، فلم يحفظ شيء حتى لا تضيع تعديلاته:\n%2\n"
                          "تعديلاتك باقية على الشاشة: اضغط «حفظ» مرة أخرى لتكتبها فوق تعديلاته، "
                          "أو اعرض البطاقة من جديد لترى ما حفظه.")
        .arg(cardNumber)
        .arg(lines.join(QLatin1Char('\n')));
}

} // namespace CardMerge
