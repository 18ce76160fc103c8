/*
 * Composes the report window's Arabic strings from the values passed in; the functions keep no
 * state.
 */
#include "ReportTexts.h"

#include <QDir>

namespace ReportTexts {

QString countLine(int items, int texts, LoadState state)
{
    // Each arg() fills the lowest marker left, so total, items and texts must follow in this
    // order.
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
    // A name made only of blanks counts as none, so card 12 then gives just "12".
    return name.trimmed().isEmpty() ? number : number + QLatin1Char('\n') + name.trimmed();
}

QString cardCaption(int card, const QString &name)
{
    const QString caption = QStringLiteral("بطاقة ") + QString::number(card);
    return name.trimmed().isEmpty() ? caption : caption + QStringLiteral(": ") + name.trimmed();
}

QString copyStarted(int files, int texts, const QString &folder)
{
    // The folder goes in last, since a "%1" inside its name would be taken as a marker by a later
    // arg().
    return QStringLiteral("يجري نسخ %1 ملف و%2 نص إلى %3")
        .arg(files)
        .arg(texts)
        .arg(QDir::toNativeSeparators(folder));
}

QString copyFinished(const QString &folder)
{
    return QStringLiteral("انتهى النسخ إلى ") + QDir::toNativeSeparators(folder);
}

} // namespace ReportTexts
