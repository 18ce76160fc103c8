/*
 * Turns what a user picks or types in a browser window into addresses and file names, and supplies
 * the wording of its save messages. The functions keep no state and never touch the disk: names
 * are judged by their text alone. A path picked for opening can go through fromChosenPath() and
 * then toUrl(), while savedPagePath() names a page to be saved.
 */
#include "BrowserAddress.h"

#include <QDir>

namespace BrowserAddress {

QString fromChosenPath(const QString &path)
{
    const qsizetype at = path.indexOf(QLatin1String("www."));
    if (at > 0)
        return QStringLiteral("http://") + path.mid(at);
    return path;
}

QUrl toUrl(const QString &address)
{
    // A file URL built this way keeps "#" or "?" in a file name as part of the path.
    if (QDir::isAbsolutePath(address))
        return QUrl::fromLocalFile(address);
    return QUrl::fromUserInput(address);
}

bool isWebArchive(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    // The last path segment alone is tested, so a query after it does not count.
    const QString name = url.fileName();
    return name.endsWith(QLatin1String(".mht"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".mhtml"), Qt::CaseInsensitive);
}

QString savedPagePath(const QString &chosen, bool webArchive)
{
    if (!webArchive) {
        // A name typed with its extension keeps it: "x.htm" is stored as x.htm with x_files
        // beside it, not as x.htm.htm with x.htm_files.
        if (chosen.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
            || chosen.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
            return chosen;
        return chosen + QStringLiteral(".htm");
    }
    // Asking isWebArchive() keeps saving and opening in agreement on what an archive is. With
    // webArchive set, "x.MHT" stays as it is and "x.htm" becomes "x.htm.mht".
    if (isWebArchive(QUrl::fromLocalFile(chosen)))
        return chosen;
    return chosen + QStringLiteral(".mht");
}

QString saveFailedMessage(const QString &path)
{
    return QStringLiteral("تعذر حفظ الصفحة في الملف %1\nلم يضف شيء الى البطاقة.").arg(QDir::toNativeSeparators(path));
}

QString notLoadedMessage()
{
    return QStringLiteral("لم تحمل الصفحة، فلا يحفظ منها شيء: المعروض رسالة المتصفح عن فشل التحميل.\n"
                          "لم يضف شيء الى البطاقة.");
}

QString stillLoadingMessage()
{
    return QStringLiteral("لم يكتمل تحميل الصفحة بعد. احفظها بعد اكتمال تحميلها.\nلم يضف شيء الى البطاقة.");
}

QString cardRefusedMessage(const QString &path, const QString &reason)
{
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for the
    // place of the reason.
    return QStringLiteral("حفظت الصفحة في الملف %1\nلكنها لم تضف الى البطاقة: %2\n"
                          "يمكن اضافتها فيما بعد بأمر «استعراض» في البطاقة.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString noCardText()
{
    // It has no final stop because it can stand as the reason inside cardRefusedMessage().
    return QStringLiteral("بطاقة الوثيقة غير متاحة الآن");
}

} // namespace BrowserAddress
