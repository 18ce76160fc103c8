#include "SavedPageLinks.h"

#include "Cp1256.h"

#include <QList>
#include <QUrl>

namespace {

// The forms in which a browser may have written the folder's name in the page.
QList<QByteArray> writtenForms(const QString &folder)
{
    QList<QByteArray> forms;
    const auto add = [&forms](const QByteArray &form) {
        if (!form.isEmpty() && !forms.contains(form))
            forms.append(form);
    };
    const QByteArray utf8 = folder.toUtf8();
    add(utf8);
    if (Cp1256::decode(Cp1256::encode(folder)) == folder)
        add(Cp1256::encode(folder));
    // Letters outside ASCII as decimal character references, as the engine writes its pages.
    QByteArray references;
    for (const char32_t c : folder.toUcs4()) {
        if (c < 0x80)
            references += char(c);
        else
            references += "&#" + QByteArray::number(uint(c)) + ';';
    }
    add(references);
    // Percent-encoded, with the characters a path keeps as they are; in either letter case.
    const QByteArray percent = QUrl::toPercentEncoding(folder, "!$&'()*+,;=@~");
    add(percent);
    QByteArray lower = percent;
    for (qsizetype i = 0; i + 2 < lower.size(); ++i) {
        if (lower.at(i) == '%') {
            lower[i + 1] = char(QChar::toLower(ushort(uchar(lower.at(i + 1)))));
            lower[i + 2] = char(QChar::toLower(ushort(uchar(lower.at(i + 2)))));
        }
    }
    add(lower);
    return forms;
}

bool beginsLink(char c)
{
    return c == '"' || c == '\'' || c == '=' || c == '(' || c == ',' || c == ' ' || c == '\t' || c == '\n'
        || c == '\r';
}

// Whether a link may begin at `at`: at the start, after a character that opens one, or after
// "./" that itself follows one.
bool linkStartsAt(const QByteArray &page, qsizetype at)
{
    if (at == 0 || beginsLink(page.at(at - 1)))
        return true;
    if (at >= 2 && page.at(at - 1) == '/' && page.at(at - 2) == '.')
        return at == 2 || beginsLink(page.at(at - 3));
    return false;
}

} // namespace

namespace SavedPageLinks {

QByteArray moveFolder(const QByteArray &page, const QString &folder, const QString &prefix)
{
    if (folder.isEmpty() || prefix.isEmpty())
        return page;
    const QByteArray encodedPrefix = QUrl::toPercentEncoding(prefix);
    QList<QByteArray> needles;
    for (const QByteArray &form : writtenForms(folder))
        needles.append(form + '/');

    QByteArray out;
    out.reserve(page.size() + page.size() / 64);
    qsizetype done = 0;
    for (qsizetype at = 0; at < page.size(); ++at) {
        for (const QByteArray &needle : std::as_const(needles)) {
            if (QByteArrayView(page).sliced(at).startsWith(needle) && linkStartsAt(page, at)) {
                out.append(page.constData() + done, at - done);
                out.append(encodedPrefix);
                done = at;
                at += needle.size() - 1;
                break;
            }
        }
    }
    out.append(page.constData() + done, page.size() - done);
    return out;
}

} // namespace SavedPageLinks
