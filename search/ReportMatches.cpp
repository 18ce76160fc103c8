/*
 * Collects the spans of all phrases, sorts them by start and merges them into a list without
 * overlaps.
 */
#include "ReportMatches.h"

#include <algorithm>
#include <limits>

namespace ReportMatches {

TextSpans find(const QString &text, const QStringList &phrases, bool folded)
{
    // The fields were compared folded, not forgiven as page texts are: no spaces left out,
    // no letter read wrong.
    PageTextRules fieldRules;
    // Limits no word can reach switch both allowances off.
    fieldRules.squeezeLetters = std::numeric_limits<int>::max();
    fieldRules.slipWordLetters = std::numeric_limits<int>::max();
    TextSpans all;
    for (const QString &phrase : phrases) {
        if (phrase.isEmpty())
            continue;
        all += folded ? PageTextPattern(phrase, fieldRules).find(text) : PageTextMatch::find(text, phrase, false);
    }
    // Sorted by start, a span can only touch the last one joined, so one look back is enough.
    std::sort(all.begin(), all.end(), [](const TextSpan &a, const TextSpan &b) { return a.start < b.start; });
    TextSpans joined;
    for (const TextSpan &span : std::as_const(all)) {
        if (span.length <= 0)
            continue;
        if (!joined.isEmpty() && span.start <= joined.last().start + joined.last().length) {
            TextSpan &last = joined.last();
            // Start 2 length 3 and start 4 length 4 become start 2 length 6; the larger end wins,
            // so a span inside another does not shorten it.
            last.length = qMax(last.start + last.length, span.start + span.length) - last.start;
        } else {
            joined.append(span);
        }
    }
    return joined;
}

} // namespace ReportMatches
