#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>

#include "ArchiveQuery.h"
#include "LoginUser.h"
#include "ReportRequest.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// Archive search dialog (dialog 184, "بحث"): date range, class or general phrase, keywords and
// the kinds of item wanted. Modeless and long-lived: the main frame creates it on first use and
// keeps it, so its values stay between searches; the close box only hides it. It is set up once,
// at creation: the from date is the archive start date of the paths file, the to date today,
// and the class list holds the classes of table Class that the user may see. At each opening
// the to date moves on to today unless the user typed a date of his own.
//
// The search button composes the query through ArchiveQuery, writes its diagnostic copy
// (LastQueryFile) and emits reportRequested(); each search asks for a new report window.
class CArchiveSearchDlg : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CArchiveSearchDlg)

public:
    // currentUser is the application's logged-in user, read again whenever the class list is
    // filled: a class granted to him after this dialog was built is offered at once.
    CArchiveSearchDlg(const QString &appDir, const QString &dataDir, const LoginUser &currentUser,
                      QWidget *parent = nullptr);
    CArchiveSearchDlg(const QString &appDir, const QString &dataDir, const LoginUser &&currentUser,
                      QWidget *parent = nullptr) = delete;

    // The dialog's values as the search reads them.
    ArchiveSearchInput input() const;

    // The search button: a message for a general search without a phrase; otherwise the
    // request goes out through reportRequested().
    void search();

    // The "مطابقة مرنة للعربية" switch (on when the dialog is made); the owner keeps it in the
    // profile: it sets the stored value and stores every change the user makes.
    bool flexibleArabic() const;
    void setFlexibleArabic(bool on);
    // The "search in the text of pictures" switch, as the profile remembers it.
    void setPictureText(bool on);

    // The day the to date is set to (today by default); tests pass another clock.
    void setToday(std::function<QDate()> today);

Q_SIGNALS:
    void reportRequested(const ReportRequest &request);
    void flexibleArabicToggled(bool on);
    void pictureTextChanged(bool on); // the user turned the switch

protected:
    // Shows a message modally. Tests override it to capture the texts.
    virtual void showMessage(const QString &text);

    void showEvent(QShowEvent *event) override;

private:
    void applyGeneralSearch();
    // Fills the class list from table Class and the user's current class list, keeping what
    // the field shows.
    void loadClasses();

    QString m_dataDir;
    const LoginUser &m_user;
    QStringList m_permittedCodes; // the user's classes of table Class, in table order
    QString m_loadError;          // shown once, when the dialog is first shown
    std::function<QDate()> m_today = &QDate::currentDate;
    QDate m_toDateSet;            // the to date as the dialog last set it

    QDateEdit *m_fromDate = nullptr;      // 1070
    QDateEdit *m_toDate = nullptr;        // 1072
    QComboBox *m_classCombo = nullptr;    // 1013
    QLineEdit *m_keywordsEdit = nullptr;  // 1014
    QCheckBox *m_generalSwitch = nullptr; // 1032
    QLineEdit *m_phraseEdit = nullptr;    // 1009
    QCheckBox *m_flexibleArabic = nullptr;
    QCheckBox *m_pictureText = nullptr;   // the general search also reads the text of pictures
    QPushButton *m_images = nullptr;      // 1053
    QPushButton *m_texts = nullptr;       // 1054
    QPushButton *m_files = nullptr;       // 1055
};
