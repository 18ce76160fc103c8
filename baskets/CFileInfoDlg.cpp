#include "CFileInfoDlg.h"

#include "BasketAnnotation.h"
#include "CGridCtrl.h"
#include "LeftToRight.h"
#include "ThumbnailMaker.h"

#include <QColor>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Window geometry in pixels at the first showing: the picture grid covers (0, 0)-(320, 290);
// the edit takes the dialog-unit box x 3..210, y 179..243 of the template (about 4..315 by
// 291..395 pixels). The picture keeps a margin of 10 pixels in its cell, so that it is
// 300 x 270 at this size.
constexpr int WindowWidth = 320;
constexpr int WindowHeight = 400;
constexpr int GridHeight = 290;
constexpr int CellMargin = 10;
// The picture is decoded once at most this size, enough for a window over most of a screen.
constexpr QSize SourceBox{1600, 1440};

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
    // The one cell fills the grid, which takes the room the window gives it.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setMinimumHeight(GridHeight / 2);
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("captionLabel"));
    m_caption->setAccessibleName(QStringLiteral("عنوان الملف"));
    m_caption->setWordWrap(true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_caption->hide();

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1000"));
    m_edit->setAccessibleName(QStringLiteral("معلومات الملف"));
    m_edit->setReadOnly(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setFixedHeight(WindowHeight - GridHeight - 10);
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
    layout->addWidget(m_grid, 1);
    auto *editRow = new QVBoxLayout;
    editRow->setContentsMargins(4, 0, 5, 5);
    editRow->addWidget(m_caption);
    editRow->addWidget(m_edit);
    layout->addLayout(editRow);
    resize(WindowWidth, WindowHeight);
    setMinimumSize(WindowWidth * 3 / 4, WindowHeight * 3 / 4);

    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(40);
    connect(m_redraw, &QTimer::timeout, this, &CFileInfoDlg::drawPicture);
    m_grid->viewport()->installEventFilter(this);
}

void CFileInfoDlg::showPicture(const QString &path, const QString &title, int mode, const QString &text,
                               const TextSpans &found)
{
    // The file's name: the keywords or the annotation that callers pass as the title made a
    // title bar that said nothing of which file is shown.
    setWindowTitle(path.isEmpty() ? QString() : leftToRight(QFileInfo(path).fileName()));
    m_edit->setPlainText(mode == BasketAnnotationMode ? BasketAnnotation::read(path) : text);
    highlight(mode == BasketAnnotationMode ? TextSpans() : found);
    // The caller's title, unless the text below already says the same (a basket's annotation).
    const bool repeated = title.trimmed() == m_edit->toPlainText().trimmed();
    m_caption->setText(repeated ? QString() : title);
    m_caption->setVisible(!m_caption->text().isEmpty());
    layout()->activate(); // the cell's size with or without the caption

    m_path = path;
    m_source = ThumbnailMaker::decode(path, SourceBox).image;
    drawPicture();
}

QSize CFileInfoDlg::pictureBox() const
{
    // Before the window is laid out the cell has no size of its own yet.
    if (!m_grid->isVisible())
        return ThumbnailMaker::LargeSize;
    const QSize cell = m_grid->viewport()->size();
    return (cell - QSize(CellMargin, CellMargin)).expandedTo(QSize(16, 16));
}

void CFileInfoDlg::drawPicture()
{
    if (m_path.isNull())
        return;
    m_picture = ThumbnailMaker::compose(m_source, pictureBox());
    m_grid->setCellImage(0, 0, QPixmap::fromImage(m_picture));
    m_grid->viewport()->update();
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

bool CFileInfoDlg::eventFilter(QObject *watched, QEvent *event)
{
    // However the cell changed size (the window resized, the caption shown or hidden), the
    // picture is drawn again to fit it once the size settles.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        m_redraw->start();
    return QDialog::eventFilter(watched, event);
}

QString CFileInfoDlg::text() const
{
    return m_edit->toPlainText();
}

QString CFileInfoDlg::caption() const
{
    return m_caption->text();
}
