/*
 * Creates the widgets of the card dialog, lays them out and hands back their pointers in a
 * CardForm. The order is fixed by use: fields come before the labels that point to them, pages
 * before the stack that holds them, and all widgets before the main layout. No signals are
 * connected and no page button is checked here, so the behaviour is up to the caller. Since no tab
 * order is set, Tab follows the order in which the widgets are created.
 */
#include "CardForm.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

#include "CGridCtrl.h"
#include "CardClassList.h"
#include "CardFilesGrid.h"
#include "CardTextsGrid.h"
#include "DateField.h"

namespace {

// The dialog is the parent and deletes the field; the object name lets other code find it with
// findChild().
QLineEdit *makeEdit(QDialog *dialog, const char *objectName)
{
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QPushButton *makeButton(QDialog *dialog, const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    // Enter never presses a button for the user: the dialog ignores it.
    button->setAutoDefault(false);
    return button;
}

// The command number is stored twice, in the object name (32922 gives "action32922") for lookup
// and in data() so that one handler can tell the actions apart.
QAction *addCommand(QMenu *menu, int command, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QStringLiteral("action%1").arg(command));
    action->setData(command);
    return action;
}

} // namespace

// The form is returned by value, but it holds plain pointers to widgets owned by the dialog, so
// they must not be used after the dialog is destroyed. The edit button's caption comes from the
// caller.
CardForm CardForm::build(QDialog *dialog, const QString &editText)
{
    CardForm f;
    // Widths are counted in average characters so that they follow the dialog's font: at 7 pixels
    // a character, the number field is at most 84 wide and the name field at least 252.
    const int charWidth = dialog->fontMetrics().averageCharWidth();

    // Fields.
    f.numberEdit = makeEdit(dialog, "edit1000");
    // Keeps typed numbers between 0 and the largest int, so that a complete entry converts without
    // overflow. An empty field can still occur while typing, because the validator treats it as
    // unfinished, not as wrong.
    f.numberEdit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), f.numberEdit));
    f.numberEdit->setMaximumWidth(charWidth * 12);
    f.showButton = makeButton(dialog, "button1048", QStringLiteral("عرض"));
    f.dateEdit = new DateField(QDate::currentDate(), dialog);
    f.dateEdit->setObjectName(QStringLiteral("date1037"));
    f.nameEdit = makeEdit(dialog, "edit1001");
    f.notesEdit = makeEdit(dialog, "edit1002");
    f.editorEdit = makeEdit(dialog, "edit1003");
    f.nameEdit->setMinimumWidth(charWidth * 36);

    auto *fields = new QGridLayout;
    // The buddy ties the label to its field for keyboard shortcuts and screen readers, so the
    // field must already exist when this is called.
    const auto label = [dialog](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, dialog);
        l->setBuddy(buddy);
        return l;
    };
    // Number, show button and date share one cell of the grid layout, which leaves the fields
    // below free to use the full width.
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(f.numberEdit);
    numberRow->addWidget(f.showButton);
    numberRow->addSpacing(charWidth * 3);
    numberRow->addWidget(label(QStringLiteral("تاريخ"), f.dateEdit));
    numberRow->addWidget(f.dateEdit);
    numberRow->addStretch();
    fields->addWidget(label(QStringLiteral("التسلسل:"), f.numberEdit), 0, 0);
    fields->addLayout(numberRow, 0, 1);
    fields->addWidget(label(QStringLiteral("اسم البطاقة *:"), f.nameEdit), 1, 0);
    fields->addWidget(f.nameEdit, 1, 1);
    fields->addWidget(label(QStringLiteral("ملاحظات:"), f.notesEdit), 2, 0);
    fields->addWidget(f.notesEdit, 2, 1);
    fields->addWidget(label(QStringLiteral("المحرر:"), f.editorEdit), 3, 0);
    fields->addWidget(f.editorEdit, 3, 1);
    // Row 4 is empty and takes up spare height, which keeps the four field rows together at the
    // top.
    fields->setRowStretch(4, 1);

    // The class list and the two grids; the grids share one place.
    f.classList = new CardClassList(dialog);
    f.classList->setObjectName(QStringLiteral("classList93"));
    f.filesGrid = new CardFilesGrid(dialog);
    f.filesGrid->setObjectName(QStringLiteral("filesGrid94"));
    f.filesGrid->grid()->setToolTip(QStringLiteral("ملفات البطاقة. انقر نقرا مزدوجا على رقم سطر ملف محفوظ لفتح مذكرته "
                                                   "(أو حدده واضغط «مذكرة الملف»)؛ وبالزر الأيمن أوامر السطر"));
    f.textsGrid = new CardTextsGrid(dialog);
    f.textsGrid->setObjectName(QStringLiteral("textsGrid95"));
    f.pages = new QStackedWidget(dialog);
    // The order of adding sets the page indexes: 0 for files, 1 for texts. The first page added is
    // the one shown at the start.
    f.pages->addWidget(f.filesGrid);
    f.pages->addWidget(f.textsGrid);
    f.pages->setMinimumHeight(330);

    // Page switch, the files menu button and the memo button.
    f.filesRadio = new QRadioButton(QStringLiteral("ملفات"), dialog);
    f.filesRadio->setObjectName(QStringLiteral("radio1005"));
    f.textsRadio = new QRadioButton(QStringLiteral("نصوص"), dialog);
    f.textsRadio->setObjectName(QStringLiteral("radio1006"));
    f.filesButton = makeButton(dialog, "button1039", QStringLiteral("ملفات"));
    f.filesMenu = new QMenu(dialog);
    f.filesMenu->setObjectName(QStringLiteral("menu174"));
    f.browseAction = addCommand(f.filesMenu, 32922, QStringLiteral("استعراض"));
    f.scannerAction = addCommand(f.filesMenu, 32825, QStringLiteral("سكانر"));
    f.folderAction = addCommand(f.filesMenu, 32923, QStringLiteral("مجلد"));
    f.searchAction = addCommand(f.filesMenu, 32924, QStringLiteral("بحث ..."));
    // With a menu set, pressing the button opens it, so the commands are received from the actions
    // and not from the button's click.
    f.filesButton->setMenu(f.filesMenu);
    const QString memoText = QStringLiteral("مذكرة الملف");
    f.memoButton = makeButton(dialog, "memoButton", memoText);
    f.memoButton->setAccessibleName(memoText);
    f.memoButton->setToolTip(QStringLiteral("يفتح مذكرة الملف المحدد من البطاقة المعروضة "
                                            "(أو انقر نقرا مزدوجا على رقم سطره)"));

    // Commands.
    f.newButton = makeButton(dialog, "button1043", QStringLiteral("جديد"));
    f.addButton = makeButton(dialog, "button1040", QStringLiteral("اضافة"));
    f.editButton = makeButton(dialog, "button1042", editText);
    f.deleteButton = makeButton(dialog, "button1041", QStringLiteral("حذف"));
    // The order is first, previous, next, last, and the layout below places them in this order.
    // The numbers in the object names do not run the same way, so code that uses an index must go
    // by the position.
    f.navigationButtons = {makeButton(dialog, "button1045", QStringLiteral("الاول")),
                           makeButton(dialog, "button1047", QStringLiteral("سابق")),
                           makeButton(dialog, "button1046", QStringLiteral("تالي")),
                           makeButton(dialog, "button1044", QStringLiteral("الاخير"))};

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(f.classList);
    auto *pageRow = new QHBoxLayout;
    pageRow->addWidget(f.filesRadio);
    pageRow->addWidget(f.textsRadio);
    pageRow->addSpacing(charWidth * 3);
    pageRow->addWidget(f.filesButton);
    pageRow->addWidget(f.memoButton);
    pageRow->addStretch();
    auto *commands = new QHBoxLayout;
    for (QPushButton *button : {f.newButton, f.addButton, f.editButton, f.deleteButton})
        commands->addWidget(button);
    // The stretch separates the card commands from the navigation buttons and pushes the two
    // groups to opposite ends of the row.
    commands->addStretch();
    for (QPushButton *button : std::as_const(f.navigationButtons))
        commands->addWidget(button);
    f.statusLine = new QLabel(dialog);
    f.statusLine->setObjectName(QStringLiteral("statusLine"));
    f.statusLine->setAccessibleName(QStringLiteral("سطر الحالة"));
    // A long note wraps onto more lines instead of forcing the dialog wider.
    f.statusLine->setWordWrap(true);

    // Built on the dialog, this becomes its layout and takes ownership of the rows added to it.
    // The pages have the only stretch factor, so extra height goes to the grids.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(pageRow);
    layout->addWidget(f.pages, 1);
    layout->addLayout(commands);
    layout->addWidget(f.statusLine);
    return f;
}
