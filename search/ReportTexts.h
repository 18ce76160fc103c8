#pragma once

#include <QString>
#include <QStringList>

#include "PageTextMatch.h"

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
inline const QString CopyCaption = QStringLiteral("نسخ الى مجلد"); // command 32961 and its progress
inline const QString NoItemChosen = QStringLiteral("حدد ملفاً في شبكة الملفات أولاً");
inline const QString ExportCsvCaption = QStringLiteral("تصدير كملف CSV"); // the button and the menus' command
inline const QString ExportCsvTitle = QStringLiteral("تصدير التقرير كملف CSV"); // the file picker's title
inline const QString CsvFilter = QStringLiteral("CSV (*.csv)");

// The CSV export's header and the kinds of item its first column names.
QStringList csvHeader();
QString kindName(int kind); // n3: 2 صورة, 1 ملف, 3 مجلد, 55 نص
// The file name the export proposes: the report's title without the characters a file name
// cannot hold, and ".csv".
QString csvFileName(const QString &title);
// What the status bar says once the file is written.
QString csvWritten(int rows, const QString &path);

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

// The stretch of a page text around the first place where the phrase was found, with every
// place found in it: at most about passageContext characters either side, cut at spaces and
// marked "…" where cut. Empty when nothing was found.
struct PageTextPassage
{
    QString text;
    TextSpans found; // within text
};
inline constexpr int PassageContext = 60;
PageTextPassage pageTextPassage(const QString &pageText, const TextSpans &found);
// The tooltip of the page-text mark: PageTextOnlyTip, then the passage with the places found
// highlighted (rich text, the page text escaped). Without a passage, PageTextOnlyTip alone.
QString pageTextTip(const PageTextPassage &passage);
// The same as plain text, for the accessible description.
QString pageTextDescription(const PageTextPassage &passage);

// What the status bar says once a copy to a folder has been handed over.
QString copyStarted(int files, int texts, const QString &folder);
QString copyFinished(const QString &folder);

} // namespace ReportTexts
