/*
 * Shows the system settings in a modal dialog and writes them back on request. The constructor
 * builds the widgets and then fills them from SystemSettings::load() through showValues(); save()
 * collects them again with values(). These two mirror each other, so a setting added to one must
 * be added to the other. Loading, saving and the lock reset all work on the two folders given to
 * the constructor, not on the folder typed in the form. Neither saving nor resetting the lock
 * closes the dialog: success is told in the status line, failure in a message box.
 */
#include "CSettingsDlg.h"

#include "CGridCtrl.h"
#include "CardCounterLock.h"
#include "CardLockHolder.h"
#include "DataFiles.h"
#include "DateField.h"
#include "FilePicker.h"
#include "PathsRecord.h"
#include "SystemSettings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int SourcesGridId = 200;
// These indexes must agree with the column count and the order of the header texts in buildGrid().
// The number column is only displayed; values() works the number out from the row.
constexpr int NumberColumn = 0;
constexpr int FolderColumn = 1;
constexpr int NameColumn = 2;
constexpr int KindColumn = 3;

// Buttons never act on Return: the dialog has no default button, and an auto-default
// button would otherwise become one as soon as it is shown or focused.
QPushButton *makeButton(const QString &text, int id, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The "...." folder buttons: tool buttons keep them as narrow as their text and never take
// part in the dialog's default-button handling.
QToolButton *makeFolderButton(int id, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setText(QStringLiteral("...."));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

// The id only forms the object name, so 1000 gives "edit1000". The length limit applies to text
// set by the program as well as to typing: a longer loaded value is cut to maxChars.
QLineEdit *makeEdit(int id, int maxChars, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setMaxLength(maxChars);
    return edit;
}

// The buddy is set by hand because QFormLayout does so itself only for a text label beside a
// single widget, and several rows here hold a layout, such as an edit with its button.
QLabel *makeLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CSettingsDlg::CSettingsDlg(const QString &appDir, const QString &dataDir, QWidget *parent)
    : QDialog(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_pickFolder([](QWidget *owner, const QString &) {
        // The default picker ignores the current folder it is offered; one set through
        // setFolderPicker() receives it as the second argument.
        return FilePicker::existingFolder(owner, FilePicker::folderTitle());
    })
{
    setObjectName(QStringLiteral("dialog181"));
    setWindowTitle(QStringLiteral("اعدادات النظام"));
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);

    // Stays hidden unless loading reports a problem; the end of the constructor decides.
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("loadWarning"));
    m_warning->setWordWrap(true);
    m_warning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_warning->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_warning->hide();

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_company = makeEdit(1000, DataFiles::CompanySize - 1, this);
    form->addRow(makeLabel(QStringLiteral("اسم الشركة"), m_company, this), m_company);

    m_dataDirEdit = addFolderRow(form, QStringLiteral("مخدم البيانات"), 1007, 1034,
                                 QStringLiteral("اختيار مجلد مخدم البيانات"));
    m_serverDir = addFolderRow(form, QStringLiteral("خادم الملفات"), 1004, 1033,
                               QStringLiteral("اختيار مجلد خادم الملفات"));
    m_scanDir = addFolderRow(form, QStringLiteral("مجلد السكانر"), 1001, 1030,
                             QStringLiteral("اختيار مجلد السكانر"));
    m_faxDir = addFolderRow(form, QStringLiteral("مجلد الفاكسات"), 1002, 1031,
                            QStringLiteral("اختيار مجلد الفاكسات"));

    // The third folder is kept in the paths file but not offered to the user.
    m_spareDir = makeEdit(1003, PathsRecord::maxChars(PathsRecord::SpareDir), this);
    // Though hidden and in no layout, the field is still filled by showValues() and read by
    // values(), so saving hands the stored folder back instead of an empty one.
    m_spareDir->hide();
    QToolButton *spareButton = makeFolderButton(1032, QStringLiteral("اختيار المجلد الثالث"), this);
    spareButton->hide();
    connect(spareButton, &QToolButton::clicked, this, [this] { pickFolderInto(m_spareDir); });

    m_marking = new QComboBox(this);
    m_marking->setObjectName(QStringLiteral("combo1010"));
    // Must come before the lineEdit() call below, which returns null for a combo box that is not
    // editable. It also lets showValues() display a marking text that is not among the four
    // entries.
    m_marking->setEditable(true);
    m_marking->setInsertPolicy(QComboBox::NoInsert); // a typed text is stored, not added to the list
    m_marking->addItems({QStringLiteral("بدون"), QStringLiteral("بالتاريخ"),
                         QStringLiteral("برقم الوثيقة و الملف"), QStringLiteral("ادخل نص اختياري")});
    m_marking->lineEdit()->setMaxLength(PathsRecord::maxChars(PathsRecord::Marking));
    form->addRow(makeLabel(QStringLiteral("تأشير الملفات المؤرشفة"), m_marking, this), m_marking);

    // No validator is attached, so any text of up to 32 characters can reach the parsing in
    // values().
    m_volumeSize = makeEdit(1005, 32, this);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_volumeSize, 1);
    sizeRow->addWidget(new QLabel(QStringLiteral("بايت"), this));
    form->addRow(makeLabel(QStringLiteral("حجم المعلومات لكل قرص"), m_volumeSize, this), sizeRow);

    m_currentVolume = makeEdit(1006, 32, this);
    form->addRow(makeLabel(QStringLiteral("رقم القرص الحالي"), m_currentVolume, this), m_currentVolume);

    m_startDate = new DateField(this);
    m_startDate->setObjectName(QStringLiteral("date1037"));
    form->addRow(makeLabel(QStringLiteral("تاريخ بداية الارشيف"), m_startDate, this), m_startDate);

    // Creates m_sources, which the layout below and showValues() at the end both use.
    buildGrid();

    // With the right-to-left direction the first item added stands at the right: the form is on
    // the right and takes the spare width, the grid is on the left.
    auto *body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addWidget(m_sources);

    QPushButton *saveButton = makeButton(QStringLiteral("حفظ"), 1042, this);
    connect(saveButton, &QPushButton::clicked, this, &CSettingsDlg::save);
    QPushButton *resetButton = makeButton(QStringLiteral("فك القفل"), 1054, this);
    resetButton->setAccessibleDescription(QStringLiteral("تحرير قفل ترقيم البطاقات"));
    resetButton->setToolTip(resetButton->accessibleDescription());
    connect(resetButton, &QPushButton::clicked, this, &CSettingsDlg::resetLock);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(resetButton);

    // What the last Save or lock reset did.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setAccessibleName(QStringLiteral("نتيجة الحفظ"));
    m_status->setWordWrap(true);
    // Room for two lines from the start: a message must not squeeze the window's grids.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_warning);
    outer->addLayout(body);
    outer->addLayout(buttons);
    outer->addWidget(m_status);

    // Comes last because it writes into widgets made above. The values are shown even when there
    // is a warning, which appears above them; an empty warning keeps the label hidden and takes no
    // room.
    showValues(SystemSettings::load(m_appDir, m_dataDir, &m_loadWarning));
    m_warning->setText(m_loadWarning);
    m_warning->setVisible(!m_loadWarning.isEmpty());
}

CSettingsDlg::~CSettingsDlg() = default;

// Takes effect at once for buttons already connected, since they reach m_pickFolder only at the
// moment of the click.
void CSettingsDlg::setFolderPicker(FolderPicker picker)
{
    m_pickFolder = std::move(picker);
}

// Adds a row with an edit and its folder button and returns the edit, which the caller keeps for
// loading and saving. For the data folder, ids 1007 and 1034 give the object names "edit1007" and
// "button1034".
QLineEdit *CSettingsDlg::addFolderRow(QFormLayout *form, const QString &label, int editId,
                                      int buttonId, const QString &buttonName)
{
    QLineEdit *edit = makeEdit(editId, PathsRecord::maxChars(PathsRecord::DataDir), this);
    edit->setMinimumWidth(240);
    QToolButton *button = makeFolderButton(buttonId, buttonName, this);
    // The edit is captured as a pointer by value; it and the button are both children of the
    // dialog, so they last equally long.
    connect(button, &QToolButton::clicked, this, [this, edit] { pickFolderInto(edit); });

    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    form->addRow(makeLabel(label, edit, this), row);
    return edit;
}

// Creates the grid with a fixed number of rows, one for each source. Rows are not added or removed
// later, which lets showValues() and values() loop to SourceCount without checking.
void CSettingsDlg::buildGrid()
{
    m_sources = new CGridCtrl(SourcesGridId, QStringLiteral("مصادر السلال"), this);
    m_sources->setObjectName(QStringLiteral("grid200"));
    m_sources->setColumnCount(4);
    m_sources->setRowCount(SystemSettings::SourceCount);
    m_sources->setHeaderTexts({QString(), QStringLiteral(" المصدر"), QStringLiteral("( الاسم)"),
                               QStringLiteral(" النوع")});
    // Column 0 plays the fixed column: it carries the row numbers, so the table's own
    // row header would only repeat them.
    m_sources->verticalHeader()->hide();
    m_sources->setSelectionMode(QAbstractItemView::SingleSelection);
    // The empty first choice lets a row have no kind, and lets the user clear one.
    m_sources->setColumnChoices(KindColumn, QStringList{QString()} + SystemSettings::kindChoices());
    // Folders read and are typed left to right: "/office/fax" would read "office/fax/".
    m_sources->setColumnLeftToRight(FolderColumn);

    QHeaderView *header = m_sources->horizontalHeader();
    header->setMinimumSectionSize(30);
    header->setSectionResizeMode(NumberColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(FolderColumn, QHeaderView::Stretch);
    m_sources->setColumnWidth(NumberColumn, 36);
    m_sources->setColumnWidth(FolderColumn, 200);
    m_sources->setColumnWidth(NameColumn, 130);
    m_sources->setColumnWidth(KindColumn, 80);

    const QColor fixedColour = palette().color(QPalette::Button);
    for (int row = 0; row < SystemSettings::SourceCount; ++row) {
        // The text goes in first because item() returns null for a cell that has never been given
        // an item, and the lines below use the pointer unchecked.
        m_sources->setCellText(row, NumberColumn, QString::number(row + 1));
        QTableWidgetItem *number = m_sources->item(row, NumberColumn);
        // Enabled alone means the number can be neither edited nor selected, yet still reports the
        // double click that opens the folder picker; a disabled cell would not.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        number->setBackground(fixedColour);
        number->setToolTip(QStringLiteral("انقر مرتين لاختيار مجلد المصدر"));
    }
    connect(m_sources, &QTableWidget::cellDoubleClicked, this, &CSettingsDlg::pickSourceFolder);
    // Paths read left to right ("/office/fax", not "office/fax/").
    m_sources->setColumnLeftToRight(FolderColumn);

    // Big enough to show every row and column without scrolling.
    const int frame = 2 * m_sources->frameWidth();
    // The four numbers repeat the column widths set above and must change with them: they add up
    // to 446, so a frame one pixel wide gives 448. The hidden vertical header still knows its
    // length, which is the height of all rows together.
    m_sources->setMinimumSize(36 + 200 + 130 + 80 + frame,
                              header->sizeHint().height()
                                  + m_sources->verticalHeader()->length() + frame);
}

// An empty result means the user cancelled, and the edit keeps its text. Nothing is stored until
// save().
void CSettingsDlg::pickFolderInto(QLineEdit *edit)
{
    const QString folder = m_pickFolder(this, edit->text());
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(folder));
}

// Only the number column opens the picker, because a double click in the other columns belongs to
// editing them. The result goes to the folder cell of the same row: double-clicking number 3 fills
// the folder at row index 2.
void CSettingsDlg::pickSourceFolder(int row, int column)
{
    if (column != NumberColumn)
        return;
    const QString folder = m_pickFolder(this, m_sources->cellText(row, FolderColumn));
    if (!folder.isEmpty())
        m_sources->setCellText(row, FolderColumn, QDir::toNativeSeparators(folder));
}

// Needs the grid's rows to exist already. The number column is left alone, as buildGrid() has
// filled it.
void CSettingsDlg::showValues(const SystemSettings &settings)
{
    m_company->setText(settings.company);
    m_dataDirEdit->setText(settings.dataDir);
    m_serverDir->setText(settings.serverDir);
    m_scanDir->setText(settings.scanDir);
    m_faxDir->setText(settings.faxDir);
    m_spareDir->setText(settings.spareDir);
    m_marking->setCurrentText(settings.marking);
    m_volumeSize->setText(QString::number(settings.volumeSizeLimit));
    m_currentVolume->setText(QString::number(settings.currentVolume));
    m_startDate->setDate(settings.startDate);
    for (int row = 0; row < SystemSettings::SourceCount; ++row) {
        const SourceRow &source = settings.sources[row];
        m_sources->setCellText(row, FolderColumn, source.folder);
        m_sources->setCellText(row, NameColumn, source.name);
        m_sources->setCellText(row, KindColumn, source.kind);
    }
}

// Reads the widgets without judging them; a refusal can come only from SystemSettings::save(). All
// source rows are returned, empty ones included, so a row keeps its number whatever stands above
// it: a source entered only in the fourth row is still number 4.
SystemSettings CSettingsDlg::values() const
{
    SystemSettings s;
    s.company = m_company->text();
    s.dataDir = m_dataDirEdit->text();
    s.serverDir = m_serverDir->text();
    s.scanDir = m_scanDir->text();
    s.faxDir = m_faxDir->text();
    s.spareDir = m_spareDir->text();
    s.marking = m_marking->currentText();
    s.startDate = m_startDate->date();
    s.volumeSizeLimit = SystemSettings::parseVolumeSizeLimit(m_volumeSize->text());
    s.currentVolume = SystemSettings::parseCurrentVolume(m_currentVolume->text());
    for (int row = 0; row < SystemSettings::SourceCount; ++row) {
        SourceRow &source = s.sources[row];
        source.number = row + 1; // column 0 is the fixed numbering 1..10
        source.folder = m_sources->cellText(row, FolderColumn);
        source.name = m_sources->cellText(row, NameColumn);
        source.kind = m_sources->cellText(row, KindColumn);
    }
    return s;
}

void CSettingsDlg::save()
{
    QString error;
    const SystemSettings settings = values();
    // The folders passed here say where to save, while settings.dataDir carries the possibly
    // changed data folder as a value. On failure the form keeps what was typed and saved() is not
    // emitted.
    if (!settings.save(m_appDir, m_dataDir, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    m_status->setText(settings.savedMessage(m_appDir));
    // Emitted only after a successful write, because the workspace bar reloads its sources on this
    // signal.
    emit saved();
}

void CSettingsDlg::resetLock()
{
    // Asked first, with who holds the lock: freeing it is the administrator's last resort.
    const QString lockFile = CardCounterLock::lockFilePath(m_dataDir);
    // Read before the reset, since the closing message reports the holder as it was and the lock
    // file may no longer tell afterwards.
    const QString before = CardLockHolder::describe(lockFile);
    // Any answer but Yes, closing the question included, leaves the lock as it is.
    if (QMessageBox::question(this, QStringLiteral("تأكيد"), CardLockHolder::resetQuestion(lockFile))
        != QMessageBox::Yes)
        return;
    QString error;
    if (!SystemSettings::resetLock(m_dataDir, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    m_status->setText(CardLockHolder::resetDoneMessage(before));
}
