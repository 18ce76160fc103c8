#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// One row of table Class as the classification dialog shows it.
struct ClassRow
{
    int sn = 0;
    QString code;        // s1, as typed
    int codeValue = 0;   // n5
    QString name;        // s2
    QString notes;       // s3
    int parentValue = 0; // n14: the parent's numeric code, 0 under the root
    QString parentCode;  // n11: the parent's code text, "main" under the root
    QString parentName;  // n12
    int depth = 0;       // n15: 1 under the root
    int number = 0;      // n13: the number field when the class was saved

    friend bool operator==(const ClassRow &, const ClassRow &) = default;
};

// The fields of the classification dialog that Add and Modify save, as typed.
struct ClassEntry
{
    QString parentCode; // the parent code field; empty or 0 for the root
    QString parentName; // the parent-name field
    QString code;
    QString name;
    QString notes;
    QString number; // the number field: the shown class's sn, empty after New
};

// Where a new or modified class goes in the tree, worked out from the parent code field.
struct ParentResolution
{
    int value = 0;      // numeric value of the parent code field (stored in n14)
    QString name;       // the parent name to store in n12 ("الارشيف" at the root)
    QString codeText;   // the parent's own code (n11), "main" at the root or for an unknown parent
    int level = 0;      // the parent's depth; 0 at the root or for an unknown parent
};

// The outcome of an operation of the classification dialog. message is the text to show (the
// dialog's fixed texts; set on success too where the dialog confirms, as after a delete);
// detail is the engine's explanation of a failed read or write, when there is one.
struct ClassResult
{
    bool ok = false;
    std::optional<ClassRow> row; // the class the operation shows, added or changed
    QString message;
    QString detail;
};

// The classification hierarchy in table Class and the operations of the classification
// dialog on it, with no widgets. Every call opens its record sets and closes them before it
// returns. Codes typed by the user reach the database only as bound parameters: their numeric
// value for n5 and n14; a class mark is searched in FILESERVER as exact text.
class ClassificationStore final
{
public:
    static const QString RootName;      // "الارشيف": the parent name of a top-level class
    static const QString RootCode;      // "main": the parent code text of a top-level class
    static const QString FirstMessage;  // "هذا هو التصنيف الأول": Previous at the first class
    static const QString LastMessage;   // "هذا هو التصنيف الأخير": Next at the last class
    static const QString RefusedMessage; // a new or changed code that another class has
    static const QString SaveFailedMessage; // any other refused insert or update
    static const QString HasCardsMessage; // "توجد وثائق فرعية"
    static const QString DeletedMessage;  // "تم الحذف"
    static const QString NoSuchCodeMessage;
    static const QString NoSuchNumberMessage;
    static const QString InvalidCodeMessage; // a new or changed code that is not digits only
    static const QString ZeroCodeMessage;    // a new or changed code with a leading zero, or 0
    // Modify refused because another administrator changed the class since it was shown: a
    // field changed here and there, or (ChangedCodeMessage) a new code for a changed class.
    static const QString ChangedMeanwhileMessage;
    static const QString ChangedCodeMessage;

    explicit ClassificationStore(const QString &dataDir);

    // What the classification dialog's status line says after a stored Add, Modify, Delete.
    static QString addedMessage(const ClassRow &row);
    static QString modifiedMessage(const ClassRow &row);
    static QString deletedMessage(const ClassRow &row);

    // Every class in sn order; empty with the reason in *error when the table cannot be read.
    QList<ClassRow> loadAll(QString *error = nullptr) const;

    // The class with record number sn.
    ClassResult show(int sn) const;

    // Navigation by record number. number is the number field (its leading digits count; an
    // empty field counts as 0). previous() at the first class and next() at the last one fail
    // with FirstMessage / LastMessage.
    ClassResult first() const;
    ClassResult last() const;
    ClassResult previous(const QString &number) const;
    ClassResult next(const QString &number) const;

    // The parent name for a parent code field that the user has left: the name of the first
    // class (in sn order) with that numeric code, "الارشيف" when the value is 0, none when no
    // class has the code (the field then keeps what it holds). *error is set when the table
    // cannot be read.
    std::optional<QString> parentName(const QString &parentCode, QString *error = nullptr) const;

    // Parent resolution shared by add() and modify(); none with *error when the table cannot
    // be read.
    std::optional<ParentResolution> resolveParent(const QString &parentCode,
                                                  const QString &parentName,
                                                  QString *error = nullptr) const;

    // Inserts a class under the resolved parent and stores its own sn in s4, both or neither.
    // A code that is not digits only (ClassMarks::checkCode) fails with InvalidCodeMessage,
    // one with a leading zero or 0 itself with ZeroCodeMessage; either writes nothing. A
    // refused write leaves the table unchanged: a code that another class has fails with
    // RefusedMessage alone; any other refusal (a locked or damaged file, ...) with
    // SaveFailedMessage and the engine's text in detail.
    ClassResult add(const ClassEntry &entry) const;

    // Changes the class whose sn stands in entry.number from shown (the class as the dialog
    // showed it) to the entry, writing only what differs between the two: the code (with n5),
    // the name, the notes, the parent (n14, n11, n12 and n15 from the resolved parent, when the
    // parent code or name differ), and n13. What another administrator changed meanwhile in
    // the other fields stays. A field changed here that was also changed elsewhere since shown
    // (to another value) fails with ChangedMeanwhileMessage; a changed code fails with
    // ChangedCodeMessage when anything of the class changed since shown, since the cards'
    // marks follow the code. Either writes nothing. The check and the write are one
    // transaction. A changed code is checked as for add(); an unchanged code stored earlier in
    // another form is kept. Refused writes as for add(). Success carries the class as stored.
    ClassResult modify(const ClassEntry &entry, const ClassRow &shown) const;

    // Deletes the class that code names: of the classes whose numeric code is that of code,
    // the one whose stored code is code itself, otherwise the first in sn order. A card that
    // carries the mark of that class's stored code (exact text) refuses the delete with
    // HasCardsMessage. A code that names no class fails with NoSuchCodeMessage. Subclasses are
    // left as they are. Success carries the deleted row and DeletedMessage.
    ClassResult remove(const QString &code) const;

    // Whether the filter hides a grid row with this class name: every name that does not
    // contain the filter text (case-sensitive); an empty filter hides none.
    static bool isFilteredOut(const QString &name, const QString &filter);

private:
    // The failure of a refused write of code by the class sn (0 for a new class): the
    // repeated code when another class has that code, otherwise the engine's text.
    ClassResult refusal(const QString &code, int sn, const QString &detail) const;
    ClassResult showFirstOf(const QString &sql, const QVariantList &params, bool last,
                            const QString &emptyMessage) const;

    QString m_dataDir;
};
