#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPersistentModelIndex>

#include <optional>

#include "CFileOps.h"
#include "CardActions.h"
#include "CardFilesGrid.h"
#include "CardForm.h"
#include "CardStore.h"
#include "CardTextsGrid.h"
#include "CardTypes.h"
#include "LoginUser.h"

class CClassPickerDlg;
class MovrelLauncher;
class CardDescriptionFill;
class CProgressDlg;

// Card dialog (dialog 170): composes, shows, edits and deletes document cards. Modeless and
// long-lived: the main frame creates it hidden and shows it on command; Escape and the close
// box only hide it, so a card being composed waits there. The card-level rules live in
// CardStore, Add and Save from their checks to the release of the lock in CardActions (which
// stores through CardWriter), the widgets are built by CardForm; this class keeps the state
// (composing, viewing, editing, and g_bCardEditing), shows and edits the values, and shows the
// messages.
//
// Add and Save (CardActions) take the card-counter lock for their whole work and hand the
// copy list to COM/movrel before letting it go; while they wait for the lock, every command of
// the dialog is refused, so neither can start twice. No box is open while the lock is held:
// Save asks its questions before taking it, and messages are shown after letting it go.
// The wait lets other windows run, so whatever they ask of the card meanwhile (a card to
// show, a class picked, files handed over) is refused too: the card stored is the one the
// user had when pressing Add or Save. The refusal is noted in the status line at once and
// shown as BusyMessage when the store has ended.
class CCardDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCardDlg)

public:
    // Add's and Save's own texts, named here too for those who drive the dialog.
    static constexpr const QString &ChooseClassMessage = CardActions::ChooseClassMessage;
    static constexpr const QString &ConfirmSaveQuestion = CardActions::ConfirmSaveQuestion;
    static constexpr const QString &OnShowMessage = CardActions::OnShowMessage;
    static const QString ConfirmDeleteQuestion; // "متأكد من حذف البطاقة", then " رقم " and the number
    static const QString DeletedMessage;       // "تم الحذف"
    static const QString ConfirmCaption;       // "تأكيد"
    static const QString EditText;             // "تعديل"
    static const QString SaveText;             // "حفظ"
    // A request refused while Add or Save stores a card.
    static const QString BusyMessage; // "البطاقة مشغولة بحفظ بطاقة، أعد الطلب بعد انتهاء الحفظ"
    // The status line after a stored Add or Save; %1 is the card's number.
    static const QString AddedNote;
    static const QString SavedNote;
    // The captions of the progress windows: the copy of a stored card's files, «ادخال النص».
    static const QString StoreProgressCaption; // "حفظ ملفات البطاقة"
    static const QString EnterTextCaption;     // "ادخال النص"

    enum class State { Composing, Viewing, Editing };

    // The dialog keeps a reference to the application's CurrentUser, as the class picker does,
    // so that both read the same class list; that record must outlive the dialog.
    CCardDlg(const QString &appDir, const QString &dataDir, const QString &serverDir,
             const LoginUser &currentUser, CClassPickerDlg *picker, QWidget *parent = nullptr);
    CCardDlg(const QString &appDir, const QString &dataDir, const QString &serverDir,
             const LoginUser &&currentUser, CClassPickerDlg *picker, QWidget *parent = nullptr) = delete;
    ~CCardDlg() override;

    // Set while a new card is composed or a shown card is edited: class-list changes and the
    // row-delete commands (32929, 32938) are allowed only then.
    bool isCardEditing() const { return g_bCardEditing; }
    State state() const { return m_state; }

    // Loads and shows a card (navigation, "عرض", the report view). A number that no row
    // carries changes nothing; a card outside the user's classes shows nothing but its
    // number, with a message. Refused while Add or Save stores a card.
    void ShowCard(int number);

    // Why files or texts handed over now would not be taken, for the window that hands them
    // to say: BusyMessage while Add or Save stores a card, the OnShowMessage text while a
    // stored card is only on show (a new card is composed after "جديد", a stored one is
    // changed after "تعديل"); empty when they are taken.
    QString handOverRefusal() const;

    // Appends rows that other windows hand to the card (not yet archived); renumbers. False
    // when refused (handOverRefusal() says why): the rows were not taken.
    bool appendAttachments(const QList<AttachmentRow> &rows);
    // Appends new text rows (title and text of each) after the texts grid's rows, numbered on
    // from its last row, for Add or Save to store. False when refused (handOverRefusal() says
    // why): the rows were not taken.
    bool appendTexts(const QList<TextRow> &rows);
    // Appends files and folders found elsewhere (the file finder, a drop from the file
    // manager) as the browse and folder commands do: each file after the duplicate check
    // against the rows so far, with its messages, a saved web page with its "_files" folder;
    // a folder as a folder row. Then renumbers, also when paths is empty. False when refused
    // (handOverRefusal() says why): nothing was taken.
    bool appendFiles(const QStringList &paths);

    // At start-up: hands to the copy program a copy list that an earlier run wrote and never
    // handed over (see PendingCopyList). Empty, or the message for the user that names the
    // cards and items still waiting to be copied.
    QString handOverLeftCopies();

    CardClassList *classList() const { return m_form.classList; }
    CardFilesGrid *filesGrid() const { return m_form.filesGrid; }
    CardTextsGrid *textsGrid() const { return m_form.textsGrid; }

public Q_SLOTS:
    void newCard();      // 1043
    void addCard();      // 1040
    void editOrSave();   // 1042
    void deleteCard();   // 1041
    void showFirst() { navigate(m_store.first()); }                       // 1045
    void showPrevious() { navigate(m_store.previous(typedNumber())); }    // 1047
    void showNext() { navigate(m_store.next(typedNumber())); }            // 1046
    void showLast() { navigate(m_store.last()); }                         // 1044
    void showTyped() { navigate({typedNumber(), QString()}); }            // 1048

    // Row commands forwarded by the main frame to the grids, which decide what they may do.
    void viewAttachment() { m_form.filesGrid->viewFocused(); }          // 32928
    void deleteAttachment() { m_form.filesGrid->deleteFocused(); }      // 32929
    void enterAttachmentText() { m_form.filesGrid->enterTextFocused(); } // 32964
    void viewText() { m_form.textsGrid->viewText(); }                   // 32937
    void deleteText() { m_form.textsGrid->deleteRow(); }                // 32938
    void editText() { m_form.textsGrid->editText(); }                   // 32939

Q_SIGNALS:
    // The memo of an archived item of the card on show: column 0 of its row was
    // double-clicked, or the memo button was pressed with its row selected.
    void memoRequested(int rowKey, int itemNumber, int cardNumber);
    // The files menu's search item (32924): the file finder, which hands its files back
    // through appendFiles().
    void finderRequested();
    // The files menu's scanner item (32825): the frame scans into the image viewer.
    void scannerRequested();

protected:
    // Shows a message modally. Tests override these three to capture texts and answer.
    virtual void showMessage(const QString &text);
    // Yes/No with the question icon and the caption "تأكيد"; true for Yes.
    virtual bool confirm(const QString &question);
    // The question before a read-only stored copy is deleted on Save.
    virtual CFileOps::Answer askReadOnly(const QString &question);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setState(State state);
    // Off while Add or Save waits for or holds the lock; on restores the state's buttons.
    void setCommandsEnabled(bool enabled);
    void setPage(int page);
    int typedNumber() const;
    // The card whose stored items the attachment grid lists: the card being edited, else the
    // card on show (0 while composing). Never the number typed since.
    int cardOnShow() const;
    // The memo button follows the focused attachment row.
    void updateMemoButton();
    // The card on screen, for Add (number 0) and Save.
    CardDraft draftOf(int number) const;
    // New's clearing: proposed number (unless propose is false), empty fields and lists, one
    // empty text row.
    void clearCard(bool propose = true);
    // ShowCard without showing its message: the text to show, empty when there is none.
    QString showCard(int number);
    void navigate(const CardNavigation &step);
    // A request from outside while Add or Save is busy is refused: noted now, BusyMessage
    // once the store has ended. True when refused.
    bool refuseIfBusy();
    // Files or texts handed over are refused while busy (as refuseIfBusy) and while a stored
    // card is only on show (noted in the status line; the handing window says it). True when
    // refused.
    bool refuseHandOver();
    // The files menu's commands and a drop on the grid add files only where a hand-over
    // would be taken; otherwise the refusal is shown (while busy, as refuseIfBusy). True
    // when they may go on.
    bool mayAddFiles();
    // Leaves the busy state; returns the messages owed for what was refused meanwhile and
    // hands an extracted text that arrived meanwhile to its row.
    QStringList endBusy();
    // The status line: notes that need no answer. An empty text clears it.
    void setNote(const QString &text);
    ArchiveContext archiveContext() const;
    // What Add and Save ask of this window: its questions, the busy state, the wait for the
    // lock and the showing of the stored card.
    CardActions::Hooks storingHooks();
    // The state after an Add or Save and its messages, shown once the lock is free.
    void endStoring(const CardActionResult &result);
    void showMessages(const QStringList &texts);
    // Shows the card just stored, in the viewing state; when it cannot be shown, its number
    // stays in the sequence field and the message says that it was stored.
    void showStoredCard(int number, QStringList *messages);
    // Edit: the shown card becomes the card that Save writes; what it shows now is what its
    // user may change and remove.
    void startEditing(int number);

    QString m_appDir;
    QString m_dataDir;
    QString m_serverDir;
    const LoginUser &m_user;
    CardStore m_store;
    CClassPickerDlg *m_picker = nullptr;

    bool g_bCardEditing = false;
    State m_state = State::Composing;
    bool m_busy = false;          // Add or Save holds or awaits the lock
    int m_shownNumber = 0;        // the card on show, 0 while composing or when none is
    bool m_shownPermitted = true; // the shown card's items are visible to the user
    int m_editedNumber = 0;       // the card that Save writes
    // The card on show as it was loaded (empty for a refused card).
    CardView m_shownView;
    // The card as it was at Edit, with the item and text rows this dialog stored since: Save
    // writes only what differs from it and deletes only among its rows, so what another
    // workstation changed or added meanwhile stays.
    CardBaseline m_baseline;
    bool m_refusedWhileBusy = false;  // something was refused during the current Add or Save
    QString m_deferredMessage;    // a failure while hidden, shown when the dialog is shown

    CardForm m_form;
    MovrelLauncher *m_movrel = nullptr;
    CProgressDlg *m_copyProgress = nullptr;
    CProgressDlg *m_textProgress = nullptr;
    // The text read off a file row goes to that row, wherever it now is; when the row has left
    // the grid (deleted, or another card, New, Add or Save emptied it) it is dropped with a note.
    CardDescriptionFill *m_fill = nullptr;
};
