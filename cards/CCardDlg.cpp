#include "CCardDlg.h"

#include <QAction>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ArchiveFiles.h"
#include "Database.h"
#include "OcrQueue.h"
#include "CClassPickerDlg.h"
#include "CGridCtrl.h"
#include "CardClassList.h"
#include "CardCounterLock.h"
#include "CardFilesGrid.h"
#include "CardLockWaiter.h"
#include "CardWriter.h"
#include "CardTextsGrid.h"
#include "ClassListRules.h"
#include "ClassMarks.h"
#include "DateField.h"
#include "MovrelLauncher.h"
#include "PendingCopyList.h"
#include "TextExtraction.h"

const QString CCardDlg::ChooseClassMessage = QStringLiteral("اختر تصنيف واحد على الاقل");
const QString CCardDlg::ConfirmSaveQuestion = QStringLiteral("متأكد من حفظ التعديلات");
const QString CCardDlg::ConfirmDeleteQuestion = QStringLiteral("متأكد من حذف البطاقة");
const QString CCardDlg::DeletedMessage = QStringLiteral("تم الحذف");
const QString CCardDlg::ConfirmCaption = QStringLiteral("تأكيد");
const QString CCardDlg::EditText = QStringLiteral("تعديل");
const QString CCardDlg::SaveText = QStringLiteral("حفظ");
const QString CCardDlg::BusyMessage = QStringLiteral("البطاقة مشغولة بحفظ بطاقة، أعد الطلب بعد انتهاء الحفظ");

namespace {

enum Page { FilesPage = 0, TextsPage = 1 };

const QString KeptCopiesMessage =
    QStringLiteral("تعذر حذف النسخ المحفوظة التالية، فبقيت في البطاقة:");
const QString NotAddedNote =
    QStringLiteral("لم يحفظ شيء من البطاقة ولم يستعمل لها رقم، وهي باقية على الشاشة كما هي: "
                   "يمكن الضغط على «اضافة» مرة أخرى.");
const QString StoredNotShownMessage =
    QStringLiteral("حفظت البطاقة رقم %1، ولكن تعذر عرضها الآن: %2\nاضغط «عرض» لعرضها فيما بعد.");
const QString DroppedTextNote = QStringLiteral("أهمل النص المستخرج من %1: لم يعد سطره في البطاقة");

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

    // Fields.
    m_numberEdit = addEdit("edit1000");
    m_numberEdit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), m_numberEdit));
    m_numberEdit->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
    m_showButton = addButton("button1048", QStringLiteral("عرض"));
    m_dateEdit = new DateField(QDate::currentDate(), this);
    m_dateEdit->setObjectName(QStringLiteral("date1037"));
    m_nameEdit = addEdit("edit1001");
    m_notesEdit = addEdit("edit1002");
    m_editorEdit = addEdit("edit1003");
    m_nameEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 36);

    auto *fields = new QGridLayout;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_numberEdit);
    numberRow->addWidget(m_showButton);
    numberRow->addSpacing(fontMetrics().averageCharWidth() * 3);
    numberRow->addWidget(label(QStringLiteral("تاريخ"), m_dateEdit));
    numberRow->addWidget(m_dateEdit);
    numberRow->addStretch();
    fields->addWidget(label(QStringLiteral("التسلسل:"), m_numberEdit), 0, 0);
    fields->addLayout(numberRow, 0, 1);
    fields->addWidget(label(QStringLiteral("اسم البطاقة *:"), m_nameEdit), 1, 0);
    fields->addWidget(m_nameEdit, 1, 1);
    fields->addWidget(label(QStringLiteral("ملاحظات:"), m_notesEdit), 2, 0);
    fields->addWidget(m_notesEdit, 2, 1);
    fields->addWidget(label(QStringLiteral("المحرر:"), m_editorEdit), 3, 0);
    fields->addWidget(m_editorEdit, 3, 1);
    fields->setRowStretch(4, 1);

    // The class list and the two grids; the grids share one place.
    const auto isEditing = [this] { return g_bCardEditing; };
    m_classList = new CardClassList(this);
    m_classList->setObjectName(QStringLiteral("classList93"));
    m_classList->setEditingPredicate(isEditing);
    m_filesGrid = new CardFilesGrid(this);
    m_filesGrid->setObjectName(QStringLiteral("filesGrid94"));
    m_filesGrid->setEditingPredicate(isEditing);
    m_filesGrid->setCardNumberProvider([this] { return cardOnShow(); });
    m_filesGrid->grid()->setToolTip(QStringLiteral("ملفات البطاقة. انقر نقرا مزدوجا على رقم سطر ملف محفوظ لفتح مذكرته "
                                                   "(أو حدده واضغط «مذكرة الملف»)؛ وبالزر الأيمن أوامر السطر"));
    m_textsGrid = new CardTextsGrid(this);
    m_textsGrid->setObjectName(QStringLiteral("textsGrid95"));
    m_textsGrid->setDataDir(m_dataDir);
    m_textsGrid->setAppDir(m_appDir);
    m_textsGrid->setEditingPredicate(isEditing);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_filesGrid);
    m_pages->addWidget(m_textsGrid);
    m_pages->setMinimumHeight(330);

    // Page switch and the files menu button.
    m_filesRadio = new QRadioButton(QStringLiteral("ملفات"), this);
    m_filesRadio->setObjectName(QStringLiteral("radio1005"));
    m_textsRadio = new QRadioButton(QStringLiteral("نصوص"), this);
    m_textsRadio->setObjectName(QStringLiteral("radio1006"));
    m_filesButton = addButton("button1039", QStringLiteral("ملفات"));
    buildMenu();
    m_filesButton->setMenu(m_filesMenu);
    const QString memoText = QStringLiteral("مذكرة الملف");
    m_memoButton = addButton("memoButton", memoText);
    m_memoButton->setAccessibleName(memoText);
    m_memoButton->setToolTip(QStringLiteral("يفتح مذكرة الملف المحدد من البطاقة المعروضة "
                                            "(أو انقر نقرا مزدوجا على رقم سطره)"));

    // Commands.
    m_newButton = addButton("button1043", QStringLiteral("جديد"));
    m_addButton = addButton("button1040", QStringLiteral("اضافة"));
    m_editButton = addButton("button1042", EditText);
    m_deleteButton = addButton("button1041", QStringLiteral("حذف"));
    m_navigationButtons = {addButton("button1045", QStringLiteral("الاول")),
                           addButton("button1047", QStringLiteral("سابق")),
                           addButton("button1046", QStringLiteral("تالي")),
                           addButton("button1044", QStringLiteral("الاخير"))};

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(m_classList);
    auto *pageRow = new QHBoxLayout;
    pageRow->addWidget(m_filesRadio);
    pageRow->addWidget(m_textsRadio);
    pageRow->addSpacing(fontMetrics().averageCharWidth() * 3);
    pageRow->addWidget(m_filesButton);
    pageRow->addWidget(m_memoButton);
    pageRow->addStretch();
    auto *commands = new QHBoxLayout;
    for (QPushButton *button : {m_newButton, m_addButton, m_editButton, m_deleteButton})
        commands->addWidget(button);
    commands->addStretch();
    for (QPushButton *button : std::as_const(m_navigationButtons))
        commands->addWidget(button);
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAccessibleName(QStringLiteral("سطر الحالة"));
    m_statusLine->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(pageRow);
    layout->addWidget(m_pages, 1);
    layout->addLayout(commands);
    layout->addWidget(m_statusLine);

    connect(m_showButton, &QPushButton::clicked, this, &CCardDlg::showTyped);
    connect(m_newButton, &QPushButton::clicked, this, &CCardDlg::newCard);
    connect(m_addButton, &QPushButton::clicked, this, &CCardDlg::addCard);
    connect(m_editButton, &QPushButton::clicked, this, &CCardDlg::editOrSave);
    connect(m_deleteButton, &QPushButton::clicked, this, &CCardDlg::deleteCard);
    connect(m_navigationButtons.at(0), &QPushButton::clicked, this, &CCardDlg::showFirst);
    connect(m_navigationButtons.at(1), &QPushButton::clicked, this, &CCardDlg::showPrevious);
    connect(m_navigationButtons.at(2), &QPushButton::clicked, this, &CCardDlg::showNext);
    connect(m_navigationButtons.at(3), &QPushButton::clicked, this, &CCardDlg::showLast);
    connect(m_filesRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setPage(FilesPage);
    });
    connect(m_textsRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setPage(TextsPage);
    });
    connect(m_filesGrid, &CardFilesGrid::memoRequested, this, [this](int rowKey, int itemNumber) {
        if (cardOnShow() > 0)
            emit memoRequested(rowKey, itemNumber, cardOnShow());
    });
    connect(m_memoButton, &QPushButton::clicked, this, [this] {
        const int row = m_filesGrid->grid()->currentRow();
        if (row < 0 || row >= m_filesGrid->rowCount() || cardOnShow() <= 0)
            return;
        const AttachmentRow item = m_filesGrid->rowAt(row);
        if (item.archived)
            emit memoRequested(item.rowKey, item.itemNumber, cardOnShow());
    });
    connect(m_filesGrid->grid(), &QTableWidget::currentCellChanged, this, &CCardDlg::updateMemoButton);
    connect(m_filesGrid->grid()->model(), &QAbstractItemModel::rowsRemoved, this, &CCardDlg::updateMemoButton);

    if (m_picker) {
        connect(m_picker, &CClassPickerDlg::classPicked, this, [this](const QString &code, const QString &name) {
            if (m_busy)
                refuseWhileBusy();
            else
                m_classList->pickClass(code, name);
        });
        connect(m_classList, &CardClassList::pickerRequested, m_picker, &CClassPickerDlg::refreshAndShow);
    }

    m_movrel = new MovrelLauncher(m_appDir, this);
    connect(m_movrel, &MovrelLauncher::finished, this, [this](const QStringList &, const QString &message) {
        if (!message.isEmpty())
            showMessage(message);
    });
    m_extraction = new TextExtraction(m_appDir, this);
    connect(m_filesGrid, &CardFilesGrid::enterTextRequested, this, [this](int row) {
        m_extraction->cancel();
        m_pendingText.reset();
        m_extractionRow = QPersistentModelIndex(m_filesGrid->grid()->model()->index(row, 0));
        m_extractionName = m_filesGrid->rowAt(row).name;
        setNote({});
        QString error;
        if (!m_extraction->start(m_filesGrid->pathAt(row), &error))
            showMessage(error);
    });
    connect(m_extraction, &TextExtraction::extracted, this, &CCardDlg::onExtracted);
    connect(m_extraction, &TextExtraction::failed, this, &CCardDlg::showMessage);

    newCard();
    m_addButton->setVisible(m_user.isGranted(Permission::Add));
    m_deleteButton->setVisible(m_user.isGranted(Permission::Delete));
    m_editButton->setVisible(m_user.isGranted(Permission::Modify));
    m_filesRadio->setChecked(true);
    setPage(FilesPage);
}

CCardDlg::~CCardDlg() = default;

QLineEdit *CCardDlg::addEdit(const char *objectName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QPushButton *CCardDlg::addButton(const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(objectName));
    // Enter never presses a button for the user: the dialog ignores it.
    button->setAutoDefault(false);
    return button;
}

void CCardDlg::buildMenu()
{
    m_filesMenu = new QMenu(this);
    m_filesMenu->setObjectName(QStringLiteral("menu174"));
    const auto add = [this](int command, const QString &text) {
        QAction *action = m_filesMenu->addAction(text);
        action->setObjectName(QStringLiteral("action%1").arg(command));
        action->setData(command);
        return action;
    };
    connect(add(32922, QStringLiteral("استعراض")), &QAction::triggered, m_filesGrid, &CardFilesGrid::pickFiles);
    // The frame scans: its pages open in the image viewer, from where they come to the card.
    connect(add(32825, QStringLiteral("سكانر")), &QAction::triggered, this, &CCardDlg::scannerRequested);
    connect(add(32923, QStringLiteral("مجلد")), &QAction::triggered, m_filesGrid, &CardFilesGrid::pickFolder);
    connect(add(32924, QStringLiteral("بحث ...")), &QAction::triggered, this, &CCardDlg::finderRequested);
}

void CCardDlg::setState(State state)
{
    m_state = state;
    const bool shown = m_shownNumber > 0 && m_shownPermitted;
    m_addButton->setEnabled(state == State::Composing);
    m_editButton->setEnabled(state == State::Editing || (state == State::Viewing && shown));
    m_editButton->setText(state == State::Editing ? SaveText : EditText);
    m_deleteButton->setEnabled(state == State::Viewing && shown);
    m_classList->updateActions();
    updateMemoButton();
    // Save writes the card that Edit started on: the number cannot change meanwhile.
    m_numberEdit->setReadOnly(state == State::Editing);
    const bool editable = state != State::Viewing;
    m_filesGrid->setEditable(editable);
    m_textsGrid->setEditable(editable);
}

void CCardDlg::setCommandsEnabled(bool enabled)
{
    m_newButton->setEnabled(enabled);
    m_showButton->setEnabled(enabled);
    for (QPushButton *button : std::as_const(m_navigationButtons))
        button->setEnabled(enabled);
    // The card being stored is read once the lock is taken: it cannot change while waiting.
    m_filesButton->setEnabled(enabled && m_pages->currentIndex() == FilesPage);
    for (QLineEdit *field : {m_nameEdit, m_notesEdit, m_editorEdit})
        field->setReadOnly(!enabled);
    m_dateEdit->setReadOnly(!enabled);
    if (enabled) {
        setState(m_state);
    } else {
        m_addButton->setEnabled(false);
        m_editButton->setEnabled(false);
        m_deleteButton->setEnabled(false);
        m_numberEdit->setReadOnly(true);
        m_filesGrid->setEditable(false);
        m_textsGrid->setEditable(false);
        m_classList->updateActions();
        updateMemoButton();
    }
}

void CCardDlg::updateMemoButton()
{
    const int row = m_filesGrid->grid()->currentRow();
    m_memoButton->setEnabled(!m_busy && cardOnShow() > 0 && row >= 0 && row < m_filesGrid->rowCount()
                             && m_filesGrid->rowAt(row).archived);
}

void CCardDlg::setPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_filesButton->setEnabled(page == FilesPage);
    (page == FilesPage ? m_filesRadio : m_textsRadio)->setChecked(true);
}

int CCardDlg::typedNumber() const
{
    return ClassMarks::codeValue(m_numberEdit->text().trimmed());
}

int CCardDlg::cardOnShow() const
{
    if (m_state == State::Editing)
        return m_editedNumber;
    return m_shownPermitted ? m_shownNumber : 0;
}

QStringList CCardDlg::foreignClasses() const
{
    // An edit keeps the classes the card had: the card stays where their users find it.
    const QStringList kept = m_state == State::Editing ? m_baseline.fields.classCodes : QStringList();
    return ClassListRules::foreignClasses(m_classList->codes(), m_classList->names(), m_user.classList, kept);
}

CardFields CCardDlg::fieldsOf(int number) const
{
    CardFields card;
    card.number = number;
    card.date = m_dateEdit->date();
    card.name = m_nameEdit->text();
    card.notes = m_notesEdit->text();
    card.editor = m_editorEdit->text();
    card.classCodes = m_classList->codes();
    return card;
}

void CCardDlg::clearCard(bool propose)
{
    if (propose) {
        QString error;
        const std::optional<int> proposed = m_store.proposedNumber(&error);
        m_numberEdit->setText(proposed ? QString::number(*proposed) : QString());
        if (!proposed) {
            if (isVisible())
                showMessage(error);
            else
                m_deferredMessage = error;
        }
    }
    m_nameEdit->clear();
    m_notesEdit->clear();
    m_editorEdit->clear();
    m_filesGrid->clear();
    m_classList->clear();
    m_textsGrid->reset();
    m_shownNumber = 0;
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

bool CCardDlg::takeLock(CardCounterLock &lock)
{
    m_busy = true;
    setCommandsEnabled(false);
    QString error;
    if (CardLockWaiter::acquire(lock, this, &error))
        return true;
    const QStringList refused = endBusy();
    if (!error.isEmpty())
        showMessage(error);
    for (const QString &message : refused)
        showMessage(message);
    return false;
}

void CCardDlg::refuseWhileBusy()
{
    m_refusedWhileBusy = true;
    setNote(BusyMessage);
}

QStringList CCardDlg::endBusy()
{
    m_busy = false;
    setCommandsEnabled(true);
    QStringList messages;
    if (std::exchange(m_refusedWhileBusy, false)) {
        if (m_statusLine->text() == BusyMessage)
            setNote({});
        messages.append(BusyMessage);
    }
    if (m_pendingText)
        applyExtractedText(*std::exchange(m_pendingText, std::nullopt));
    return messages;
}

void CCardDlg::setNote(const QString &text)
{
    m_statusLine->setText(text);
}

void CCardDlg::releaseLock(CardCounterLock &lock, QStringList messages)
{
    QString error;
    if (!lock.release(&error))
        messages.append(error);
    messages.append(endBusy());
    // Shown only now, so that no other workstation waits while a message box is open.
    for (const QString &message : std::as_const(messages))
        showMessage(message);
}

void CCardDlg::afterStoring(const CardWriteResult &stored, QStringList *messages)
{
    if (!stored.warning.isEmpty())
        messages->append(stored.warning);
    // The new pictures wait for their text to be read. Should this fail, the reading program
    // finds them by itself later, so the user is not troubled with it.
    if (stored.itemsAdded > 0) {
        if (QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch); db.isOpen())
            OcrQueue(db, m_serverDir).enqueueCard(stored.number);
    }
    // The copy program starts while the lock is still held, as the volume numbering expects.
    QString error;
    if (stored.copyOrders > 0 && !m_movrel->start(MovrelLauncher::List::Archive, &error))
        messages->append(error);
}

void CCardDlg::showStoredCard(int number, QStringList *messages)
{
    // The new number is not proposed: the card on show is the one just stored.
    clearCard(false);
    g_bCardEditing = false;
    setState(State::Viewing);
    const QString shown = showCard(number);
    if (shown.isEmpty())
        return;
    if (m_shownNumber == number) {
        messages->append(shown);
        return;
    }
    // Stored, but it cannot be shown now (a damaged or locked database): its number stays in
    // the sequence field, so that "عرض" shows it later and nobody adds it a second time.
    m_numberEdit->setText(QString::number(number));
    messages->append(StoredNotShownMessage.arg(number).arg(shown));
}

QString CCardDlg::handOverLeftCopies()
{
    return PendingCopyList::handOver({m_appDir, m_dataDir, m_serverDir}, *m_movrel);
}

void CCardDlg::addCard()
{
    if (m_busy || m_state != State::Composing)
        return;
    g_bCardEditing = false;
    if (m_classList->classCount() == 0) {
        g_bCardEditing = true;
        showMessage(ChooseClassMessage);
        return;
    }
    // A card filed only where its user cannot see it would be lost to him: refused before a
    // number is given. So is a card whose files cannot be stored.
    if (const QStringList foreign = foreignClasses(); !foreign.isEmpty()) {
        g_bCardEditing = true;
        showMessage(ClassListRules::foreignClassesMessage(foreign));
        return;
    }
    const ArchiveContext context{m_appDir, m_dataDir, m_serverDir};
    if (const QString refusal = checkArchivable(context, m_filesGrid->rows()); !refusal.isEmpty()) {
        g_bCardEditing = true;
        showMessage(refusal);
        return;
    }
    CardCounterLock lock(m_dataDir);
    if (!takeLock(lock)) {
        g_bCardEditing = true;
        return;
    }

    // The whole card or nothing: after a failure the card stays composed as it was, and no
    // number was used.
    const CardWriteResult stored = CardWriter(context, m_movrel).add(fieldsOf(0), m_filesGrid->rows(), m_textsGrid->rows());
    if (!stored.ok) {
        g_bCardEditing = true;
        releaseLock(lock, {stored.error + QLatin1Char('\n') + NotAddedNote});
        return;
    }
    m_numberEdit->setText(QString::number(stored.number));
    QStringList messages;
    afterStoring(stored, &messages);
    showStoredCard(stored.number, &messages);
    releaseLock(lock, messages);
}

void CCardDlg::editOrSave()
{
    if (m_busy)
        return;
    if (m_state != State::Editing) {
        if (m_state != State::Viewing || m_shownNumber <= 0 || !m_shownPermitted)
            return;
        // The card is read afresh: Save compares with what the user starts from.
        const int number = m_shownNumber;
        if (const QString shown = showCard(number); !shown.isEmpty()) {
            showMessage(shown);
            return;
        }
        if (m_shownNumber != number || !m_shownPermitted)
            return;
        startEditing(number);
        return;
    }

    // A card without a class could never be shown again: refused as Add refuses it.
    if (m_classList->classCount() == 0) {
        showMessage(ChooseClassMessage);
        return;
    }
    if (const QStringList foreign = foreignClasses(); !foreign.isEmpty()) {
        showMessage(ClassListRules::foreignClassesMessage(foreign));
        return;
    }
    if (const QString refusal = checkArchivable({m_appDir, m_dataDir, m_serverDir}, m_filesGrid->rows());
        !refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // A No leaves the card being edited as it was.
    if (!confirm(ConfirmSaveQuestion))
        return;
    g_bCardEditing = false;
    // The questions belong to Save: nothing else may start while one is open.
    m_busy = true;
    const QHash<QString, CFileOps::Answer> answers = askAboutReadOnlyCopies(m_filesGrid->rows());
    CardCounterLock lock(m_dataDir);
    if (!takeLock(lock)) {
        g_bCardEditing = true;
        return;
    }

    // No question while the lock is held: a read-only file nobody was asked about (one that
    // appeared meanwhile) is kept, and so is its item.
    CFileOps ops;
    ops.setAnswers(answers);
    const auto deleteCopy = [&ops](const QString &path, QString *error) {
        if (ops.Delete(path) && !ops.isAborted())
            return true;
        *error = ops.isAborted() ? QStringLiteral("cancelled") : ops.errorString();
        return false;
    };
    const CardWriteResult stored = CardWriter({m_appDir, m_dataDir, m_serverDir}, m_movrel)
                                       .save(m_baseline, fieldsOf(m_editedNumber), m_filesGrid->rows(),
                                             m_textsGrid->rows(), deleteCopy);
    if (!stored.ok) {
        // Nothing was written: the card stays in editing as it is on screen. After a conflict
        // a second Save writes the user's values over what the other workstation stored,
        // which the message has shown him.
        if (stored.conflicted)
            m_baseline = stored.rebased;
        g_bCardEditing = true;
        releaseLock(lock, {stored.error});
        return;
    }
    QStringList messages;
    if (!stored.keptItems.isEmpty())
        messages.append(KeptCopiesMessage + QLatin1Char('\n') + stored.keptItems.join(QLatin1Char('\n')));
    afterStoring(stored, &messages);
    showStoredCard(stored.number, &messages);
    releaseLock(lock, messages);
}

void CCardDlg::startEditing(int number)
{
    g_bCardEditing = true;
    m_editedNumber = number;
    m_numberEdit->setText(QString::number(number));
    m_baseline = CardStore::baselineOf(m_shownView);
    if (m_textsGrid->rows().isEmpty())
        m_textsGrid->reset();
    setState(State::Editing);
}

QHash<QString, CFileOps::Answer> CCardDlg::askAboutReadOnlyCopies(const QList<AttachmentRow> &grid)
{
    QHash<QString, CFileOps::Answer> answers;
    QSet<int> loadedKeys;
    for (auto it = m_baseline.items.cbegin(); it != m_baseline.items.cend(); ++it)
        loadedKeys.insert(it.key());
    for (const QString &copy : m_store.removedCopies(m_editedNumber, grid, loadedKeys)) {
        for (const QString &file : CFileOps::readOnlyFiles(copy)) {
            const CFileOps::Answer answer = askReadOnly(CFileOps::readOnlyQuestion(QFileInfo(file).fileName()));
            answers.insert(file, answer);
            // Delete stops at a Cancel: the rest of this copy stays, and nobody is asked.
            if (answer == CFileOps::Answer::Cancel)
                break;
        }
    }
    return answers;
}

void CCardDlg::deleteCard()
{
    // The card on show is deleted, not a number typed since: the question names it.
    if (m_busy || m_state != State::Viewing || m_shownNumber <= 0 || !m_shownPermitted)
        return;
    const int number = m_shownNumber;
    if (!confirm(ConfirmDeleteQuestion + QStringLiteral(" رقم %1").arg(number)))
        return;
    const CardDeletion deletion = m_store.deleteCard(number, m_user.classList);
    if (deletion.refused) {
        showMessage(CardStore::NoPermissionMessage);
    } else if (!deletion.error.isEmpty()) {
        showMessage(deletion.error);
    } else if (deletion.rows > 0) {
        newCard();
        showMessage(DeletedMessage);
    }
}

void CCardDlg::navigate(const CardNavigation &step)
{
    if (m_busy)
        return;
    g_bCardEditing = false;
    setState(State::Viewing);
    if (step.number)
        ShowCard(*step.number);
    if (!step.message.isEmpty())
        showMessage(step.message);
}

void CCardDlg::showFirst()
{
    navigate(m_store.first());
}

void CCardDlg::showPrevious()
{
    navigate(m_store.previous(typedNumber()));
}

void CCardDlg::showNext()
{
    navigate(m_store.next(typedNumber()));
}

void CCardDlg::showLast()
{
    navigate(m_store.last());
}

void CCardDlg::showTyped()
{
    navigate({typedNumber(), QString()});
}

void CCardDlg::ShowCard(int number)
{
    if (m_busy) {
        refuseWhileBusy();
        return;
    }
    const QString message = showCard(number);
    if (!message.isEmpty())
        showMessage(message);
}

QString CCardDlg::showCard(int number)
{
    QString error;
    const std::optional<CardView> view = m_store.load(number, m_user.classList, &error);
    if (!view)
        return error;

    g_bCardEditing = false;
    // A refused card shows nothing but the number it was asked for (the load gives nothing
    // more): what the dialog showed before is cleared too, so nothing seems to belong to it.
    m_numberEdit->setText(QString::number(number));
    if (view->fields.date.isValid())
        m_dateEdit->setDate(view->fields.date);
    m_nameEdit->setText(view->fields.name);
    m_notesEdit->setText(view->fields.notes);
    m_editorEdit->setText(view->fields.editor);
    m_textsGrid->setRows({});
    m_classList->clear();
    m_filesGrid->clear();
    for (const CardClass &cardClass : view->classes)
        m_classList->appendShownClass(cardClass.code, cardClass.name);
    m_shownNumber = number;
    m_shownPermitted = view->permitted;
    m_shownView = *view;
    for (const AttachmentRow &row : view->attachments)
        m_filesGrid->appendArchivedRow(row);
    m_textsGrid->setRows(view->texts);
    m_filesGrid->renumber();
    setState(State::Viewing);
    return view->permitted ? QString() : CardStore::NoPermissionMessage;
}

bool CCardDlg::appendAttachments(const QList<AttachmentRow> &rows)
{
    if (m_busy) {
        refuseWhileBusy();
        return false;
    }
    for (const AttachmentRow &row : rows)
        m_filesGrid->appendRow(row);
    return true;
}

bool CCardDlg::appendTexts(const QList<TextRow> &rows)
{
    if (m_busy) {
        refuseWhileBusy();
        return false;
    }
    for (const TextRow &row : rows)
        m_textsGrid->appendTextRow(row.title, row.text);
    if (!rows.isEmpty())
        setPage(TextsPage);
    return true;
}

bool CCardDlg::appendFiles(const QStringList &paths)
{
    if (m_busy) {
        refuseWhileBusy();
        return false;
    }
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            m_filesGrid->addFolder(path);
        else
            m_filesGrid->addFiles({path});
    }
    m_filesGrid->renumber();
    return true;
}

void CCardDlg::viewAttachment()
{
    m_filesGrid->viewFocused();
}

void CCardDlg::deleteAttachment()
{
    m_filesGrid->deleteFocused();
}

void CCardDlg::enterAttachmentText()
{
    m_filesGrid->enterTextFocused();
}

void CCardDlg::viewText()
{
    m_textsGrid->viewText();
}

void CCardDlg::deleteText()
{
    m_textsGrid->deleteRow();
}

void CCardDlg::editText()
{
    m_textsGrid->editText();
}

void CCardDlg::onExtracted(const QString &text)
{
    // The card being stored was read when the lock was taken; the text waits for the end.
    if (m_busy) {
        m_pendingText = text;
        return;
    }
    applyExtractedText(text);
}

void CCardDlg::applyExtractedText(const QString &text)
{
    const QPersistentModelIndex row = std::exchange(m_extractionRow, QPersistentModelIndex());
    if (row.isValid())
        m_filesGrid->setDescription(row.row(), text);
    else
        setNote(DroppedTextNote.arg(m_extractionName));
}

void CCardDlg::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

bool CCardDlg::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, ConfirmCaption, question, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

CFileOps::Answer CCardDlg::askReadOnly(const QString &question)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(CFileOps::ReadOnlyCaption), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    switch (box.exec()) {
    case QMessageBox::Yes: return CFileOps::Answer::Yes;
    case QMessageBox::No: return CFileOps::Answer::No;
    default: return CFileOps::Answer::Cancel;
    }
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
        const QString message = std::exchange(m_deferredMessage, QString());
        QTimer::singleShot(0, this, [this, message] { showMessage(message); });
    }
}
