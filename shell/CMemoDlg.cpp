/*
 * Edits the memo of one stored row: the constructor builds the widgets, then load() reads the user
 * names and the row through the MemoStore and fills the fields. This happens before the dialog is
 * visible, so a read error waits in m_loadError until showEvent() can present it. Saving gathers
 * the fields into a MemoEdit and writes it under the same row key, with success told in the status
 * line and failure in a message box. Neither outcome closes the dialog.
 */
#include "CMemoDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "DateField.h"

namespace {

const QString DialogTitle = QStringLiteral("مذكرة");

QDateEdit *dateEdit(const char *objectName, QWidget *parent)
{
    auto *edit = new DateField(parent);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

} // namespace

CMemoDlg::CMemoDlg(const QString &dataDir, int rowKey, const QString &currentUserName, QWidget *parent)
    : QDialog(parent)
    , m_store(dataDir)
    , m_rowKey(rowKey)
    , m_currentUserName(currentUserName)
{
    setObjectName(QStringLiteral("dialog209"));
    setWindowTitle(DialogTitle);
    setModal(true);

    m_entryDate = dateEdit("date1037", this);
    m_entryDate->setReadOnly(true); // shown, never written
    m_entryDate->setCalendarPopup(false);
    m_entryDate->setFocusPolicy(Qt::NoFocus);
    m_entryDate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_reminderDate = dateEdit("date1038", this);
    m_addressee = new QComboBox(this);
    m_addressee->setObjectName(QStringLiteral("combo1010"));
    m_addressee->setEditable(true);
    // Without this, Enter in the field would add the typed name to the drop-down list.
    m_addressee->setInsertPolicy(QComboBox::NoInsert);
    // A typed name is kept as typed: completion must not change its letter case.
    m_addressee->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_addressee->setAccessibleName(QStringLiteral("المستخدم"));
    m_addressee->setMinimumContentsLength(16);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("edit1000"));
    m_notes->setTabChangesFocus(true);
    m_remind = new QCheckBox(QStringLiteral("تذكير"), this);
    m_remind->setObjectName(QStringLiteral("check1002"));
    m_save = new QPushButton(QStringLiteral("حفظ"), this);
    m_save->setObjectName(QStringLiteral("button1"));
    m_save->setDefault(true);
    m_save->setAutoDefault(true);

    // The reminder kinds are part of the dialog but never shown, and no choice is kept.
    const QList<std::pair<const char *, QString>> kinds = {{"radio1003", QStringLiteral("تاريخ")},
                                                           {"radio1004", QStringLiteral("يومي")},
                                                           {"radio1005", QStringLiteral("لا تذكير")}};
    for (const auto &[name, text] : kinds) {
        auto *radio = new QRadioButton(text, this);
        radio->setObjectName(QLatin1String(name));
        // Children are shown along with their parent unless hidden explicitly, and these have no
        // place in the layout.
        radio->hide();
    }

    auto *entryLabel = new QLabel(QStringLiteral("تاريخ الادخال"), this);
    entryLabel->setBuddy(m_entryDate);
    auto *reminderLabel = new QLabel(QStringLiteral("تاريخ التذكير"), this);
    reminderLabel->setBuddy(m_reminderDate);
    auto *notesLabel = new QLabel(QStringLiteral("الملاحظات"), this);
    notesLabel->setBuddy(m_notes);
    auto *addresseeLabel = new QLabel(QStringLiteral("المرسل إليه"), this);
    addresseeLabel->setBuddy(m_addressee);

    auto *dates = new QGridLayout;
    dates->addWidget(entryLabel, 0, 0);
    dates->addWidget(m_entryDate, 0, 1);
    dates->addWidget(reminderLabel, 1, 0);
    dates->addWidget(m_reminderDate, 1, 1);
    dates->addWidget(m_remind, 1, 2);
    dates->addWidget(addresseeLabel, 2, 0);
    dates->addWidget(m_addressee, 2, 1, 1, 3);
    // The empty fourth column takes the spare width, so the dates and the check box stay together
    // while the addressee, spanning columns 1 to 3, grows.
    dates->setColumnStretch(3, 1);

    // What the last Save stored; the dialog stays open after it.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setAccessibleName(QStringLiteral("نتيجة الحفظ"));
    m_status->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(notesLabel);
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 16)));

    connect(m_save, &QPushButton::clicked, this, &CMemoDlg::save);
    m_notes->setFocus();
    // Comes last because it writes into the widgets made above.
    load();
}

void CMemoDlg::showMessage(const QString &text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, DialogTitle, text, QMessageBox::Ok, this);
    box.exec();
}

void CMemoDlg::load()
{
    QString error;
    const QStringList users = m_store.userNames(&error);
    // Filling an empty combo box selects its first entry, so the addressee's text has to be set
    // after this.
    m_addressee->addItems(users);

    // The first error is the one kept: if the names could not be read, the row is still tried but
    // its own error is dropped.
    const std::optional<MemoRecord> memo = m_store.load(m_rowKey, error.isEmpty() ? &error : nullptr);
    // A row deleted since it was listed leaves every field empty.
    const MemoRecord shown = memo.value_or(MemoRecord());
    setWindowTitle(MemoStore::titleOf(shown));
    // A new memo goes to the writer himself unless he picks someone else.
    m_addressee->setEditText(memo && shown.addressee.isEmpty() ? m_currentUserName : shown.addressee);
    m_notes->setPlainText(shown.text);
    m_entryDate->setDate(shown.entryDate.isValid() ? shown.entryDate : QDate::currentDate());
    // A memo without a reminder date shows today, and Save then writes that date unless it is
    // changed.
    m_reminderDate->setDate(shown.reminderDate.isValid() ? shown.reminderDate : QDate::currentDate());
    m_remind->setChecked(shown.remind);

    // Not shown here: during construction a virtual call would not reach an override of
    // showMessage().
    m_loadError = error;
}

void CMemoDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loadError.isEmpty()) {
        // After the dialog is on screen, so that the message sits over it.
        QTimer::singleShot(0, this, [this] {
            // Checked again because a second show event may have queued another call; the text is
            // emptied before the box opens, so it appears once.
            if (!m_loadError.isEmpty())
                showMessage(std::exchange(m_loadError, QString()), QMessageBox::Warning);
        });
    }
}

void CMemoDlg::save()
{
    const MemoEdit edit{m_addressee->currentText(), m_notes->toPlainText(), m_reminderDate->date(),
                        m_remind->isChecked()};
    QString error;
    if (!m_store.save(m_rowKey, edit, &error)) {
        // An earlier success text must not stay visible beside this failure.
        m_status->clear();
        showMessage(error, QMessageBox::Warning);
        return;
    }
    m_status->setText(MemoStore::savedMessage(edit));
}
