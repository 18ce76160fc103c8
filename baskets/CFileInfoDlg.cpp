#include "CFileInfoDlg.h"

#include "BasketAnnotation.h"
#include "CGridCtrl.h"
#include "ThumbnailMaker.h"

#include <QColor>
#include <QHeaderView>
#include <QTextCursor>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

// Window geometry in pixels: the picture grid covers (0, 0)-(320, 290); the edit takes the
// dialog-unit box x 3..210, y 179..243 of the template (about 4..315 by 291..395 pixels).
constexpr int WindowWidth = 320;
constexpr int WindowHeight = 400;
constexpr int GridHeight = 290;
constexpr int CellWidth = 310;
constexpr int CellHeight = 280;

} // namespace

CFileInfoDlg::CFileInfoDlg(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("dialog169"));
    setWindowTitle(QString());

    m_grid = new CGridCtrl(0, QStringLiteral("الصورة"), this);
    m_grid->setObjectName(QStringLiteral("pictureGrid"));
    m_grid->setRowCount(1);
    m_grid->setColumnCount(1);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, CellWidth);
    m_grid->setRowHeight(0, CellHeight);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFixedHeight(GridHeight);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1000"));
    m_edit->setAccessibleName(QStringLiteral("معلومات الملف"));
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Paragraphs start at the window's leading edge. The plain-text layout mirrors a relative
    // alignment once more in a right-to-left window (Arabic text ended up at the left edge),
    // so the edge is given absolutely.
    QTextOption option = m_edit->document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    m_edit->document()->setDefaultTextOption(option);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_grid);
    auto *editRow = new QVBoxLayout;
    editRow->setContentsMargins(4, 0, 5, 5);
    editRow->addWidget(m_edit);
    layout->addLayout(editRow);
    setFixedSize(WindowWidth, WindowHeight);
}

void CFileInfoDlg::showPicture(const QString &path, const QString &title, int mode, const QString &text,
                               const TextSpans &found)
{
    m_picture = ThumbnailMaker::make(path, ThumbnailMaker::LargeSize);
    m_grid->setCellImage(0, 0, QPixmap::fromImage(m_picture));
    m_grid->viewport()->update();
    setWindowTitle(title);
    m_edit->setPlainText(mode == BasketAnnotationMode ? BasketAnnotation::read(path) : text);
    highlight(mode == BasketAnnotationMode ? TextSpans() : found);
}

void CFileInfoDlg::highlight(const TextSpans &found)
{
    QList<QTextEdit::ExtraSelection> selections;
    QTextCharFormat marked;
    marked.setBackground(QColor(0xff, 0xe6, 0x80));
    marked.setFontWeight(QFont::Bold);
    const int length = m_edit->document()->characterCount() - 1;
    for (const TextSpan &span : found) {
        if (span.start < 0 || span.length <= 0 || span.start + span.length > length)
            continue;
        QTextCursor cursor(m_edit->document());
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        selections.append({cursor, marked});
    }
    m_edit->setExtraSelections(selections);
    if (!selections.isEmpty()) {
        QTextCursor first = selections.constFirst().cursor;
        first.clearSelection();
        m_edit->setTextCursor(first);
        m_edit->ensureCursorVisible();
    }
}

TextSpans CFileInfoDlg::highlighted() const
{
    TextSpans spans;
    for (const QTextEdit::ExtraSelection &selection : m_edit->extraSelections())
        spans.append({selection.cursor.selectionStart(), selection.cursor.selectionEnd() - selection.cursor.selectionStart()});
    return spans;
}

QString CFileInfoDlg::text() const
{
    return m_edit->toPlainText();
}
