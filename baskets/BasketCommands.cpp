#include "BasketCommands.h"

#include "BasketAnnotation.h"
#include "BasketTexts.h"
#include "BasketThumbnailCache.h"
#include "CardTexts.h"
#include "ContainedFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

const QString TitleSeparator(12, QLatin1Char(' ')); // between a text's file name and the basket title

// The focused entry when it is not refused; nothing otherwise, with what to say of a refused
// one in *message.
std::optional<BasketEntry> focusedEntry(const BasketChoice &choice, QString *message)
{
    if (!choice.focused)
        return std::nullopt;
    if (choice.focused->isRefused()) {
        *message = choice.focused->refusalText();
        return std::nullopt;
    }
    return choice.focused;
}

// The entries in the order of their records, oldest first: the pages of one document reach
// the card in the order the capture program wrote them, whichever way the grid shows them
// (newest at the top) and however they were selected.
QList<BasketEntry> inRecordOrder(QList<BasketEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BasketEntry &a, const BasketEntry &b) { return a.position < b.position; });
    return entries;
}

} // namespace

namespace BasketCommands {

Attachments attachments(const QList<BasketEntry> &chosenRows, const BasketThumbnailCache &made)
{
    Attachments result;
    const QList<BasketEntry> chosen = inRecordOrder(chosenRows);
    if (chosen.isEmpty()) {
        result.problems = QStringLiteral("اختر ملفا واحدا على الاقل للأرشفة");
        return result;
    }
    QStringList refused;
    QStringList missing;
    for (const BasketEntry &entry : chosen) {
        if (entry.isRefused()) {
            refused.append(entry.fileName);
            continue;
        }
        const QFileInfo file(entry.path);
        if (!file.exists() && !file.isSymLink()) {
            missing.append(QDir::toNativeSeparators(entry.path));
            continue;
        }
        // Exchanged for a link, a pipe or a folder since its record was read: refused too.
        if (const QString changed = ContainedFile::recheck(entry.path); !changed.isEmpty()) {
            refused.append(changed);
            continue;
        }
        AttachmentRow attachment;
        attachment.description = BasketAnnotation::read(entry.path);
        attachment.keywords = made.annotationOf(entry);
        attachment.size = file.size();
        attachment.sourceFolder = file.absolutePath() + QLatin1Char('/');
        attachment.name = file.fileName();
        attachment.fromOutside = true;
        result.rows.append(attachment);
    }
    QStringList problems;
    if (!refused.isEmpty())
        problems.append(QStringLiteral("سجلات مرفوضة لم تسلم للبطاقة: ") + refused.join(QStringLiteral("، ")));
    if (!missing.isEmpty())
        problems.append(QStringLiteral("ملفات غير موجودة لم تسلم للبطاقة: ") + missing.join(QStringLiteral("، ")));
    result.problems = problems.join(QLatin1Char('\n'));
    return result;
}

QStringList pathsOf(const QList<AttachmentRow> &rows)
{
    QStringList paths;
    for (const AttachmentRow &row : rows)
        paths.append(row.sourceFolder + row.name);
    return paths;
}

QString archiveAgainQuestion(const QList<AttachmentRow> &rows,
                             const QHash<QString, QList<ArchivedSources::Item>> &archived)
{
    QStringList lines;
    for (const AttachmentRow &row : rows) {
        const auto found = archived.constFind(row.sourceFolder + row.name);
        if (found != archived.cend()) {
            // The name left to right inside the line, which an Arabic word keeps right to left.
            lines.append(QStringLiteral("الملف %1%2%3 في %4")
                             .arg(QChar(0x2066), row.name, QChar(0x2069), ArchivedSources::cardsText(*found)));
        }
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("هذه الملفات مؤرشفة من قبل:\n%1\n\nهل تؤرشفها مرة أخرى؟ "
                          "(«لا»: تسلم للبطاقة الملفات الأخرى وحدها)")
        .arg(lines.join(QLatin1Char('\n')));
}

Texts texts(const QList<BasketEntry> &chosenRows, BasketTexts &texts, const QString &basketTitle)
{
    Texts result;
    const QList<BasketEntry> chosen = inRecordOrder(chosenRows);
    if (chosen.isEmpty()) {
        result.problems = QStringLiteral("اختر نصا واحدا على الاقل للأرشفة");
        return result;
    }
    QStringList skipped;
    for (const BasketEntry &entry : chosen) {
        QString error;
        const std::optional<QString> contents = texts.current(entry, &error);
        if (!contents) {
            // Never the reason in the text's place: the card would store it as the document.
            // The reason names the file; a line of its own keeps it right to left.
            skipped.append(error);
            continue;
        }
        TextRow text;
        text.title = entry.shownName() + TitleSeparator + basketTitle;
        text.text = *contents;
        result.rows.append(text);
    }
    if (!skipped.isEmpty())
        result.problems = QStringLiteral("نصوص لم تقرأ لم تسلم للبطاقة:\n") + skipped.join(QLatin1Char('\n'));
    return result;
}

Target fileOf(const BasketChoice &choice)
{
    Target target;
    const std::optional<BasketEntry> entry = focusedEntry(choice, &target.message);
    if (!entry)
        return target;
    if (const QString changed = ContainedFile::recheck(entry->path); !changed.isEmpty()) {
        target.message = changed;
        return target;
    }
    target.path = entry->path;
    return target;
}

QString editText(const BasketChoice &choice, BasketTexts &texts, const QString &appDir)
{
    QString message;
    const std::optional<BasketEntry> entry = focusedEntry(choice, &message);
    if (!entry)
        return message;
    QString error;
    const std::optional<QString> contents = texts.current(*entry, &error);
    if (!contents)
        return QStringLiteral("تعذرت قراءة النص فلم يكتب لأداة التحرير:\n") + error;
    if (!CardTexts::writeTextHandoff(appDir, *contents, &error))
        return error;
    return {};
}

QStringList printPaths(const QList<BasketEntry> &selected)
{
    QStringList paths;
    for (const BasketEntry &entry : selected)
        if (!entry.isRefused() && ContainedFile::recheck(entry.path).isEmpty())
            paths.append(entry.path);
    return paths;
}

QStringList previewPaths(const QList<BasketEntry> &selected)
{
    QStringList paths;
    for (const BasketEntry &entry : selected)
        if (!entry.isRefused())
            paths.append(entry.path);
    return paths;
}

} // namespace BasketCommands
