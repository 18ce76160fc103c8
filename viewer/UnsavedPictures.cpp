#include "UnsavedPictures.h"

namespace UnsavedPictures {

namespace {
constexpr int NamedAtMost = 10;

// A title read whole, left to right or right to left as it is written, inside the Arabic text.
QString isolated(const QString &title)
{
    return QChar(0x2068) + title + QChar(0x2069); // FSI … PDI
}
} // namespace

QString markedTitle(const QString &title, bool modified)
{
    return modified ? isolated(title) + QStringLiteral(" *") : title;
}

QString question(const QString &title)
{
    return QStringLiteral("لم تحفظ الصورة «%1». هل تريد حفظها قبل إغلاقها؟").arg(isolated(title));
}

QString questionForAll(const QStringList &titles)
{
    QStringList named;
    for (qsizetype i = 0; i < titles.size() && i < NamedAtMost; ++i)
        named << QStringLiteral("- ") + isolated(titles.at(i));
    if (titles.size() > NamedAtMost)
        named << QStringLiteral("و%1 غيرها").arg(titles.size() - NamedAtMost);
    const QString intro = titles.size() == 1 ? QStringLiteral("صورة لم تحفظ:")
                                             : QStringLiteral("صور لم تحفظ (%1):").arg(titles.size());
    return intro + QLatin1Char('\n') + named.join(QLatin1Char('\n'))
        + QStringLiteral("\nهل تريد حفظها قبل إغلاقها؟");
}

} // namespace UnsavedPictures
