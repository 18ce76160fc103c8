/*
 * Reads the process environment and the command line to learn whether the sandbox is off, and
 * words the refusal or warning that follows for root.
 */
#include "BrowserSandbox.h"

#include <QByteArray>

namespace BrowserSandbox {

bool disabledByUser(const QStringList &arguments)
{
    // Being set is enough: an empty value or "0" counts too.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(noSandbox))
        return true;
    const qsizetype engineArguments = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // Without the index check, a missing "--webEngineArgs" (-1) would make mid(0) search all the
    // arguments.
    return engineArguments >= 0 && arguments.mid(engineArguments + 1).contains(noSandbox);
}

QString refusal(bool root, bool disabledByUser)
{
    // Only root with the sandbox still on is refused.
    if (!root || disabledByUser)
        return QString();
    return QStringLiteral("لا تفتح نوافذ المتصفح والبرنامج يعمل بحساب مدير النظام: "
                          "الصفحات تعرض معزولة عن ملفات الجهاز، وهذا العزل لا يعمل بذلك الحساب. "
                          "شغل البرنامج بحساب مستخدم عادي.");
}

QString rootWarning()
{
    return QStringLiteral("marqelo: the web engine runs as root with its sandbox turned off; "
                          "pages are not kept apart from this computer's files");
}

} // namespace BrowserSandbox
