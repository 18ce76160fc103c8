#include "FrameDialogs.h"

#include "CArchiveAuditDlg.h"
#include "CArchiveSearchDlg.h"
#include "CCardDlg.h"
#include "CClassPickerDlg.h"
#include "CClassDlg.h"
#include "CFindInComputerDlg.h"
#include "CGridCtrl.h"
#include "CMemoDlg.h"
#include "CUsersDlg.h"
#include "CWorkflowDlg.h"
#include "CardFilesGrid.h"
#include "CardTextsGrid.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "FrameActions.h"
#include "LoginUser.h"
#include "Profile.h"
#include "ReportRequest.h"
#include "TextExtraction.h"

#include <QAction>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

FrameDialogs::FrameDialogs(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
}

void FrameDialogs::registerCommands()
{
    CommandTable &commands = *m_s.commands;
    const LoginUser &user = *m_s.currentUser;
    commands.add({CommandId::Classification, QStringLiteral("التصنيفات"), QStringLiteral("التصنيفات"),
                  [this] {
                      m_classDlg->show();
                      m_classDlg->raise();
                      m_classDlg->activateWindow();
                  },
                  [&user] { return user.isGranted(Permission::Classes); }});
    commands.add({CommandId::Users, QStringLiteral("المستخدمين"), QStringLiteral("المستخدمين"),
                  [this] {
                      CUsersDlg dialog(m_s.dataDir, m_s.frame);
                      dialog.exec();
                  },
                  [&user] { return user.isGranted(Permission::Users); }});
    // The audit of the stored files belongs to whoever keeps the system's constants.
    commands.add({CommandId::ArchiveAudit, QStringLiteral("تدقيق الأرشيف"), QStringLiteral("تدقيق ملفات الأرشيف"),
                  [this] {
                      CArchiveAuditDlg dialog(m_s.dataDir, m_s.serverDir, m_s.frame);
                      dialog.exec();
                  },
                  [&user] { return user.isGranted(Permission::Constant); }});
    commands.add({CommandId::Search, QStringLiteral("بحث"), QStringLiteral("البحث في الارشيف"),
                  [this] { showSearchDialog(); }, [&user] { return user.isGranted(Permission::Search); }});
    // The card dialog exists from the frame's creation on; its commands reach it through here.
    commands.add({CommandId::Card, QStringLiteral("بطاقة"), QStringLiteral("بطاقة الوثيقة"),
                  [this] { showCardDialog(); }, {}});
    // The card's own buttons «جديد» and «اضافة» / «حفظ» from the «أرشيف» menu and its keys.
    commands.add({CommandId::NewCard, QStringLiteral("بطاقة جديدة"), QStringLiteral("بطاقة جديدة"),
                  [this] {
                      showCardDialog();
                      m_cardDlg->newCard();
                  },
                  {}});
    commands.add({CommandId::SaveCard, QStringLiteral("حفظ البطاقة"), QStringLiteral("اضافة البطاقة الجديدة أو حفظ تعديلها"),
                  [this, &user] {
                      // What the card's own buttons would store: a new card, for a user with the
                      // right to add one, or the card being edited. A card only on show has
                      // nothing to store. (Decided here rather than by the enabling rule: the
                      // card's state changes without the command states being looked at again.)
                      if (m_cardDlg->state() == CCardDlg::State::Composing && user.isGranted(Permission::Add))
                          m_cardDlg->addCard();
                      else if (m_cardDlg->state() == CCardDlg::State::Editing)
                          m_cardDlg->editOrSave();
                  },
                  [this] { return m_cardDlg && m_cardDlg->isVisible(); }});
    const auto editing = [this] { return m_cardDlg && m_cardDlg->isCardEditing(); };
    commands.add({CommandId::ViewAttachment, QStringLiteral("عرض"), {}, [this] { m_cardDlg->viewAttachment(); }, {}});
    commands.add({CommandId::DeleteAttachment, QStringLiteral("حذف"), {}, [this] { m_cardDlg->deleteAttachment(); }, editing});
    commands.add({CommandId::EnterText, QStringLiteral("ادخال النص"), {}, [this] { m_cardDlg->enterAttachmentText(); }, editing});
    commands.add({CommandId::ViewText, QStringLiteral("عرض"), {}, [this] { m_cardDlg->viewText(); }, {}});
    commands.add({CommandId::EditText, QStringLiteral("تحرير"), {}, [this] { m_cardDlg->editText(); }, {}});
    commands.add({CommandId::DeleteText, QStringLiteral("حذف"), {}, [this] { m_cardDlg->deleteText(); }, editing});
    // Open to every user: the rights ex1..ex8 decide inside the dialog what he sees and does.
    commands.add({CommandId::Workflow, QStringLiteral("الأعمال"), QStringLiteral("سجل أعمال المطبعة"),
                  [this] {
                      CWorkflowDlg dialog(m_s.dataDir, storedUserName(), m_s.frame);
                      dialog.exec();
                  },
                  {}});
    // Search in the computer: the archive toolbar and the card's files menu.
    commands.add({CommandId::FindInComputer, QStringLiteral("بحث في الكمبيوتر"), QStringLiteral("بحث في الكمبيوتر"),
                  [this] { openFileFinder(m_s.frame); }, {}});
}

void FrameDialogs::createDialogs()
{
    m_classDlg = new CClassDlg(m_s.dataDir, *m_s.currentUser, m_s.frame);
    m_classDlg->hide();

    m_cardDlg = new CCardDlg(m_s.appDir, m_s.dataDir, m_s.serverDir, *m_s.currentUser, m_s.classPicker, m_s.frame);
    m_cardDlg->hide();
    // The picker works for the card: owned by the card's window, the window manager keeps it
    // above the card instead of letting it slip behind when the card is clicked.
    if (m_s.classPicker)
        m_s.classPicker->setParent(m_cardDlg, m_s.classPicker->windowFlags());
    // Context menus of the card's grids: menu 180 "Files" and menu 187 "Text".
    connect(m_cardDlg->filesGrid()->grid(), &CGridCtrl::contextMenuRequested, this, [this](int, const QPoint &pos) {
        m_s.actions->execMenu({CommandId::ViewAttachment, CommandId::DeleteAttachment, CommandId::EnterText}, pos);
    });
    connect(m_cardDlg->textsGrid()->grid(), &CGridCtrl::contextMenuRequested, this, [this](int, const QPoint &pos) {
        m_s.actions->execMenu({CommandId::ViewText, CommandId::EditText, CommandId::DeleteText}, pos);
    });
    connect(m_cardDlg, &CCardDlg::memoRequested, this, [this](int rowKey, int, int) { openMemo(rowKey); });
    // The card's keys work in its own window too: the daily commands, and Ctrl+S for storing
    // the card there (in the main window it saves the picture on show).
    for (const int id : {CommandId::NewCard, CommandId::SaveCard, CommandId::Search}) {
        if (QAction *action = m_s.actions->action(id))
            m_cardDlg->addAction(action);
    }
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), m_cardDlg);
    save->setObjectName(QStringLiteral("saveCardShortcut"));
    connect(save, &QShortcut::activated, this, [this] {
        if (m_s.commands->isEnabled(CommandId::SaveCard))
            m_s.commands->invoke(CommandId::SaveCard);
    });
    connect(m_cardDlg, &CCardDlg::finderRequested, this, [this] { openFileFinder(m_cardDlg); });
}

void FrameDialogs::showCardDialog()
{
    m_cardDlg->show();
    m_cardDlg->raise();
    m_cardDlg->activateWindow();
}

void FrameDialogs::showSearchDialog()
{
    if (!m_searchDlg) {
        Profile &profile = *m_s.profile;
        m_searchDlg = new CArchiveSearchDlg(m_s.appDir, m_s.dataDir, *m_s.currentUser, m_s.frame);
        connect(m_searchDlg, &CArchiveSearchDlg::reportRequested, this, &FrameDialogs::reportRequested);
        m_searchDlg->setFlexibleArabic(profile.readFlexibleArabicSearch());
        connect(m_searchDlg, &CArchiveSearchDlg::flexibleArabicToggled, this,
                [&profile](bool on) { profile.writeFlexibleArabicSearch(on); });
        m_searchDlg->setPictureText(profile.readSearchPictureText());
        connect(m_searchDlg, &CArchiveSearchDlg::pictureTextChanged, this,
                [&profile](bool on) { profile.writeSearchPictureText(on); });
    }
    m_searchDlg->show();
    m_searchDlg->raise();
    m_searchDlg->activateWindow();
}

void FrameDialogs::openFileFinder(QWidget *parent)
{
    CFindInComputerDlg finder(
        [this](const QStringList &paths) {
            if (!m_cardDlg->appendFiles(paths))
                return m_cardDlg->handOverRefusal();
            if (!paths.isEmpty()) {
                m_cardDlg->show();
                m_cardDlg->raise();
            }
            return QString();
        },
        parent);
    finder.setTextExtractor(TextExtraction::wrindoPath(m_s.appDir));
    finder.exec();
}

void FrameDialogs::openMemo(int rowKey)
{
    CMemoDlg dialog(m_s.dataDir, rowKey, storedUserName(), m_s.frame);
    dialog.exec();
}

void FrameDialogs::handOverLeftCopies()
{
    if (const QString message = m_cardDlg->handOverLeftCopies(); !message.isEmpty())
        QMessageBox::warning(m_s.frame, m_cardDlg->windowTitle(), message);
}

QString FrameDialogs::storedUserName() const
{
    const LoginUser &user = *m_s.currentUser;
    return user.storedName.isEmpty() ? user.name : user.storedName;
}
