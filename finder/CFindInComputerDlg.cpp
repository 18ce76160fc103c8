/*
 * Builds the search window and turns its fields into criteria for a FileSearchRun, whose signals
 * bring the matches back in batches. The batches go into the list model under the mode chosen when
 * the search began, and the end of the run gives the buttons back and writes the closing status.
 * While m_searching is set, the search button, Escape and closing the window stop the run instead,
 * and OK does nothing. An event filter on the list's viewport adds dropped files and handles
 * double-clicks; OK hands the selected paths to the callback given at construction.
 */
#include "CFindInComputerDlg.h"

#include "CFilePropertiesDlg.h"
#include "DesktopOpener.h"
#include "DroppedFiles.h"
#include "FilePicker.h"
#include "FileSearchRun.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString SearchText = QStringLiteral("بحث");
const QString CancelText = QStringLiteral("الغاء");

// The result list with the file icon of every row (a folder's own icon for a found folder).
class IconList final : public FoundFilesList
{
public:
    explicit IconList(QObject *parent)
        : FoundFilesList(parent)
        , m_fileIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
        , m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    {
    }

    // The marks added here are part of the displayed text only, so code that needs a real path
    // takes it from fullPath() or localPath() and not from this method.
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A found folder is told from a file by the slash that ends its name, so this needs no
        // look at the disk.
        if (role == Qt::DecorationRole && index.column() == NameColumn)
            return nameAt(index.row()).endsWith(QLatin1Char('/')) ? m_folderIcon : m_fileIcon;
        // Folders, sizes and times read left to right inside the right-to-left list ("10 KB",
        // not "KB 10").
        if (role == Qt::DisplayRole && index.column() != NameColumn) {
            // An empty text is left empty; wrapped, it would become two invisible characters and
            // no longer test as empty.
            const QString text = FoundFilesList::data(index, role).toString();
            return text.isEmpty() ? text : QChar(0x2066) + text + QChar(0x2069); // LRI … PDI
        }
        // A folder too long for its column is whole in its tooltip.
        if (role == Qt::ToolTipRole && index.column() == FolderColumn)
            return data(index, Qt::DisplayRole);
        return FoundFilesList::data(index, role);
    }

private:
    // Made once: the style loads an icon's pictures anew for every call.
    QIcon m_fileIcon;
    QIcon m_folderIcon;
};

// Makes a field for a size in kilobytes. It starts disabled, in step with the size check box,
// which starts unchecked and enables it when toggled.
QLineEdit *sizeEdit(const char *objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    // The validator accepts an empty field too, so readCriteria() still has to check the number.
    // Twelve digits keep the later product safely inside 64 bits: 999,999,999,999 * 1024 is about
    // 10^15, against a limit of about 9 * 10^18.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 12);
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setEnabled(false);
    return edit;
}

} // namespace

CFindInComputerDlg::CFindInComputerDlg(HandOver handOver, QWidget *parent)
    : QDialog(parent)
    , m_handOver(std::move(handOver))
    , m_opener(std::make_unique<DesktopOpener>())
{
    setObjectName(QStringLiteral("dialog185"));
    setWindowTitle(QStringLiteral("بحث في الكمبيوتر"));
    setLayoutDirection(Qt::RightToLeft);

    // The buddy must exist already, so each field is made before the label that names it.
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *result = new QLabel(text, this);
        result->setBuddy(buddy);
        return result;
    };
    const auto button = [this](const char *objectName, const QString &text, const QString &accessible) {
        auto *result = new QPushButton(text, this);
        result->setObjectName(QString::fromLatin1(objectName));
        result->setAccessibleName(accessible);
        // Push buttons in a dialog become automatic defaults, and Enter could then press whichever
        // has the focus. With this off, Enter in a field goes to the one explicit default, the
        // search button.
        result->setAutoDefault(false);
        return result;
    };

    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("edit1002"));
    // A path reads left to right, whole, inside the right-to-left window.
    m_folderEdit->setLayoutDirection(Qt::LeftToRight);
    auto *browseButton = button("button1004", QStringLiteral("استعراض ..."), QStringLiteral("استعراض المجلدات"));
    connect(browseButton, &QPushButton::clicked, this, &CFindInComputerDlg::browse);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("edit1001"));
    m_textEdit = new QLineEdit(this);
    m_textEdit->setObjectName(QStringLiteral("edit1003"));

    auto *fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("بحث في"), m_folderEdit), 0, 0);
    fields->addWidget(m_folderEdit, 0, 1);
    fields->addWidget(browseButton, 0, 2);
    fields->addWidget(label(QStringLiteral("محددات تسمية الملف:"), m_nameEdit), 1, 0);
    fields->addWidget(m_nameEdit, 1, 1, 1, 2);
    fields->addWidget(label(QStringLiteral("تحوي النص:"), m_textEdit), 2, 0);
    fields->addWidget(m_textEdit, 2, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto *options = new QGroupBox(QStringLiteral("خيارات البحث"), this);
    options->setObjectName(QStringLiteral("groupOptions"));
    m_subfolders = new QCheckBox(QStringLiteral("بحث بالمجلدات الفرعية"), options);
    m_subfolders->setObjectName(QStringLiteral("check1000"));
    m_subfolders->setChecked(true);
    m_sizeCheck = new QCheckBox(QStringLiteral("حجم الملف (كيلو بايت) ..."), options);
    m_sizeCheck->setObjectName(QStringLiteral("check1007"));
    m_minSizeEdit = sizeEdit("edit1008", options);
    m_maxSizeEdit = sizeEdit("edit1009", options);
    // The bounds can be edited only while they count; readCriteria() ignores their text when the
    // box is unchecked.
    connect(m_sizeCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_minSizeEdit->setEnabled(on);
        m_maxSizeEdit->setEnabled(on);
    });
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(m_sizeCheck);
    sizes->addSpacing(12);
    sizes->addWidget(label(QStringLiteral("اكثر من:"), m_minSizeEdit));
    sizes->addWidget(m_minSizeEdit);
    sizes->addWidget(label(QStringLiteral("أقل من:"), m_maxSizeEdit));
    sizes->addWidget(m_maxSizeEdit);
    sizes->addStretch(1);

    m_listMode = new QButtonGroup(this);
    auto *modes = new QHBoxLayout;
    const struct
    {
        const char *name;
        const char *text;
        FoundFilesList::ListMode mode;
    } modeButtons[] = {{"radio1013", "استبدال القائمة", FoundFilesList::ListMode::Replace},
                       {"radio1014", "اضافة للقائمة", FoundFilesList::ListMode::Add},
                       {"radio1015", "حذف من القائمة", FoundFilesList::ListMode::Remove}};
    for (const auto &m : modeButtons) {
        auto *radio = new QRadioButton(QString::fromUtf8(m.text), options);
        radio->setObjectName(QString::fromLatin1(m.name));
        // The button's id is the mode's numeric value, which searchOrStop() casts back to the
        // enum, so no separate table is needed.
        m_listMode->addButton(radio, static_cast<int>(m.mode));
        modes->addWidget(radio);
    }
    modes->addStretch(1);
    // The group is exclusive and starts with one button checked, so checkedId() gives a real mode
    // and not -1.
    m_listMode->button(static_cast<int>(FoundFilesList::ListMode::Replace))->setChecked(true);

    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_subfolders);
    optionsLayout->addLayout(sizes);
    optionsLayout->addLayout(modes);

    m_searchButton = button("button1041", SearchText, QStringLiteral("بحث او الغاء البحث"));
    // Enter in a field starts the search rather than closing the window.
    m_searchButton->setDefault(true);
    connect(m_searchButton, &QPushButton::clicked, this, &CFindInComputerDlg::searchOrStop);
    m_okButton = button("button1", QStringLiteral("موافق"), QStringLiteral("اضافة المحدد الى البطاقة"));
    connect(m_okButton, &QPushButton::clicked, this, &CFindInComputerDlg::accept);
    auto *commands = new QVBoxLayout;
    commands->addWidget(m_searchButton);
    commands->addWidget(m_okButton);
    commands->addStretch(1);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(options);
    top->addLayout(left, 1);
    top->addLayout(commands);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("static1011"));
    // With the Ignored policy a long status text does not widen the window; setStatus() shortens
    // the text to the width the label gets.
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_results = new IconList(this);
    // A report-style list: a table without grid lines or row numbers, every row one line high
    // (a table keeps no per-row layout, so a hundred thousand rows cost little to append).
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("list1006"));
    m_list->setAccessibleName(QStringLiteral("نتائج البحث"));
    m_list->setModel(m_results);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At least 18 pixels leave room for the 16-pixel icon when the font is small; otherwise the
    // font decides, so a height of 20 gives rows of 24.
    m_list->verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 4));
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(16, 16));
    m_list->horizontalHeader()->setStretchLastSection(false);
    // The widths of the form, widened where the font needs more for a whole size ("9999999 KB")
    // or time.
    const int padding = 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 10;
    const QFontMetrics metrics = m_list->fontMetrics();
    // The zeros leave the name and folder columns at their preset widths, as their texts have no
    // longest case to measure. The size and time columns are measured with a wide sample in the
    // current font.
    const int needed[FoundFilesList::ColumnCount] = {
        0, 0, metrics.horizontalAdvance(FoundFilesList::sizeText(qint64(9999999) * 1024)) + padding,
        metrics.horizontalAdvance(FoundFilesList::timeText(QDateTime(QDate(2000, 12, 28), QTime(12, 0), Qt::UTC))) + padding};
    int listWidth = 0;
    for (int column = 0; column < FoundFilesList::ColumnCount; ++column) {
        const int width = qMax(FoundFilesList::ColumnWidths[column], needed[column]);
        m_list->horizontalHeader()->resizeSection(column, width);
        listWidth += width;
    }
    // The minimum is the sum of the final column widths plus a vertical scroll bar, so the columns
    // fit side by side even in the smallest window.
    m_list->setMinimumSize(listWidth + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4, 200);
    // Mouse and drop events of an item view arrive at its viewport, so the filter sits there and
    // not on the view itself.
    m_list->viewport()->installEventFilter(this);
    // Files dragged from the file manager join the list as found ones.
    m_list->viewport()->setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_list, 1);

    m_run = new FileSearchRun(this);
    connect(m_run, &FileSearchRun::filesMatched, this, &CFindInComputerDlg::onFilesMatched);
    connect(m_run, &FileSearchRun::folderEntered, this, [this](const QString &folder, int found) {
        setStatus(FinderTexts::progressStatus(found, folder));
    });
    connect(m_run, &FileSearchRun::documentEntered, this, [this](const QString &path, int found) {
        setStatus(FinderTexts::readingStatus(found, path));
    });
    // The signal's second argument is dropped: the window ends a stopped search and a completed
    // one in the same way.
    connect(m_run, &FileSearchRun::finished, this, [this](int found, bool) { onFinished(found); });

    setStatus(FinderTexts::foundStatus(0));
}

CFindInComputerDlg::~CFindInComputerDlg() = default;

// The former opener is destroyed here. open() uses the new one without a check, so it must not be
// null.
void CFindInComputerDlg::setDesktopOpener(std::unique_ptr<DesktopOpener> opener)
{
    m_opener = std::move(opener);
}

void CFindInComputerDlg::setTextExtractor(const QString &program)
{
    m_run->setTextExtractor(program);
}

// Gives nullopt after telling the user about a bad size; the list and the search state are not
// touched, so the caller can simply return.
std::optional<FileSearchCriteria> CFindInComputerDlg::readCriteria()
{
    FileSearchCriteria criteria;
    criteria.baseFolder = m_folderEdit->text();
    // The stars let the typed text stand anywhere in the name: "rep" becomes "*rep*", and an empty
    // field gives "**".
    criteria.namePattern = QStringLiteral("*%1*").arg(m_nameEdit->text());
    criteria.includeSubfolders = m_subfolders->isChecked();
    // A file carrying no attribute but "normal" is never found.
    criteria.attributeMask = FileSearchCriteria::FinderMask;
    criteria.flags = FileSearchCriteria::Attributes;
    if (m_sizeCheck->isChecked()) {
        bool minOk = false;
        bool maxOk = false;
        // An empty field fails the conversion, so clearing a bound counts as an invalid size and
        // not as no bound.
        const qint64 minimum = m_minSizeEdit->text().toLongLong(&minOk);
        const qint64 maximum = m_maxSizeEdit->text().toLongLong(&maxOk);
        if (!minOk || !maxOk) {
            // If both fields are bad the focus goes to the minimum, so the user meets them in
            // order.
            showMessage(FinderTexts::invalidSize());
            (minOk ? m_maxSizeEdit : m_minSizeEdit)->setFocus();
            return std::nullopt;
        }
        // Both bounds apply together; an upper bound of 0 finds empty files only.
        criteria.flags |= FileSearchCriteria::SizeRange;
        // The fields hold kilobytes and the criteria bytes, with both ends included: a maximum of
        // 20 becomes 20480, which a file of 20480 bytes passes and one of 20481 does not. A
        // minimum above the maximum finds nothing.
        criteria.minimumSize = minimum * 1024;
        criteria.maximumSize = maximum * 1024;
    }
    if (!m_textEdit->text().isEmpty()) {
        criteria.flags |= FileSearchCriteria::ContainedText;
        criteria.text = m_textEdit->text();
    }
    return criteria;
}

// Serves the one button that both starts and stops. A stop only asks the run to end; the window
// stays in its searching state until onFinished() is called.
void CFindInComputerDlg::searchOrStop()
{
    if (m_searching) {
        m_run->stop();
        return;
    }
    // Read before anything changes, so an invalid size leaves the earlier results in the list.
    const std::optional<FileSearchCriteria> criteria = readCriteria();
    if (!criteria)
        return;
    // Kept for the whole run, because the mode buttons stay enabled and a click during the search
    // must not change how later batches are applied.
    m_runMode = static_cast<FoundFilesList::ListMode>(m_listMode->checkedId());
    m_runChanged = 0;
    if (m_runMode == FoundFilesList::ListMode::Replace) {
        m_results->clear();
        setStatus(FinderTexts::foundStatus(0));
    }
    // The searching state is set before start(), so that a finish arriving at once is not
    // overwritten by it.
    m_searching = true;
    m_searchButton->setText(CancelText);
    m_okButton->setEnabled(false);
    m_run->start(*criteria);
}

// Takes one batch of matches. What the search did to the list is measured by its row count, since
// not each match changes it: with 5 rows, adding 3 files of which 1 is listed gives 7, so 2 are
// counted. A removal shrinks the count, hence the absolute value. Measuring around each batch also
// keeps files dropped in between out of the sum.
void CFindInComputerDlg::onFilesMatched(const QList<FoundFile> &files, int found, const QString &folder)
{
    const int before = m_results->rowCount();
    m_results->apply(m_runMode, files);
    m_runChanged += qAbs(m_results->rowCount() - before);
    setStatus(FinderTexts::progressStatus(found, folder));
}

// The only place that ends the searching state, so a stopped run must arrive here as well, or the
// window could neither search again nor close.
void CFindInComputerDlg::onFinished(int found)
{
    m_searching = false;
    m_searchButton->setText(SearchText);
    m_okButton->setEnabled(true);
    // What the list holds now, and in Add and Remove mode what this search did to it.
    switch (m_runMode) {
    case FoundFilesList::ListMode::Replace:
        // The row count is shown and not the number found, because files may be dropped into the
        // list while the search runs.
        setStatus(FinderTexts::foundStatus(m_results->rowCount()));
        break;
    case FoundFilesList::ListMode::Add:
        setStatus(FinderTexts::addedStatus(m_results->rowCount(), found, m_runChanged));
        break;
    case FoundFilesList::ListMode::Remove:
        setStatus(FinderTexts::removedStatus(m_results->rowCount(), found, m_runChanged));
        break;
    }
    // Emitted last, so a receiver finds the buttons and the status line settled and may start
    // another search.
    Q_EMIT searchFinished(found);
}

// The full text is kept in m_status, because the label may show a shortened one whose middle is
// lost; resizeEvent() passes the full text in again to fit the new width.
void CFindInComputerDlg::setStatus(const QString &text)
{
    m_status = text;
    // A long folder is shortened in its middle; the whole text is in the tooltip.
    const int width = qMax(40, m_statusLine->width());
    const QString shown = m_statusLine->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
    m_statusLine->setText(shown);
    // A tooltip appears only when something was cut; otherwise an earlier one is cleared.
    m_statusLine->setToolTip(shown == text ? QString() : text);
}

void CFindInComputerDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    setStatus(m_status);
}

void CFindInComputerDlg::browse()
{
    const QString folder = chooseFolder();
    // Cancelling keeps the folder that was there.
    if (!folder.isEmpty())
        m_folderEdit->setText(folder);
}

// Closes the window only if the callback takes the paths; a non-empty answer is the refusal, and
// the window stays open with its selection. The callback is called even when nothing is selected,
// with an empty list.
void CFindInComputerDlg::accept()
{
    if (m_searching)
        return;
    // The selection comes in no dependable order, so the rows are sorted to hand the paths over as
    // the list shows them.
    QModelIndexList selected = m_list->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    QStringList notText;
    for (const QModelIndex &index : std::as_const(selected)) {
        // Paths are handed over as text, so a file that its text cannot name is left out and
        // reported; the other selected files still go through.
        if (m_results->isTextPath(index.row()))
            paths << m_results->fullPath(index.row());
        else
            notText << m_results->fullPath(index.row());
    }
    if (!notText.isEmpty())
        showMessage(FinderTexts::namesNotHandedOver(notText));
    if (const QString refused = m_handOver(paths); !refused.isEmpty()) {
        showMessage(FinderTexts::handOverRefused(refused));
        return;
    }
    QDialog::accept();
}

// Escape and the window's close button both come here. During a search they only stop it, and
// another press after it has ended closes the window.
void CFindInComputerDlg::reject()
{
    if (m_searching) {
        m_run->stop();
        return;
    }
    QDialog::reject();
}

void CFindInComputerDlg::open(int row)
{
    const QString path = m_results->fullPath(row);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A row whose text does not name the file is opened by its bytes, with the text passed along.
    // Either way an empty answer means success.
    const QString problem =
        m_results->isTextPath(row) ? m_opener->open(path) : m_opener->openLocal(m_results->localPath(row), path);
    // Restored before the message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!problem.isEmpty())
        showMessage(problem);
}

// Returning true ends an event here, while false or the base class lets the list handle it. Drag
// enter and move are accepted as well as the drop, because Qt delivers no drop to a widget that
// refused the drag.
bool CFindInComputerDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // The cast holds for the three event types tested above, since the enter and move events
        // derive from QDropEvent.
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = DroppedFiles::localPaths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        // Names a copy to the drag's source, so a source that offered a move does not take its
        // files away.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop) {
            // As hits of an "add to the list" search: a path the list holds is not added again.
            QList<FoundFile> files;
            for (const QString &path : paths) {
                const QFileInfo info(path);
                // QFileInfo follows links, so a link that leads nowhere counts as missing and is
                // skipped.
                if (!info.exists())
                    continue;
                // Given the same form as a search result: a folder ends with a slash and has size
                // 0, and the time is in UTC.
                files.append(FoundFile{info.isDir() ? path + QLatin1Char('/') : path, info.isDir() ? 0 : info.size(),
                                       info.lastModified().toUTC(), {}});
            }
            m_results->apply(FoundFilesList::ListMode::Add, files);
            setStatus(FinderTexts::foundStatus(m_results->rowCount()));
        }
        return true;
    }

    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        // A double-click on the empty area below the rows is swallowed and does nothing.
        if (!index.isValid())
            return true;
        // The row under the pointer is the focused row: the press before made it so.
        const int row = index.row();
        if (mouse->button() == Qt::LeftButton)
            open(row);
        else if (mouse->button() == Qt::RightButton)
            showProperties(m_results->fullPath(row), m_results->isTextPath(row) ? QByteArray() : m_results->localPath(row));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CFindInComputerDlg::showMessage(const QString &text)
{
    // Blocks the caller until it is closed, but events are still handled meanwhile, so a running
    // search can go on reporting.
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

QString CFindInComputerDlg::chooseFolder()
{
    return FilePicker::existingFolder(this, FilePicker::folderTitle());
}

void CFindInComputerDlg::showProperties(const QString &path, const QByteArray &localPath)
{
    // Without a path there is nothing to describe, so no window is shown.
    if (path.isEmpty())
        return;
    CFilePropertiesDlg dialog(path, localPath, this);
    dialog.exec();
}
