#include "TextPadWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QToolBar>

#include "Cp1256.h"
#include "FileBytes.h"

namespace {

// Far above any text typed into a card; a larger file is not a text hand-off.
constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;

// The window's size when the screen has room for it, and what is left around it for the
// window manager's frame.
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int FrameAllowance = 8;
constexpr int TitleAllowance = 32;

} // namespace

TextPadWindow::TextPadWindow(const QString &filePath, QWidget *parent)
    : QMainWindow(parent)
    , m_filePath(filePath)
    , m_editor(new QPlainTextEdit(this))
{
    m_editor->setLayoutDirection(Qt::RightToLeft);
    // Paragraphs start at the right edge whatever their first letter, as in the card dialog.
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_editor->document()->setDefaultTextOption(option);
    m_editor->setAccessibleName(QStringLiteral("النص"));
    QFont font = m_editor->font();
    font.setPointSize(qMax(font.pointSize(), 14));
    m_editor->setFont(font);
    setCentralWidget(m_editor);

    auto *saveAction = new QAction(QStringLiteral("حفظ"), this);
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    auto *quitAction = new QAction(QStringLiteral("خروج"), this);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("ملف"));
    fileMenu->addAction(saveAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    QToolBar *toolBar = addToolBar(QStringLiteral("ملف"));
    toolBar->setObjectName(QStringLiteral("fileToolBar"));
    toolBar->addAction(saveAction);

    setWindowTitle(QFileInfo(m_filePath).fileName() + QStringLiteral("[*]"));
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
    resize(Width, Height);
    load();
}

void TextPadWindow::showOnScreen()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        // The window's frame (title bar and borders) is known only once it is shown; room is
        // left for a usual one.
        const QSize room = free.size() - QSize(2 * FrameAllowance, 2 * FrameAllowance + TitleAllowance);
        const QSize size = QSize(Width, Height).boundedTo(room).expandedTo(minimumSizeHint());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
    }
    show();
}

void TextPadWindow::load()
{
    const FileBytes::ReadResult file = FileBytes::read(m_filePath, MaxFileBytes + 1);
    switch (file.status) {
    case FileBytes::ReadStatus::Missing:
        break; // a new text: saving creates the file
    case FileBytes::ReadStatus::Failed:
        showMessage(file.error);
        break;
    case FileBytes::ReadStatus::Ok:
        if (file.bytes.size() > MaxFileBytes) {
            showMessage(QStringLiteral("الملف %1 أكبر من أن يفتح").arg(QDir::toNativeSeparators(m_filePath)));
            break;
        }
        m_editor->setPlainText(Cp1256::decode(file.bytes));
        break;
    }
    m_editor->document()->setModified(false);
    // Setting an empty text reports a change that clearing the flag does not take back
    // (modificationChanged(true) with no (false) after it): the title follows the flag itself.
    setWindowModified(false);
}

bool TextPadWindow::save()
{
    const QString text = m_editor->toPlainText();
    const QByteArray bytes = Cp1256::encode(text);
    if (Cp1256::decode(bytes) != text && !confirmLostCharacters())
        return false;
    QString error;
    if (!FileBytes::replace(m_filePath, bytes, &error)) {
        showMessage(error);
        return false;
    }
    m_editor->document()->setModified(false);
    return true;
}

TextPadWindow::CloseChoice TextPadWindow::askSaveChanges()
{
    const auto answer = QMessageBox::question(
        this, QStringLiteral("تأكيد"),
        QStringLiteral("هل تريد حفظ التغييرات في %1؟").arg(QFileInfo(m_filePath).fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return CloseChoice::Save;
    return answer == QMessageBox::Discard ? CloseChoice::Discard : CloseChoice::Cancel;
}

bool TextPadWindow::confirmLostCharacters()
{
    return QMessageBox::question(this, QStringLiteral("تأكيد"),
                                 QStringLiteral("بعض حروف النص لا تحفظ في ترميز الملف (1256)، "
                                                "وستكتب مكانها علامة ؟. هل تريد الحفظ؟"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void TextPadWindow::showMessage(const QString &text)
{
    QMessageBox::warning(this, windowTitle().remove(QStringLiteral("[*]")), text);
}

void TextPadWindow::closeEvent(QCloseEvent *event)
{
    if (m_editor->document()->isModified()) {
        switch (askSaveChanges()) {
        case CloseChoice::Save:
            if (!save()) {
                event->ignore();
                return;
            }
            break;
        case CloseChoice::Discard:
            break;
        case CloseChoice::Cancel:
            event->ignore();
            return;
        }
    }
    event->accept();
}
