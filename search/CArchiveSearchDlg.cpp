/*
 * Collects search conditions from a modeless dialog, has ArchiveQuery compose them into a report
 * request and hands that on through the reportRequested signal; the query itself is not run here.
 * loadClasses() refills the class combo and m_permittedCodes together, at construction, at each
 * showing and before each search, and leaves any failure in m_loadError for its caller to show.
 * The general search switch decides which fields are enabled, and m_toDateSet remembers the last
 * to date that the dialog chose by itself.
 */
#include "CArchiveSearchDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "DateField.h"
#include "InstallLayout.h"
#include "LastQueryFile.h"
#include "PathsRecord.h"
#include "SearchTextIndex.h"

Q_LOGGING_CATEGORY(lcArchiveSearch, "marqelo.search")

namespace {

// The from date when the paths file holds no readable start date: early enough for any archive.
const QDate NoStartDate(1980, 1, 1);

// Read once, while the dialog is built: a later change of the start date in the paths file does
// not move the from date of an existing dialog.
QDate archiveStartDate(const QString &appDir)
{
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(appDir));
    const QDate date = PathsRecord::parseDate(paths.field(PathsRecord::StartDate));
    return date.isValid() ? date : NoStartDate;
}

QDateEdit *dateEdit(const char *objectName, const QDate &date, QWidget *parent)
{
    auto *edit = new DateField(date, parent);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

QPushButton *kindSwitch(const char *objectName, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCheckable(true);
    button->setChecked(true);
    // Push buttons in a dialog are auto-default, so a focused switch would take the Enter key from
    // the search button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CArchiveSearchDlg::CArchiveSearchDlg(const QString &appDir, const QString &dataDir,
                                     const LoginUser &currentUser, QWidget *parent)
    : QDialog(parent)
    , m_dataDir(dataDir)
    , m_user(currentUser)
{
    setObjectName(QStringLiteral("dialog184"));
    setWindowTitle(QStringLiteral("بحث"));
    setModal(false);

    m_fromDate = dateEdit("date1070", archiveStartDate(appDir), this);
    // setToday() can be called only after construction, so this first date comes from the function
    // m_today starts with. The date is kept so that showEvent() can tell an untouched field from
    // one the user changed.
    m_toDateSet = m_today();
    m_toDate = dateEdit("date1072", m_toDateSet, this);

    m_classCombo = new QComboBox(this);
    m_classCombo->setObjectName(QStringLiteral("combo1013"));
    // The text may be typed as well as picked: "12" chooses the same class as "12 name", since
    // only the leading number is read. NoInsert keeps typed text out of the list of permitted
    // classes.
    m_classCombo->setEditable(true);
    m_classCombo->setInsertPolicy(QComboBox::NoInsert);
    m_classCombo->setMinimumContentsLength(24);
    // A failure here is not shown: showEvent() loads the classes again and reports what that
    // attempt gives.
    loadClasses();
    // This must follow loadClasses(), which ends by putting back the text it found, and that is
    // empty on the first call.
    m_classCombo->setEditText(ArchiveQuery::AllClassesText);

    m_keywordsEdit = new QLineEdit(this);
    m_keywordsEdit->setObjectName(QStringLiteral("edit1014"));

    m_generalSwitch = new QCheckBox(this);
    m_generalSwitch->setObjectName(QStringLiteral("check1032"));
    m_generalSwitch->setAccessibleName(QStringLiteral("بحث عام"));
    // Checked before the signal is connected, because applyGeneralSearch() uses the phrase field
    // and the picture text box, which do not exist yet. The constructor calls it at its end
    // instead.
    m_generalSwitch->setChecked(true);
    connect(m_generalSwitch, &QCheckBox::toggled, this, &CArchiveSearchDlg::applyGeneralSearch);

    m_phraseEdit = new QLineEdit(this);
    m_phraseEdit->setObjectName(QStringLiteral("edit1009"));
    m_phraseEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 36);

    m_flexibleArabic = new QCheckBox(QStringLiteral("مطابقة مرنة للعربية"), this);
    m_flexibleArabic->setObjectName(QStringLiteral("checkFlexibleArabic"));
    m_flexibleArabic->setToolTip(QStringLiteral("تجاهل التشكيل والتطويل، وعدّ أ إ آ ا حرفًا واحدًا، وكذلك ة ه "
                                                "وى ي، والأرقام العربية والهندية واحدة"));
    // Set before the connection, so that the initial state is not announced through
    // flexibleArabicToggled as a change.
    m_flexibleArabic->setChecked(true);
    connect(m_flexibleArabic, &QCheckBox::toggled, this, &CArchiveSearchDlg::flexibleArabicToggled);

    auto *fields = new QGridLayout;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *result = new QLabel(text, this);
        result->setBuddy(buddy);
        return result;
    };
    fields->addWidget(label(QStringLiteral("تاريخ :          من"), m_fromDate), 0, 0);
    fields->addWidget(m_fromDate, 0, 1);
    fields->addWidget(label(QStringLiteral("الى"), m_toDate), 0, 2);
    fields->addWidget(m_toDate, 0, 3);
    fields->addWidget(label(QStringLiteral("التصنيف"), m_classCombo), 1, 0);
    fields->addWidget(m_classCombo, 1, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("كلمات مفتاحية"), m_keywordsEdit), 2, 0);
    fields->addWidget(m_keywordsEdit, 2, 1, 1, 3);
    auto *general = new QHBoxLayout;
    general->addWidget(m_generalSwitch);
    general->addWidget(label(QStringLiteral("بحث عام"), m_phraseEdit));
    general->addStretch(1);
    fields->addLayout(general, 3, 0);
    fields->addWidget(m_phraseEdit, 3, 1, 1, 3);
    fields->addWidget(m_flexibleArabic, 4, 1, 1, 3, Qt::AlignLeading); // as wide as its caption
    m_pictureText = new QCheckBox(QStringLiteral("بحث في نص الصور"), this);
    m_pictureText->setObjectName(QStringLiteral("pictureText"));
    m_pictureText->setAccessibleName(m_pictureText->text());
    m_pictureText->setChecked(true);
    // clicked comes only from the user's action, not from setChecked(), so setPictureText() can
    // set the box without pictureTextChanged being emitted.
    connect(m_pictureText, &QCheckBox::clicked, this, &CArchiveSearchDlg::pictureTextChanged);
    fields->addWidget(m_pictureText, 5, 1, 1, 3, Qt::AlignLeading);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto *kinds = new QGroupBox(QStringLiteral("بحث في :"), this);
    // All three switches start on, which adds no condition on the kind of item. Turning all three
    // off has the same effect in ArchiveQuery.
    m_images = kindSwitch("check1053", QStringLiteral("صور"), kinds);
    m_texts = kindSwitch("check1054", QStringLiteral("نصوص"), kinds);
    m_files = kindSwitch("check1055", QStringLiteral("ملفات"), kinds);
    auto *kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->addWidget(m_images);
    kindsLayout->addWidget(m_texts);
    kindsLayout->addWidget(m_files);

    auto *searchButton = new QPushButton(QStringLiteral("بحث"), this);
    searchButton->setObjectName(QStringLiteral("button1"));
    searchButton->setDefault(true);
    connect(searchButton, &QPushButton::clicked, this, &CArchiveSearchDlg::search);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(kinds, 1);
    bottom->addWidget(searchButton, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(bottom);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    applyGeneralSearch();
}

// Disabled fields are read too, with whatever they still hold. compose() picks by generalSearch:
// the phrase and picture text when it is on, the class and keywords when it is off.
ArchiveSearchInput CArchiveSearchDlg::input() const
{
    ArchiveSearchInput values;
    values.fromDate = m_fromDate->date();
    values.toDate = m_toDate->date();
    values.classText = m_classCombo->currentText();
    values.keywords = m_keywordsEdit->text();
    values.generalSearch = m_generalSwitch->isChecked();
    values.phrase = m_phraseEdit->text();
    values.pictureText = m_pictureText->isChecked();
    values.images = m_images->isChecked();
    values.texts = m_texts->isChecked();
    values.files = m_files->isChecked();
    values.flexibleArabic = m_flexibleArabic->isChecked();
    return values;
}

bool CArchiveSearchDlg::flexibleArabic() const
{
    return m_flexibleArabic->isChecked();
}

void CArchiveSearchDlg::setFlexibleArabic(bool on)
{
    const QSignalBlocker blocker(m_flexibleArabic); // a stored value is not a change to store
    m_flexibleArabic->setChecked(on);
}

// Fills the combo and m_permittedCodes from the same rows, so what is offered and what a search
// may reach stay in step. If no rows can be read, both end up empty and m_loadError holds the
// reason.
void CArchiveSearchDlg::loadClasses()
{
    // Clearing and refilling the combo changes its edit text, so the text is saved first and put
    // back last. Otherwise search() would lose the class just chosen, since it reloads before it
    // reads the fields.
    const QString shown = m_classCombo->currentText();
    m_loadError.clear();
    const QList<PermittedClass> classes = ArchiveQuery::permittedClasses(m_dataDir, m_user.classList, &m_loadError);
    m_classCombo->clear();
    m_permittedCodes.clear();
    for (const PermittedClass &permitted : classes) {
        m_classCombo->addItem(permitted.comboText());
        m_permittedCodes.append(permitted.code);
    }
    m_classCombo->setEditText(shown);
}

void CArchiveSearchDlg::search()
{
    // Classes granted since the dialog was shown (a class added in the classification dialog)
    // count at once.
    loadClasses();
    if (!m_loadError.isEmpty()) {
        // The exchange empties m_loadError as the message is taken, so one failure is shown once.
        // The search stops here because the permitted codes could not be established.
        showMessage(std::exchange(m_loadError, QString()));
        return;
    }
    // input() is called after the reload, so the chosen class and the permitted codes are compared
    // as they stand now. The index check is also repeated for each search.
    const ArchiveQueryResult result =
        ArchiveQuery::compose(input(), m_permittedCodes, SearchTextIndex::isUsable(m_dataDir));
    if (!result.ok) {
        // compose() refuses a general search whose phrase is empty, or folds to nothing under
        // flexible matching. No request is sent and the dialog stays open for another try.
        showMessage(result.message);
        return;
    }
    // The copy is for diagnosis only; the search goes on without it.
    QString error;
    if (!LastQueryFile::writeToPrivateFolder(result.request, &error))
        qCWarning(lcArchiveSearch) << error;
    Q_EMIT reportRequested(result.request);
}

void CArchiveSearchDlg::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}

// Dates already in the fields are left alone; the new function is first asked when the dialog is
// next shown with its to date untouched.
void CArchiveSearchDlg::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
}

void CArchiveSearchDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog lives for the whole run: a to date left as the dialog set it moves on to the
    // day of this opening, so that a search on a later day reaches the cards archived since.
    if (m_toDate->date() == m_toDateSet) {
        // With 30 May set by the dialog and still in the field, a showing on 31 May moves both
        // values to 31 May. A to date of 15 May entered by the user differs from m_toDateSet and
        // stays.
        m_toDateSet = m_today();
        m_toDate->setDate(m_toDateSet);
    }
    loadClasses();
    if (m_loadError.isEmpty())
        return;
    // After the dialog is on screen, so that the message box has a visible owner.
    QTimer::singleShot(0, this, [this, text = std::exchange(m_loadError, QString())] { showMessage(text); });
}

void CArchiveSearchDlg::setPictureText(bool on)
{
    m_pictureText->setChecked(on);
}

// The phrase side and the class and keyword side are enabled in turn, and their contents are kept
// when the switch changes. Dates, kinds and flexible matching stay enabled, as they apply to both
// sorts of search.
void CArchiveSearchDlg::applyGeneralSearch()
{
    const bool general = m_generalSwitch->isChecked();
    m_phraseEdit->setEnabled(general);
    m_pictureText->setEnabled(general);
    m_classCombo->setEnabled(!general);
    m_keywordsEdit->setEnabled(!general);
}
