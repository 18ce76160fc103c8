#pragma once

#include <QList>
#include <QString>

class CardClassList;
class CardFilesGrid;
class CardTextsGrid;
class QAction;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The widgets of the card dialog (dialog 170), built and laid out on it with nothing connected.
//
// The widgets are children of the dialog, made in the order of its tab chain, each with the
// object name of its control (tests and the accessibility tools find them by it); every field
// is its label's buddy. The two grids share one place (pages: files first, texts second).
struct CardForm
{
    QLineEdit *numberEdit = nullptr; // 1000
    QPushButton *showButton = nullptr; // 1048
    QDateEdit *dateEdit = nullptr;   // 1037
    QLineEdit *nameEdit = nullptr;   // 1001
    QLineEdit *notesEdit = nullptr;  // 1002
    QLineEdit *editorEdit = nullptr; // 1003
    CardClassList *classList = nullptr;
    CardFilesGrid *filesGrid = nullptr;
    CardTextsGrid *textsGrid = nullptr;
    QStackedWidget *pages = nullptr;
    QRadioButton *filesRadio = nullptr; // 1005
    QRadioButton *textsRadio = nullptr; // 1006
    QPushButton *filesButton = nullptr; // 1039, with the files menu
    QMenu *filesMenu = nullptr;         // 174
    QAction *browseAction = nullptr;    // 32922
    QAction *scannerAction = nullptr;   // 32825
    QAction *folderAction = nullptr;    // 32923
    QAction *searchAction = nullptr;    // 32924
    QPushButton *memoButton = nullptr;
    QPushButton *newButton = nullptr;    // 1043
    QPushButton *addButton = nullptr;    // 1040
    QPushButton *editButton = nullptr;   // 1042
    QPushButton *deleteButton = nullptr; // 1041
    QList<QPushButton *> navigationButtons; // 1045, 1047, 1046, 1044: first, previous, next, last
    QLabel *statusLine = nullptr;

    static constexpr int FilesPage = 0;
    static constexpr int TextsPage = 1;

    // Builds the widgets on dialog and sets its layout; editText is the edit button's caption.
    static CardForm build(QDialog *dialog, const QString &editText);
};
