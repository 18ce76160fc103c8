/*
 * Matches a source name against known words, ignoring case, and the first test that fits decides
 * the text, so specific wordings stand before loose ones.
 */
#include "PaperSource.h"

namespace PaperSource {

QString label(const QString &source)
{
    const auto has = [&source](const char *word) { return source.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (has("Flatbed") || has("Glass") || has("Platen"))
        return QStringLiteral("الزجاج (صفحة واحدة)");
    // Tested before the plain feeder words: "ADF Duplex" contains both and would otherwise be
    // shown as the feeder for all sheets.
    if (has("Duplex"))
        return QStringLiteral("وحدة التغذية، الوجهان");
    if ((has("ADF") || has("Feeder")) && has("Back"))
        return QStringLiteral("وحدة التغذية، الوجه الخلفي");
    if ((has("ADF") || has("Feeder")) && has("Front"))
        return QStringLiteral("وحدة التغذية، الوجه الأمامي");
    if (has("ADF") || has("Feeder") || has("Document"))
        return QStringLiteral("وحدة التغذية (كل الأوراق)");
    if (has("Transparency") || has("TMA") || has("Film"))
        return QStringLiteral("وحدة الشفافيات");
    return source;
}

} // namespace PaperSource
