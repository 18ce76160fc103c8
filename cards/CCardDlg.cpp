/*
 * Drives the card window through three states: composing a new card, viewing a stored one and
 * editing it. Commands check m_state and m_busy, then load through the store or hand a draft to
 * CardActions, which calls back through hooks to ask, lock, wait and show the result. showCard()
 * replaces what is on show, and endStoring() brings the window back after a store attempt. While
 * m_busy is set, windows still run, so requests reaching the card are refused and reported once at
 * the end. The global g_bCardEditing feeds the grids' editing predicates and must be kept in step
 * with m_state.
 */
#include "CCardDlg.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include "AttachmentPicking.h"
#include "CClassPickerDlg.h"
#include "CGridCtrl.h"
#include "CardClassList.h"
#include "CardFilesGrid.h"
#include "CardLockWaiter.h"
#include "CardTextsGrid.h"
#include "ClassMarks.h"
#include "MovrelLauncher.h"
#include "PendingCopyList.h"
#include "QuestionBox.h"
#include "CProgressDlg.h"
#include "CardDescriptionFill.h"

const QString CCardDlg::ConfirmDeleteQuestion = QStringLiteral("متأكد من حذف البطاقة");
const QString CCardDlg::DeletedMessage = QStringLiteral("تم الحذف");
const QString CCardDlg::ConfirmCaption = QStringLiteral("تأكيد");
const QString CCardDlg::EditText = QStringLiteral("تعديل");
const QString CCardDlg::SaveText = QStringLiteral("حفظ");
// endBusy() finds its own note by comparing the status line with this text, so the note must be
// set unaltered.
const QString CCardDlg::BusyMessage = QStringLiteral("البطاقة مشغولة بحفظ بطاقة، أعد الطلب بعد انتهاء الحفظ");
const QString CCardDlg::AddedNote = QStringLiteral("أضيفت البطاقة رقم %1");
const QString CCardDlg::SavedNote = QStringLiteral("حُفظت تعديلات البطاقة رقم %1");
const QString CCardDlg::StoreProgressCaption = QStringLiteral("حفظ ملفات البطاقة");
const QString CCardDlg::EnterTextCaption = QStringLiteral("ادخال النص");

namespace {

// %1 is the card number and %2 the reason from the failed load.
const QString StoredNotShownMessage =
    QStringLiteral("حفظت البطاقة رقم %1، ولكن تعذر عرضها الآن: %2\nاضغط «عرض» لعرضها فيما بعد.");
const QString WaitingForDatabaseNote =
    QStringLiteral("قاعدة بيانات الأرشيف مشغولة بعمل محطة أخرى: تحفظ البطاقة حين تفرغ، أو اضغط «الغاء» في نافذة الانتظار");

} // namespace

CCardDlg::CCardDlg(const QString &appDir, const QString &dataDir, const QString &serverDir,
                   const LoginUser &currentUser, CClassPickerDlg *picker, QWidget *parent)
    : QDialog(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_serverDir(serverDir)
    , m_user(currentUser)
    , m_store(dataDir, serverDir)
    , m_picker(picker)
{
    setObjectName(QStringLiteral("dialog170"));
    setWindowTitle(QStringLiteral("بطاقة"));
    setModal(false);
    m_form = CardForm::build(this, EditText);

    // Read at the moment of each question, so the freeze hook, which clears the flag, takes effect
    // in the lists at once without a call to them.
    const auto isEditing = [this] { return g_bCardEditing; };
    m_form.classList->setEditingPredicate(isEditing);
    m_form.filesGrid->setEditingPredicate(isEditing);
    // Gives 0 while a new card is composed, the card being edited while editing, and otherwise the
    // card on show if the user may see it.
    m_form.filesGrid->setCardNumberProvider([this] { return cardOnShow(); });
    m_form.textsGrid->setDataDir(m_dataDir);
    m_form.textsGrid->setAppDir(m_appDir);
    m_form.textsGrid->setEditingPredicate(isEditing);

    connect(m_form.showButton, &QPushButton::clicked, this, &CCardDlg::showTyped);
    connect(m_form.newButton, &QPushButton::clicked, this, &CCardDlg::newCard);
    connect(m_form.addButton, &QPushButton::clicked, this, &CCardDlg::addCard);
    connect(m_form.editButton, &QPushButton::clicked, this, &CCardDlg::editOrSave);
    connect(m_form.deleteButton, &QPushButton::clicked, this, &CCardDlg::deleteCard);
    connect(m_form.navigationButtons.at(0), &QPushButton::clicked, this, &CCardDlg::showFirst);
    connect(m_form.navigationButtons.at(1), &QPushButton::clicked, this, &CCardDlg::showPrevious);
    connect(m_form.navigationButtons.at(2), &QPushButton::clicked, this, &CCardDlg::showNext);
    connect(m_form.navigationButtons.at(3), &QPushButton::clicked, this, &CCardDlg::showLast);
    connect(m_form.browseAction, &QAction::triggered, this, [this] {
        if (mayAddFiles())
            m_form.filesGrid->pickFiles();
    });
    // The frame scans: its pages open in the image viewer, from where they come to the card.
    connect(m_form.scannerAction, &QAction::triggered, this, &CCardDlg::scannerRequested);
    connect(m_form.folderAction, &QAction::triggered, this, [this] {
        if (mayAddFiles())
            m_form.filesGrid->pickFolder();
    });
    connect(m_form.searchAction, &QAction::triggered, this, [this] {
        if (mayAddFiles())
            emit finderRequested();
    });
    // Files dropped from the file manager come as the browse command's.
    // Queued: the boxes it may show are not opened inside the drop, which the file manager
    // waits for.
    connect(
        m_form.filesGrid, &CardFilesGrid::filesDropped, this,
        [this](const QStringList &paths) {
            if (!mayAddFiles())
                return;
            const AttachmentPicking::DroppedPaths dropped = AttachmentPicking::sortDropped(paths);
            appendFiles(dropped.taken);
            if (!dropped.refused.isEmpty())
                showMessage(dropped.refused);
        },
        Qt::QueuedConnection);
    // toggled() also fires for the button being switched off; only the one switched on chooses the
    // page.
    connect(m_form.filesRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setPage(CardForm::FilesPage);
    });
    connect(m_form.textsRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setPage(CardForm::TextsPage);
    });
    // A memo belongs to a stored card, so the request is dropped while there is no card number to
    // attach it to.
    connect(m_form.filesGrid, &CardFilesGrid::memoRequested, this, [this](int rowKey, int itemNumber) {
        if (cardOnShow() > 0)
            emit memoRequested(rowKey, itemNumber, cardOnShow());
    });
    connect(m_form.memoButton, &QPushButton::clicked, this, [this] {
        const int row = m_form.filesGrid->grid()->currentRow();
        if (row < 0 || row >= m_form.filesGrid->rowCount() || cardOnShow() <= 0)
            return;
        // Only an archived row has the stored key and item number that a memo is addressed by.
        const AttachmentRow item = m_form.filesGrid->rowAt(row);
        if (item.archived)
            emit memoRequested(item.rowKey, item.itemNumber, cardOnShow());
    });
    connect(m_form.filesGrid->grid(), &QTableWidget::currentCellChanged, this, &CCardDlg::updateMemoButton);
    // Removing rows can change what the current row stands for, so the button is worked out again
    // then too.
    connect(m_form.filesGrid->grid()->model(), &QAbstractItemModel::rowsRemoved, this, &CCardDlg::updateMemoButton);

    if (m_picker) {
        // The picker is a window of its own and can deliver a class while the card is being
        // stored; that pick is refused rather than added to a card already read.
        connect(m_picker, &CClassPickerDlg::classPicked, this, [this](const QString &code, const QString &name) {
            if (!refuseIfBusy())
                m_form.classList->pickClass(code, name);
        });
        connect(m_form.classList, &CardClassList::pickerRequested, m_picker, &CClassPickerDlg::refreshAndShow);
    }

    m_movrel = new MovrelLauncher(m_appDir, this);
    connect(m_movrel, &MovrelLauncher::finished, this, [this](const QStringList &, const QString &message) {
        if (!message.isEmpty())
            showMessage(message);
    });
    // Made after what they watch, so destroyed after it.
    m_copyProgress = new CProgressDlg(StoreProgressCaption, this);
    m_movrel->watch(MovrelLauncher::List::Archive, m_copyProgress);
    m_fill = new CardDescriptionFill(m_appDir, this);
    m_textProgress = new CProgressDlg(EnterTextCaption, this);
    m_fill->setProgress(m_textProgress);
    connect(m_form.filesGrid, &CardFilesGrid::enterTextRequested, this, [this](int row) {
        // start() reports through error when it cannot begin; later results and failures arrive by
        // the signals connected below.
        QString error;
        if (!m_fill->start(m_form.filesGrid->grid()->model()->index(row, 0), m_form.filesGrid->rowAt(row).name,
                           m_form.filesGrid->pathAt(row), &error))
            showMessage(error);
    });
    connect(m_fill, &CardDescriptionFill::textReady, m_form.filesGrid, &CardFilesGrid::setDescription);
    connect(m_fill, &CardDescriptionFill::noted, this, &CCardDlg::setNote);
    connect(m_fill, &CardDescriptionFill::failed, this, &CCardDlg::showMessage);

    // After the widgets and helpers exist, because newCard() clears the lists and sets the state.
    // The window is not visible yet, so a failed number proposal is kept for showEvent().
    newCard();
    // Hidden rather than disabled: setState() keeps enabling these buttons by state and knows
    // nothing of permissions. handOverRefusal() reads the edit button's visibility as well.
    m_form.addButton->setVisible(m_user.isGranted(Permission::Add));
    m_form.deleteButton->setVisible(m_user.isGranted(Permission::Delete));
    m_form.editButton->setVisible(m_user.isGranted(Permission::Modify));
    m_form.filesRadio->setChecked(true);
    // Called directly as well, because setChecked() emits nothing when the button was already
    // checked.
    setPage(CardForm::FilesPage);
}

CCardDlg::~CCardDlg() = default;

// The one place that derives buttons and editability from the state. Callers set m_shownNumber,
// m_shownPermitted and, for editing, m_editedNumber first, as the buttons depend on them.
void CCardDlg::setState(State state)
{
    m_state = state;
    // A card refused to the user keeps its number on show but cannot be edited or deleted.
    const bool shown = m_shownNumber > 0 && m_shownPermitted;
    m_form.addButton->setEnabled(state == State::Composing);
    m_form.editButton->setEnabled(state == State::Editing || (state == State::Viewing && shown));
    m_form.editButton->setText(state == State::Editing ? SaveText : EditText);
    m_form.deleteButton->setEnabled(state == State::Viewing && shown);
    m_form.classList->updateActions();
    updateMemoButton();
    // Save writes the card that Edit started on: the number cannot change meanwhile.
    m_form.numberEdit->setReadOnly(state == State::Editing);
    const bool editable = state != State::Viewing;
    m_form.filesGrid->setEditable(editable);
    m_form.textsGrid->setEditable(editable);
}

// Switches off everything that could alter or replace the card while it is stored, and back on
// afterwards. Enabling returns to what m_state allows instead of enabling every button.
void CCardDlg::setCommandsEnabled(bool enabled)
{
    m_form.newButton->setEnabled(enabled);
    m_form.showButton->setEnabled(enabled);
    for (QPushButton *button : std::as_const(m_form.navigationButtons))
        button->setEnabled(enabled);
    // The card being stored was read when Add or Save was pressed: it cannot change while waiting.
    m_form.filesButton->setEnabled(enabled && m_form.pages->currentIndex() == CardForm::FilesPage);
    for (QLineEdit *field : {m_form.nameEdit, m_form.notesEdit, m_form.editorEdit})
        field->setReadOnly(!enabled);
    m_form.dateEdit->setReadOnly(!enabled);
    if (enabled) {
        // Restores the three card buttons, the number field and the grids by state; in editing,
        // for example, the number stays read-only.
        setState(m_state);
        return;
    }
    for (QPushButton *button : {m_form.addButton, m_form.editButton, m_form.deleteButton})
        button->setEnabled(false);
    m_form.numberEdit->setReadOnly(true);
    m_form.filesGrid->setEditable(false);
    m_form.textsGrid->setEditable(false);
    m_form.classList->updateActions();
    updateMemoButton();
}

void CCardDlg::updateMemoButton()
{
    const int row = m_form.filesGrid->grid()->currentRow();
    // The row is checked against the files grid's own count before rowAt() is called, since the
    // current row is -1 when nothing is selected.
    m_form.memoButton->setEnabled(!m_busy && cardOnShow() > 0 && row >= 0 && row < m_form.filesGrid->rowCount()
                                  && m_form.filesGrid->rowAt(row).archived);
}

void CCardDlg::setPage(int page)
{
    // Reached from the radio buttons and from code. Checking the matching button may call this
    // once more through toggled(), and it ends there because the second check changes nothing.
    m_form.pages->setCurrentIndex(page);
    m_form.filesButton->setEnabled(page == CardForm::FilesPage);
    (page == CardForm::FilesPage ? m_form.filesRadio : m_form.textsRadio)->setChecked(true);
}

int CCardDlg::typedNumber() const
{
    return ClassMarks::codeValue(m_form.numberEdit->text().trimmed());
}

int CCardDlg::cardOnShow() const
{
    // Editing works on m_editedNumber, the card that Edit started on. Composing gives 0, because
    // clearCard() has zeroed m_shownNumber.
    if (m_state == State::Editing)
        return m_editedNumber;
    return m_shownPermitted ? m_shownNumber : 0;
}

// Copies the form as it stands, without checking it. addCard() passes 0, as the number of a new
// card comes back only in the result.
CardDraft CCardDlg::draftOf(int number) const
{
    CardDraft card;
    card.fields.number = number;
    card.fields.date = m_form.dateEdit->date();
    card.fields.name = m_form.nameEdit->text();
    card.fields.notes = m_form.notesEdit->text();
    card.fields.editor = m_form.editorEdit->text();
    card.fields.classCodes = m_form.classList->codes();
    card.classNames = m_form.classList->names();
    card.files = m_form.filesGrid->rows();
    card.texts = m_form.textsGrid->rows();
    return card;
}

// With propose false the number field is left alone, which showStoredCard() needs to keep the
// stored number there. The date field is not cleared in either case.
void CCardDlg::clearCard(bool propose)
{
    if (propose) {
        QString error;
        const std::optional<int> proposed = m_store.proposedNumber(&error);
        // Without a proposal the field is emptied, so the number of the previous card does not
        // stay behind as if it were the new one.
        m_form.numberEdit->setText(proposed ? QString::number(*proposed) : QString());
        if (!proposed) {
            // A message box has no window to belong to before the dialog is shown, so the error
            // waits for showEvent().
            if (isVisible())
                showMessage(error);
            else
                m_deferredMessage = error;
        }
    }
    m_form.nameEdit->clear();
    m_form.notesEdit->clear();
    m_form.editorEdit->clear();
    m_form.filesGrid->clear();
    m_form.classList->clear();
    m_form.textsGrid->reset();
    m_shownNumber = 0;
    // True together with number 0 means that no card is shown, as opposed to one that was refused.
    m_shownPermitted = true;
    m_shownView = CardView();
    setNote({});
}

void CCardDlg::newCard()
{
    if (m_busy)
        return;
    g_bCardEditing = true;
    clearCard();
    setState(State::Composing);
}

QString CCardDlg::handOverRefusal() const
{
    if (m_busy)
        return BusyMessage;
    // A card being composed or edited takes new rows; only a card on show can refuse them.
    if (m_state != State::Viewing)
        return QString();
    // "تعديل" only where it is offered for this card.
    const bool editable = m_form.editButton->isVisibleTo(this) && m_shownNumber > 0 && m_shownPermitted;
    // With no card shown, the refusal is asked for the number typed in the field.
    return CardActions::onShowRefusal(m_shownNumber > 0 ? m_shownNumber : typedNumber(), editable);
}

// For rows handed over by other windows: the refusal goes to the status line, and true tells the
// caller that nothing was taken. mayAddFiles() is the counterpart for the card's own commands and
// opens a box.
bool CCardDlg::refuseHandOver()
{
    // Comes first because it also records the refusal for endBusy(); the busy answer of
    // handOverRefusal() records nothing.
    if (refuseIfBusy())
        return true;
    const QString refusal = handOverRefusal();
    if (refusal.isEmpty())
        return false;
    // Its first line: the handing window says the rest.
    setNote(refusal.section(QLatin1Char('\n'), 0, 0));
    return true;
}

bool CCardDlg::mayAddFiles()
{
    // While Add or Save waits for or holds the lock no box opens: noted now, said at the end.
    if (refuseIfBusy())
        return false;
    const QString refusal = handOverRefusal();
    if (refusal.isEmpty())
        return true;
    showMessage(refusal);
    return false;
}

bool CCardDlg::refuseIfBusy()
{
    if (!m_busy)
        return false;
    // Remembered because the note may be overwritten before the user sees it; endBusy() turns it
    // into one message, however many requests were refused.
    m_refusedWhileBusy = true;
    setNote(BusyMessage);
    return true;
}

// Ends the frozen time and returns the messages owed from it instead of showing them, so that the
// caller can put them after the result of the storing.
QStringList CCardDlg::endBusy()
{
    // Cleared before the commands are enabled, because updateMemoButton() keeps its button
    // disabled while m_busy is set.
    m_busy = false;
    setCommandsEnabled(true);
    QStringList messages;
    if (std::exchange(m_refusedWhileBusy, false)) {
        // Only the refusal's own note is removed; a later note stays.
        if (m_form.statusLine->text() == BusyMessage)
            setNote({});
        messages.append(BusyMessage);
    }
    m_fill->hold(false);
    return messages;
}

void CCardDlg::setNote(const QString &text)
{
    m_form.statusLine->setText(text);
}

// Called through a hook while the lock may still be held, so it opens no box and adds what there
// is to say to messages.
void CCardDlg::showStoredCard(int number, QStringList *messages)
{
    // The new number is not proposed: the card on show is the one just stored.
    m_form.numberEdit->setText(QString::number(number));
    // Zeroes m_shownNumber, which is how the check further down tells a card that could not be
    // loaded from one that was.
    clearCard(false);
    g_bCardEditing = false;
    setState(State::Viewing);
    const QString shown = showCard(number);
    if (shown.isEmpty())
        return;
    // The load succeeded, so the text is the missing permission: the user stored a card whose
    // content may not be shown to him.
    if (m_shownNumber == number) {
        messages->append(shown);
        return;
    }
    // Stored, but it cannot be shown now (a damaged or locked database): its number stays in
    // the sequence field, so that "عرض" shows it later and nobody adds it a second time.
    m_form.numberEdit->setText(QString::number(number));
    messages->append(StoredNotShownMessage.arg(number).arg(shown));
}

QString CCardDlg::handOverLeftCopies()
{
    return PendingCopyList::handOver(archiveContext(), *m_movrel);
}

ArchiveContext CCardDlg::archiveContext() const
{
    ArchiveContext ctx;
    ctx.appDir = m_appDir;
    ctx.dataDir = m_dataDir;
    ctx.serverDir = m_serverDir;
    return ctx;
}

// The callbacks CardActions uses to reach this window. They capture this, so they are meant for
// the call they are passed to, while the dialog exists.
CardActions::Hooks CCardDlg::storingHooks()
{
    CardActions::Hooks hooks;
    hooks.confirm = [this](const QString &question) { return confirm(question); };
    hooks.askReadOnly = [this](const QString &question) { return askReadOnly(question); };
    // From the first question on, the card being stored stays as the user had it.
    hooks.freeze = [this] {
        g_bCardEditing = false;
        m_busy = true;
        m_fill->hold(true); // the card being stored was read when Add or Save was pressed
    };
    // The wait lets other windows run: what they ask of the card meanwhile is refused.
    hooks.takeLock = [this](CardCounterLock &lock, QString *error) {
        // Disabled before the wait begins, since the wait processes events and a click could
        // otherwise start another command.
        setCommandsEnabled(false);
        return CardLockWaiter::acquire(lock, this, error);
    };
    // A busy database is waited for outside the lock, with its box, and said in the status line.
    hooks.waitForDatabase = [this](int attempt, QString *error) {
        setNote(WaitingForDatabaseNote);
        const bool free = CardLockWaiter::waitForDatabase(m_dataDir, attempt, this, error);
        // The wait is over either way; when it failed, the reason is in error and not in the
        // status line.
        setNote({});
        return free;
    };
    hooks.showStored = [this](int number, QStringList *messages) { showStoredCard(number, messages); };
    return hooks;
}

void CCardDlg::addCard()
{
    if (m_busy || m_state != State::Composing)
        return;
    const CardActionResult result = CardActions(archiveContext(), m_movrel).add(draftOf(0), m_user.classList, storingHooks());
    endStoring(result);
    // Set after endStoring(), which would otherwise clear the status line or leave its own note
    // there.
    if (result.outcome == CardActionResult::Outcome::Stored)
        setNote(AddedNote.arg(result.number));
}

void CCardDlg::editOrSave()
{
    // The same button edits and saves; m_state decides which, just as setState() chooses its
    // label.
    if (m_busy)
        return;
    if (m_state == State::Editing) {
        const CardActionResult result = CardActions(archiveContext(), m_movrel)
                                            .save(draftOf(m_editedNumber), m_baseline, m_user.classList, storingHooks());
        endStoring(result);
        if (result.outcome == CardActionResult::Outcome::Stored)
            setNote(SavedNote.arg(result.number));
        return;
    }
    if (m_state != State::Viewing || m_shownNumber <= 0 || !m_shownPermitted)
        return;
    // The card is read afresh: Save compares with what the user starts from.
    const int number = m_shownNumber;
    // showCard() is used rather than ShowCard() because its text decides whether editing may
    // start: after a failed load or a refused card, the window stays in viewing.
    if (const QString shown = showCard(number); !shown.isEmpty()) {
        showMessage(shown);
        return;
    }
    // Editing starts only if the card just loaded is still the one asked for and may be seen.
    if (m_shownNumber != number || !m_shownPermitted)
        return;
    startEditing(number);
}

// Puts the editing flag, the busy state and the messages right for each outcome. Where nothing was
// stored the form keeps what the user entered, so the command can be repeated.
void CCardDlg::endStoring(const CardActionResult &result)
{
    using Outcome = CardActionResult::Outcome;
    switch (result.outcome) {
    case Outcome::Declined: // the card being edited stays as it was
        return;
    case Outcome::Refused:
        // The state is still composing or editing, so the flag is set again to let the user
        // correct the card the messages are about.
        g_bCardEditing = true;
        showMessages(result.messages);
        return;
    case Outcome::NotLocked: {
        // Nothing was written and no number used: the card stays composed or edited as it is.
        const QStringList owed = endBusy();
        showMessages(result.messages + owed);
        g_bCardEditing = true;
        return;
    }
    case Outcome::Failed:
        // Nothing was stored for good, so the card becomes editable again; a stored card stays in
        // viewing, as showStoredCard() left it.
        g_bCardEditing = true;
        break;
    case Outcome::Stored:
        break;
    }
    // Shown only now that the lock is free, so that no other workstation waits while a message
    // box is open.
    showMessages(result.messages + endBusy());
}

// Expects the card to have been loaded just before: the baseline is taken from m_shownView, and
// save() later compares the stored card with it.
void CCardDlg::startEditing(int number)
{
    g_bCardEditing = true;
    // Set before the state changes to editing, because from then on cardOnShow() answers with this
    // number.
    m_editedNumber = number;
    m_form.numberEdit->setText(QString::number(number));
    m_baseline = CardStore::baselineOf(m_shownView);
    if (m_form.textsGrid->rows().isEmpty())
        m_form.textsGrid->reset();
    setState(State::Editing);
}

void CCardDlg::deleteCard()
{
    // The card on show is deleted, not a number typed since: the question names it.
    if (m_busy || m_state != State::Viewing || m_shownNumber <= 0 || !m_shownPermitted)
        return;
    // Kept in a local because the question box runs events; the card deleted is the one named in
    // the question.
    const int number = m_shownNumber;
    if (!confirm(ConfirmDeleteQuestion + QStringLiteral(" رقم %1").arg(number)))
        return;
    const CardDeletion deletion = m_store.deleteCard(number, m_user.classList);
    // A missing permission is reported apart from a database error, and in both cases the card
    // stays on show.
    if (deletion.refused) {
        showMessage(CardStore::NoPermissionMessage);
    } else if (!deletion.error.isEmpty()) {
        showMessage(deletion.error);
    } else if (deletion.rows > 0) {
        // The form is emptied first, so the deleted card is no longer on show behind the message.
        newCard();
        showMessage(DeletedMessage);
    }
}

// Carries out a step already worked out by the store: it may hold a card number, a message or
// both.
void CCardDlg::navigate(const CardNavigation &step)
{
    if (m_busy)
        return;
    g_bCardEditing = false;
    // Set even when the step holds no number, so a step that only brings a message also leaves the
    // window in viewing.
    setState(State::Viewing);
    if (step.number)
        ShowCard(*step.number);
    if (!step.message.isEmpty())
        showMessage(step.message);
}

// The entry for commands and other windows: refuses while busy and shows the message itself.
// showCard() does the loading and leaves its message to the caller.
void CCardDlg::ShowCard(int number)
{
    if (refuseIfBusy())
        return;
    const QString message = showCard(number);
    if (!message.isEmpty())
        showMessage(message);
}

// Returns an empty text when the card is shown, otherwise the load error or the missing
// permission. m_shownNumber tells the two apart: it equals number only after a load that worked.
QString CCardDlg::showCard(int number)
{
    QString error;
    const std::optional<CardView> view = m_store.load(number, m_user.classList, &error);
    // Returned before anything is changed, so a failed load leaves the previous card and state as
    // they were.
    if (!view)
        return error;

    g_bCardEditing = false;
    // A refused card shows nothing but the number it was asked for (the load gives nothing
    // more): what the dialog showed before is cleared too, so nothing seems to belong to it.
    m_form.numberEdit->setText(QString::number(number));
    if (view->fields.date.isValid())
        m_form.dateEdit->setDate(view->fields.date);
    m_form.nameEdit->setText(view->fields.name);
    m_form.notesEdit->setText(view->fields.notes);
    m_form.editorEdit->setText(view->fields.editor);
    m_form.textsGrid->setRows({});
    m_form.classList->clear();
    m_form.filesGrid->clear();
    for (const CardClass &cardClass : view->classes)
        m_form.classList->appendShownClass(cardClass.code, cardClass.name);
    // Set before the file rows are added: the grid's number provider answers with cardOnShow(),
    // which reads these fields.
    m_shownNumber = number;
    m_shownPermitted = view->permitted;
    m_shownView = *view;
    for (const AttachmentRow &row : view->attachments)
        m_form.filesGrid->appendArchivedRow(row);
    m_form.textsGrid->setRows(view->texts);
    m_form.filesGrid->renumber();
    // Last, because the enabled buttons depend on the number and permission set above.
    setState(State::Viewing);
    return view->permitted ? QString() : CardStore::NoPermissionMessage;
}

// All or nothing: the refusal is decided before the first row is added, so false means that the
// card is unchanged.
bool CCardDlg::appendAttachments(const QList<AttachmentRow> &rows)
{
    if (refuseHandOver())
        return false;
    for (const AttachmentRow &row : rows)
        m_form.filesGrid->appendRow(row);
    return true;
}

bool CCardDlg::appendTexts(const QList<TextRow> &rows)
{
    if (refuseHandOver())
        return false;
    for (const TextRow &row : rows)
        m_form.textsGrid->appendTextRow(row.title, row.text);
    // Brings the added texts into view; an empty list leaves the user's page as it is.
    if (!rows.isEmpty())
        setPage(CardForm::TextsPage);
    return true;
}

bool CCardDlg::appendFiles(const QStringList &paths)
{
    if (refuseHandOver())
        return false;
    for (const QString &path : paths) {
        // Tested on disk for each path, as a list can mix files and folders. A path that no longer
        // exists counts as a file.
        if (QFileInfo(path).isDir())
            m_form.filesGrid->addFolder(path);
        else
            m_form.filesGrid->addFiles({path});
    }
    // Once after the whole list, so that the row numbers run on across files and folders.
    m_form.filesGrid->renumber();
    return true;
}

void CCardDlg::showMessages(const QStringList &texts)
{
    for (const QString &text : texts)
        showMessage(text);
}

void CCardDlg::showMessage(const QString &text)
{
    QuestionBox::inform(this, windowTitle(), text);
}

bool CCardDlg::confirm(const QString &question)
{
    return QuestionBox::confirm(this, ConfirmCaption, question);
}

CFileOps::Answer CCardDlg::askReadOnly(const QString &question)
{
    return QuestionBox::yesNoCancel(this, QString::fromLatin1(CFileOps::ReadOnlyCaption), question);
}

void CCardDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter never closes the card; Escape hides it (QDialog), keeping what it holds.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCardDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_deferredMessage.isEmpty()) {
        // Taken out before it is shown, so hiding and showing the window again does not repeat it.
        const QString message = std::exchange(m_deferredMessage, QString());
        // Delayed to the event loop, so the box opens after the show event has been handled and
        // not in the middle of it.
        QTimer::singleShot(0, this, [this, message] { showMessage(message); });
    }
}
