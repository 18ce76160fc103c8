#pragma once

#include <QString>

// The texts the report window shows: captions, the count line of its status bar, and the
// messages of its commands. Kept out of the window so that they are plain values.
namespace ReportTexts {

inline const QString StopCaption = QStringLiteral("إيقاف");     // button 1036
inline const QString ResumeCaption = QStringLiteral("متابعة"); // button 1035
inline const QString UntitledReport = QStringLiteral("تقرير"); // a report asked for without a title
inline const QString NoResults = QStringLiteral("لا توجد نتائج");
inline const QString PageTextOnlyTip = QStringLiteral("وُجدت العبارة في نص الصورة فقط"); // a row found through its page text
inline const QString NothingToCopy =
    QStringLiteral("لم تحدد شيئاً للنسخ: حدد الملفات أو النصوص المطلوبة (انقر أي خلية في صفها) ثم اختر \"نسخ الى مجلد\"");
inline const QString NoItemChosen = QStringLiteral("حدد ملفاً في شبكة الملفات أولاً");

// Column headers.
inline const QString ItemHeader = QStringLiteral("الملف");
inline const QString KeywordsHeader = QStringLiteral("كلمات مفتاحية");
// The item's m3, which the card's files grid heads «شرح» (the card's own «ملاحظات» is another
// field): the same word here.
inline const QString NotesHeader = QStringLiteral("شرح");
inline const QString CardHeader = QStringLiteral("البطاقة");
inline const QString SequenceHeader = QStringLiteral("م");
inline const QString TextHeader = QStringLiteral("النص");

enum class LoadState { Loading, Stopped, Finished };

// The status bar's line: how many items the report holds so far and whether loading goes on,
// e.g. "عدد النتائج: 5 (صور وملفات: 3، نصوص: 2)".
QString countLine(int items, int texts, LoadState state);

// The card of a row as its cell shows it: the number, then the name on the next line.
QString cardCell(int card, const QString &name);
// The same on one line, for tooltips: "بطاقة 12: عقد".
QString cardCaption(int card, const QString &name);

// What the status bar says once a copy to a folder has been handed over.
QString copyStarted(int files, int texts, const QString &folder);
QString copyFinished(const QString &folder);

} // namespace ReportTexts
