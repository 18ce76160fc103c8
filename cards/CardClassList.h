#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class CGridCtrl;

// The card's class list (grid 93): one header row and up to six classes, each with its code
// (column 0, also the fixed column), the code again (hidden column 1) and its name
// (column 2). The class marks of the card are ClassMarks::marksOf(codes()).
//
// Changes by double-click follow the card dialog's editing state, which the dialog hands in
// with setEditingPredicate(): while it holds, a double-click on the header row asks for the
// class picker (pickerRequested) and one on a class removes it. A class picked in the picker
// is added at any time (pickClass). Messages go through showMessage(), which tests override.
class CardClassList : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardClassList)

public:
    static constexpr int GridId = 93;

    explicit CardClassList(QWidget *parent = nullptr);

    CGridCtrl *grid() const { return m_grid; }

    void setEditingPredicate(std::function<bool()> isEditing);

    // Adds a class unless the card has six already (returns an empty text: nothing to show)
    // or has one with the same numeric code (returns "التصنيف موجود"); an added class
    // returns an empty text too.
    QString addClass(const QString &code, const QString &name);

    // A class of a stored card as ShowCard lists it: code in columns 0 and 1, no checks.
    void appendShownClass(const QString &code, const QString &name);

    // appendShownClass with the name looked up in table Class of dataDir by the code's numeric
    // value (empty when no class has it). Returns the database's explanation when the lookup
    // failed (the class is listed without a name), else an empty text.
    QString addClassByCode(const QString &dataDir, const QString &code);

    QStringList codes() const; // column 0, top to bottom
    int classCount() const;
    void clear(); // header row only

public Q_SLOTS:
    // A class double-clicked in the picker: addClass, and its message shown.
    void pickClass(const QString &code, const QString &name);

Q_SIGNALS:
    // The header row was double-clicked while the card is being edited: refill and show the
    // class picker.
    void pickerRequested();

protected:
    virtual void showMessage(const QString &text);

private:
    bool isEditing() const;
    void appendRow(const QString &code, const QString &hiddenCode, const QString &name);

    CGridCtrl *m_grid = nullptr;
    std::function<bool()> m_isEditing;
};
