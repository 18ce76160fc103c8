/*
 * Lets the user pick a scanner, paper source, scan mode and resolution, and hands the picks back
 * as one ScannerChoice read from the widgets. Rows of the scanner list run parallel to m_sources,
 * so the current row is the key to the device's name. Each change of row asks the paper source
 * callback again and refills that combo box; a refresh replaces the list first and then the paper
 * sources. The visible texts are for the user only: the values returned are the item data behind
 * them.
 */
#include "CSelectSourceDlg.h"

#include "PaperSource.h"

#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Both callbacks may be empty: without paperSources the paper combo box holds just its
// placeholder, and without refresh no refresh button is made.
CSelectSourceDlg::CSelectSourceDlg(const QList<ScanSource> &sources, const ScannerChoice &proposed, QWidget *parent,
                                   PaperSources paperSources, RefreshSources refresh)
    : QDialog(parent)
    , m_paperSources(std::move(paperSources))
    , m_refresh(std::move(refresh))
{
    setWindowTitle(QStringLiteral("اختيار الماسح الضوئي"));
    setLayoutDirection(Qt::RightToLeft);

    auto *sourcesLabel = new QLabel(QStringLiteral("الماسحات:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("sourceList"));
    m_list->setAccessibleName(QStringLiteral("الماسحات"));
    sourcesLabel->setBuddy(m_list);
    m_none = new QLabel(QStringLiteral("لم يعثر على ماسح ضوئي."), this);
    m_none->setObjectName(QStringLiteral("noSourceLabel"));

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperSourceCombo"));
    m_paper->setAccessibleName(QStringLiteral("مصدر الورق"));
    m_paper->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeCombo"));
    m_mode->setAccessibleName(QStringLiteral("نوع المسح"));
    // The data strings are the ones CScannerLink compares when it sets the mode; it treats
    // anything but Gray and Lineart as colour.
    m_mode->addItem(QStringLiteral("ملون"), QStringLiteral("Color"));
    m_mode->addItem(QStringLiteral("رمادي"), QStringLiteral("Gray"));
    m_mode->addItem(QStringLiteral("أبيض وأسود"), QStringLiteral("Lineart"));
    // An unknown mode gives -1 from findData, which qMax turns into row 0, colour.
    m_mode->setCurrentIndex(qMax(0, m_mode->findData(proposed.mode)));

    m_resolution = new QComboBox(this);
    m_resolution->setObjectName(QStringLiteral("resolutionCombo"));
    m_resolution->setAccessibleName(QStringLiteral("الدقة"));
    for (const int dpi : {75, 100, 150, 200, 300, 400, 600})
        m_resolution->addItem(QStringLiteral("%1 نقطة/بوصة").arg(dpi), dpi);
    // A remembered resolution outside the list is kept, not rounded: 240 is added after 600 and
    // then selected.
    if (m_resolution->findData(proposed.resolution) < 0)
        m_resolution->addItem(QStringLiteral("%1 نقطة/بوصة").arg(proposed.resolution), proposed.resolution);
    m_resolution->setCurrentIndex(m_resolution->findData(proposed.resolution));

    auto *form = new QFormLayout;
    auto *paperLabel = new QLabel(QStringLiteral("مصدر الورق:"), this);
    paperLabel->setBuddy(m_paper);
    form->addRow(paperLabel, m_paper);
    auto *modeLabel = new QLabel(QStringLiteral("نوع المسح:"), this);
    modeLabel->setBuddy(m_mode);
    auto *resolutionLabel = new QLabel(QStringLiteral("الدقة:"), this);
    resolutionLabel->setBuddy(m_resolution);
    form->addRow(modeLabel, m_mode);
    form->addRow(resolutionLabel, m_resolution);

    auto *buttons = new QDialogButtonBox(this);
    m_select = buttons->addButton(QStringLiteral("اختيار"), QDialogButtonBox::AcceptRole);
    m_select->setObjectName(QStringLiteral("selectButton"));
    m_select->setAccessibleName(QStringLiteral("اختيار الماسح"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("إلغاء"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(QStringLiteral("إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Needs m_none and m_select as well as the list, since it sets the state of all three; the
    // paper sources follow because they depend on the current row.
    showSources(sources, proposed.device);
    // The sources belong to the scanner: another scanner selected shows its own, keeping the
    // kind chosen (glass or feeder) where it has it.
    showPaperSources(proposed.source);
    // The argument is copied out of the combo box before showPaperSources clears it, so the
    // previous source survives as the wanted one.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { showPaperSources(m_paper->currentData().toString()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sourcesLabel);
    layout->addWidget(m_list);
    layout->addWidget(m_none);
    if (m_refresh) {
        const QString refreshText = QStringLiteral("تحديث القائمة");
        auto *refreshButton = new QPushButton(refreshText, this);
        refreshButton->setObjectName(QStringLiteral("refreshButton"));
        refreshButton->setAccessibleName(QStringLiteral("البحث عن الماسحات من جديد"));
        refreshButton->setToolTip(QStringLiteral("يبحث من جديد عن الماسحات، ومنها ما وصل أو شغل بعد فتح البرنامج"));
        // Push buttons in a dialog are auto-default, so Enter could otherwise start a new search
        // when this one has the focus.
        refreshButton->setAutoDefault(false);
        connect(refreshButton, &QPushButton::clicked, this, &CSelectSourceDlg::refreshSources);
        auto *refreshRow = new QHBoxLayout;
        refreshRow->addWidget(refreshButton);
        refreshRow->addStretch(1);
        layout->addLayout(refreshRow);
    }
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wide enough for the window manager to show the whole title with the program's name
    // after it, and its buttons.
    // (Title bars often use a bolder face than the window's own: a fifth more is allowed.)
    const int title = fontMetrics().horizontalAdvance(windowTitle() + QStringLiteral(" — ")
                                                      + QGuiApplication::applicationDisplayName());
    // Multiplies before dividing, as 6 / 5 alone is 1 in integers: a title of 400 with a font
    // height of 16 gives 480 + 96 = 576.
    setMinimumWidth(title * 6 / 5 + 6 * fontMetrics().height());
}

// Refills the list and selects the given device, or the first row when it is not listed. Signals
// of the list are blocked meanwhile, so the caller must call showPaperSources afterwards.
void CSelectSourceDlg::showSources(const QList<ScanSource> &sources, const QString &device)
{
    const QSignalBlocker quiet(m_list);
    m_sources = sources;
    m_list->clear();
    for (const ScanSource &source : sources) {
        auto *item = new QListWidgetItem(source.label, m_list);
        // Device names read left to right whatever the layout.
        item->setData(Qt::ToolTipRole, source.name);
        if (source.name == device)
            m_list->setCurrentItem(item);
    }
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    // The width only grows: a hint of 300 sets 340, and a later list with shorter labels leaves it
    // there.
    m_list->setMinimumWidth(qMax(m_list->minimumWidth(), m_list->sizeHintForColumn(0) + 40));
    m_none->setVisible(sources.isEmpty());
    // With an empty list there is no current item, so the dialog can't be accepted with this
    // button.
    m_select->setEnabled(m_list->currentItem() != nullptr);
}

// Reached only through the button that exists when m_refresh is set, hence the call without a
// check.
void CSelectSourceDlg::refreshSources()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<ScanSource> found = m_refresh();
    QApplication::restoreOverrideCursor();
    // The paper source and the device are both read before showSources replaces m_sources, because
    // choice() looks the row up in the old list.
    const QString paper = m_paper->currentData().toString();
    showSources(found, choice().device);
    showPaperSources(paper);
}

// Tries the exact name first, then a source with the same label, then a feeder, and finally the
// first entry.
void CSelectSourceDlg::showPaperSources(const QString &wanted)
{
    m_paper->clear();
    const int row = m_list->currentRow();
    const QStringList offered = row >= 0 && row < m_sources.size() && m_paperSources
                                    ? m_paperSources(m_sources.at(row).name)
                                    : QStringList();
    for (const QString &source : offered)
        m_paper->addItem(PaperSource::label(source), source);
    // The placeholder's empty data makes choice() return an empty source, even while the combo box
    // is disabled.
    if (offered.isEmpty()) {
        // The scanner has no choice of source (or cannot be asked now): it takes its own.
        m_paper->addItem(QStringLiteral("كما يأخذه الماسح"), QString());
        m_paper->setEnabled(false);
        return;
    }
    m_paper->setEnabled(true);
    int index = m_paper->findData(wanted);
    if (index < 0 && !wanted.isEmpty()) {
        // The same kind of source under this scanner's name for it.
        for (int i = 0; i < offered.size() && index < 0; ++i)
            if (PaperSource::label(offered.at(i)) == PaperSource::label(wanted))
                index = i;
    }
    // Also reached when the wanted source has no counterpart here. With "Flatbed" and "ADF Front"
    // offered, the first is no feeder and the second is, so index becomes 1.
    if (index < 0) {
        // Nothing chosen yet: the feeder when there is one, as scanning did before.
        for (int i = 0; i < offered.size() && index < 0; ++i)
            if (CScannerLink::isFeeder(offered.at(i)))
                index = i;
    }
    m_paper->setCurrentIndex(qMax(0, index));
}

// Reads the widgets as they stand, so it also serves refreshSources while the dialog is open.
// Without a current row the device keeps the default of ScannerChoice.
ScannerChoice CSelectSourceDlg::choice() const
{
    ScannerChoice c;
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_sources.size())
        c.device = m_sources.at(row).name;
    c.mode = m_mode->currentData().toString();
    c.resolution = m_resolution->currentData().toInt();
    c.source = m_paper->currentData().toString();
    return c;
}
