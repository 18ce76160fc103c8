/*
 * Turns chosen paths and typed addresses into what the browser opens, and builds the file name and
 * messages for saving a page.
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
    // Tested first, so that fromUserInput() only interprets what is not an absolute path.
    if (QDir::isAbsolutePath(address))
        return QUrl::fromLocalFile(address);
    return QUrl::fromUserInput(address);
}

QString savedPagePath(const QString &chosen)
{
    return chosen + QStringLiteral(".htm");
}

QString saveFailedMessage(const QString &path)
{
    return QStringLiteral("تعذر حفظ الصفحة في الملف %1\nلم يضف شيء الى البطاقة.").arg(QDir::toNativeSeparators(path));
}

QString cardBusyMessage(const QString &path)
{
    return QStringLiteral("حفظت الصفحة في الملف %1\nلكنها لم تضف الى البطاقة لانها مشغولة بحفظ بطاقة؛ "
                          "اضفها بعد انتهاء الحفظ بأمر استعراض في البطاقة.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace BrowserAddress
