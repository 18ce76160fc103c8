#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class CGridCtrl;
class QMenu;
class QPushButton;

// The card's class list (grid 93): one header row and up to six classes, each with its code
// (column 0, also the fixed column), the code again (hidden column 1) and its name
// (column 2). The class marks of the card are ClassMarks::marksOf(codes()).
//
// Changes follow the card dialog's editing state, which the dialog hands in with
// setEditingPredicate(): while it holds, the button "إضافة تصنيف", the context menu or a
// double-click on the header row ask for the class picker (pickerRequested), and the button
// "إزالة التصنيف", the context menu or a double-click on a class remove that class once the
// user has confirmed. A class picked in the picker is added at any time (pickClass). Messages
// and the question go through showMessage() and confirm(), which tests override.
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
    QStringList names() const; // column 2, same order
    int classCount() const;
    void clear(); // header row only

    // The two buttons follow the editing state and the selected class; the card dialog calls
    // this whenever its state changes.
    void updateActions();
    // Adds "إضافة تصنيف..." and "إزالة التصنيف" (for the selected class) to menu, enabled as
    // the buttons are.
    void populateContextMenu(QMenu *menu);

public Q_SLOTS:
    // A class double-clicked in the picker: addClass, and its message shown.
    void pickClass(const QString &code, const QString &name);
    // While editing: the picker is asked for.
    void requestPicker();
    // While editing: removes the class of this row after the user confirmed; true when removed.
    bool removeClassAt(int row);

Q_SIGNALS:
    // The header row was double-clicked while the card is being edited: refill and show the
    // class picker.
    void pickerRequested();

protected:
    virtual void showMessage(const QString &text);
    // Yes/No with the question icon; true for Yes.
    virtual bool confirm(const QString &question);

private:
    bool isEditing() const;
    void appendRow(const QString &code, const QString &hiddenCode, const QString &name);

    CGridCtrl *m_grid = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    std::function<bool()> m_isEditing;
};
