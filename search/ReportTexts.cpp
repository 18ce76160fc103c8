/*
 * Builds the Arabic strings of the report window from plain numbers, names and paths: status
 * lines, card labels, the CSV header and file name, and an excerpt of a page text. The functions
 * share no state, so they can be called in any order. Only the excerpt takes two steps:
 * pageTextPassage cuts the text and moves the found places to match, then pageTextTip or
 * pageTextDescription renders the result, falling back to PageTextOnlyTip when the passage is
 * empty.
 */
#include "ReportTexts.h"

#include <QDir>

#include "LeftToRight.h"

namespace ReportTexts {

// The total is the sum of the two counts, so the three numbers in the line agree. Finished adds no
// suffix.
QString countLine(int items, int texts, LoadState state)
{
    QString line = QStringLiteral("عدد النتائج: %1 (صور وملفات: %2، نصوص: %3)")
                       .arg(items + texts)
                       .arg(items)
                       .arg(texts);
    if (state == LoadState::Loading)
        line += QStringLiteral(" — جارٍ التحميل…");
    else if (state == LoadState::Stopped)
        line += QStringLiteral(" — أوقف التحميل، اضغط \"متابعة\" لإكماله");
    return line;
}

QString cardCell(int card, const QString &name)
{
    const QString number = QString::number(card);
    // A name of nothing but spaces counts as no name, so the cell gets no empty second line.
    return name.trimmed().isEmpty() ? number : number + QLatin1Char('\n') + name.trimmed();
}

QString cardCaption(int card, const QString &name)
{
    const QString caption = QStringLiteral("بطاقة ") + QString::number(card);
    return name.trimmed().isEmpty() ? caption : caption + QStringLiteral(": ") + name.trimmed();
}

// The window is built around the first span alone. With a match at 100 of length 5 in a text of
// 500, it starts as 40 to 165; a space at 43 moves the start to 44, and one at 160 moves the end
// to 160. The match then lies at 100 - 44 + 2 = 58 in the passage, the 2 being the leading "… ".
PageTextPassage pageTextPassage(const QString &pageText, const TextSpans &found)
{
    if (found.isEmpty())
        return {};
    const TextSpan first = found.constFirst();
    qsizetype start = qMax<qsizetype>(0, first.start - PassageContext);
    qsizetype end = qMin(pageText.size(), first.start + first.length + PassageContext);
    // Whole words: from the space before the start, to the space after the end.
    if (start > 0) {
        const qsizetype space = pageText.indexOf(QLatin1Char(' '), start);
        start = space >= 0 && space < first.start ? space + 1 : start;
    }
    if (end < pageText.size()) {
        // A space counts only when it lies beyond the match, so trimming cannot cut into the match
        // itself. Without such a space the plain limit stays.
        const qsizetype space = pageText.lastIndexOf(QLatin1Char(' '), end);
        end = space > first.start + first.length ? space : end;
    }
    PageTextPassage passage;
    const QString lead = start > 0 ? QStringLiteral("… ") : QString();
    // Line ends become spaces one for one, so that the places found stay where they are.
    QString middle = pageText.mid(start, end - start);
    for (QChar &c : middle) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    passage.text = lead + middle + (end < pageText.size() ? QStringLiteral(" …") : QString());
    for (const TextSpan &span : found) {
        // A place that the window cuts through is dropped, since its span would reach outside the
        // passage text.
        if (span.start >= start && span.start + span.length <= end)
            passage.found.append({span.start - start + lead.size(), span.length});
    }
    return passage;
}

// The spans must be in ascending order without overlap, because at moves to the end of each one.
// Every piece is escaped on its own: escaping the whole text first would lengthen it and shift the
// offsets.
QString pageTextTip(const PageTextPassage &passage)
{
    if (passage.text.isEmpty())
        return PageTextOnlyTip;
    QString html = QStringLiteral("<p dir=\"rtl\">") + PageTextOnlyTip.toHtmlEscaped() + QStringLiteral(":</p><p dir=\"rtl\">");
    qsizetype at = 0;
    for (const TextSpan &span : passage.found) {
        html += passage.text.mid(at, span.start - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:#ffe680;font-weight:bold\">")
            + passage.text.mid(span.start, span.length).toHtmlEscaped() + QStringLiteral("</span>");
        at = span.start + span.length;
    }
    return html + passage.text.mid(at).toHtmlEscaped() + QStringLiteral("</p>");
}

QString pageTextDescription(const PageTextPassage &passage)
{
    return passage.text.isEmpty() ? PageTextOnlyTip : PageTextOnlyTip + QStringLiteral(": ") + passage.text;
}

QString copyStarted(int files, int texts, const QString &folder)
{
    // The folder is filled in last, so a "%1" in its name is not taken for a placeholder.
    return QStringLiteral("يجري نسخ %1 ملف و%2 نص إلى %3")
        .arg(files)
        .arg(texts)
        .arg(QDir::toNativeSeparators(folder));
}

QStringList csvHeader()
{
    return {QStringLiteral("النوع"), CardHeader, QStringLiteral("اسم البطاقة"), QStringLiteral("الرقم في البطاقة"),
            ItemHeader, KeywordsHeader, NotesHeader, TextHeader};
}

QString kindName(int kind)
{
    switch (kind) {
    case 2:
        return QStringLiteral("صورة");
    case 3:
        return QStringLiteral("مجلد");
    case 55:
        return QStringLiteral("نص");
    default:
        return QStringLiteral("ملف");
    }
}

QString csvFileName(const QString &title)
{
    // Forbidden characters become spaces first and simplified() then merges them: "a/b: c" gives
    // "a b c.csv". A title made only of such characters ends up empty and takes the UntitledReport
    // name.
    QString name = title;
    for (QChar &c : name) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    name = name.simplified();
    return (name.isEmpty() ? UntitledReport : name) + QStringLiteral(".csv");
}

QString csvWritten(int rows, const QString &path)
{
    // The path read left to right inside the Arabic line.
    return QStringLiteral("حُفظ التقرير في %1 (عدد الصفوف: %2)").arg(shownPath(path)).arg(rows);
}

QString copyFinished(const QString &folder)
{
    return QStringLiteral("انتهى النسخ إلى ") + QDir::toNativeSeparators(folder);
}

} // namespace ReportTexts
