/*
 * Turns the bytes of a document into plain text. fromFile() picks the reader from the first bytes,
 * not from the file's extension: zip archives go to the docx or odt path, one binary signature
 * goes to outside converters, and the rest is read whole and taken as RTF or plain text. The zip
 * paths unpack a single XML member under a size limit and walk it with a stream reader, while RTF
 * goes through a hand-written state machine. Readers that can fail return no value and fill the
 * caller's error string, so an empty text is still a success.
 */
#include "DocumentText.h"

#include "ConverterProcess.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace DocumentText {

namespace {

void setError(QString *error, const QString &message)
{
    // A null pointer means the caller wants no message, so the readers below can report without
    // testing it themselves.
    if (error)
        *error = message;
}

// Largest document read whole, and largest word/document.xml unpacked from a docx: far above
// any real document, low enough that a crafted file cannot exhaust memory.
constexpr qint64 MaxInputBytes = 256LL * 1024 * 1024;
// Also limits content.xml of an odt, since unpackMember() checks the same constant.
constexpr zip_uint64_t MaxDocumentXmlBytes = 256ULL * 1024 * 1024;
// Applies to one converter run. fromDoc() may run two in turn, so a document that hangs both takes
// about 40 seconds to fail.
constexpr int ConverterTimeoutMs = 20000;

// ---------------------------------------------------------------------------------------
// RTF

// The code page a font charset (\fcharsetN) stands for; 0 when the document's ANSI code page
// applies.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

QByteArray codecName(int codePage)
{
    // Only the pages whose decoder name doesn't follow the "windows-N" pattern are listed; 1256
    // becomes "windows-1256" by the default branch. The number can come straight from the file, so
    // the name may be one no decoder knows: flush() handles that case.
    switch (codePage) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 10000: return "macintosh";
    default: return "windows-" + QByteArray::number(codePage);
    }
}

// Groups whose content is not text of the document.
bool isSkippedDestination(const QByteArray &word)
{
    static const QList<QByteArray> skipped = {
        "colortbl", "stylesheet", "info", "pict", "object", "fldinst", "listtable",
        "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "datastore", "themedata",
        "colorschememapping", "latentstyles", "pgdsctbl", "revtbl", "filetbl", "mmathPr",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "nonshppict", "bkmkstart", "bkmkend", "xe", "tc", "private",
        "userprops", "docvar", "template", "falt", "panose", "fname",
    };
    // The match is exact and case-sensitive. The content of such a group is still parsed, only not
    // output, so that its braces keep the state stack in step.
    return skipped.contains(word);
}

// A reader of the RTF text model: groups carry a destination, the font (which selects the
// code page of \'hh bytes) and the \uc fallback count. Bytes of a code page are collected and
// decoded together, so that double-byte code pages decode whole characters.
class RtfReader final
{
public:
    explicit RtfReader(const QByteArray &rtf)
        : m_in(rtf)
    {
    }

    QString read()
    {
        // One pass over the bytes. Braces save and restore the state, a backslash hands over to
        // control(), which moves m_pos past what it consumes, and other bytes are text if the
        // current destination takes text.
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos++);
            switch (c) {
            case '{':
                // Bytes collected on one side of a brace are decoded before the group changes, so
                // they never join with bytes from the other side into one character.
                flush();
                if (m_stack.size() < MaxDepth)
                    m_stack.append(m_state);
                else
                    ++m_flattened;
                m_skipFallback = 0;
                break;
            case '}':
                flush();
                // Closing braces pay off the flattened groups first. With 1000 states saved, a
                // 1001st "{" only raises the counter and the next "}" only lowers it, so the saved
                // states still pair with their own groups. A surplus "}" with nothing saved is
                // ignored.
                if (m_flattened > 0)
                    --m_flattened;
                else if (!m_stack.isEmpty())
                    m_state = m_stack.takeLast();
                m_skipFallback = 0;
                break;
            case '\\':
                control();
                break;
            // Line breaks in the source only wrap it; breaks in the text come from control words
            // or an escaped line break. There is no flush here, so a double-byte character written
            // across two source lines is still decoded whole.
            case '\r':
            case '\n':
                break;
            default:
                character(c);
                break;
            }
        }
        // Input that ends on 8-bit bytes, or with groups still open, leaves bytes that nothing
        // else would decode.
        flush();
        return m_out;
    }

private:
    // Groups nest far less deep in real documents. Deeper groups are flattened into the one at
    // this depth (they share its state), so that a file of nothing but "{" costs no memory per
    // byte: 50 MB of them once took 645 MB.
    static constexpr qsizetype MaxDepth = 1000;

    // Skip and FontTable both output nothing, but in FontTable the control words are still read to
    // learn the code page of the fonts.
    enum class Destination { Text, Skip, FontTable };

    // What a closing brace restores. In {\f1 a{\f2 b}c} the "c" is back in font 1 because the
    // inner change went away with its group. The font table, the ANSI code page and the default
    // font are kept outside, as they hold for the whole document.
    struct State
    {
        Destination destination = Destination::Text;
        int font = -1;
        int uc = 1;
    };

    void character(char c)
    {
        if (m_state.destination != Destination::Text)
            return;
        // This test comes after the destination test, so only characters that would have been
        // output use up the fallback count.
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        if (uchar(c) < 0x80) {
            flush();
            m_out.append(QLatin1Char(c));
        } else {
            addByte(c); // a raw 8-bit byte: in the current code page like \'hh
        }
    }

    void addByte(char byte)
    {
        const int codePage = currentCodePage();
        // A run of bytes is decoded with a single code page, so a change of page ends the run
        // before the new byte joins it.
        if (!m_pending.isEmpty() && codePage != m_pendingCodePage)
            flush();
        m_pendingCodePage = codePage;
        m_pending.append(byte);
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // The run is decoded with the page noted when its bytes were collected, not with the
        // current font's. An unknown decoder name falls back to windows-1252, and if that is
        // missing too, to Latin-1, so the bytes always yield some text.
        QStringDecoder decoder(codecName(m_pendingCodePage).constData());
        if (!decoder.isValid())
            decoder = QStringDecoder("windows-1252");
        m_out.append(decoder.isValid() ? QString(decoder.decode(m_pending)) : QString::fromLatin1(m_pending));
        m_pending.clear();
    }

    int currentCodePage() const
    {
        // The group's font comes first, then the document's default font. A font missing from the
        // table and a font stored with page 0 both give 0, which selects the ANSI code page. For
        // example, \fcharset178 gives 1256, while \fcharset0 leaves the choice to \ansicpg.
        const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
        const int fromFont = m_fontCodePages.value(font, 0);
        return fromFont ? fromFont : m_ansiCodePage;
    }

    void control()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        // A backslash before a non-letter is a one-character control symbol: it takes no number
        // and no delimiting space.
        if (!isLetter(c)) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype start = m_pos;
        // The limits of 32 letters here and 10 digits below bound what one control word can take
        // from a damaged file. Ten digits reach at most 9999999999, which fits the 64-bit param.
        while (m_pos < m_in.size() && isLetter(m_in.at(m_pos)) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        qint64 param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-') {
            negative = true;
            ++m_pos;
        }
        const qsizetype digits = m_pos;
        while (m_pos < m_in.size() && std::isdigit(uchar(m_in.at(m_pos))) && m_pos - digits < 10) {
            param = param * 10 + (m_in.at(m_pos) - '0');
            ++m_pos;
        }
        const bool hasParam = m_pos > digits;
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos; // the delimiter belongs to the control word
        controlWord(word, hasParam, int(param));
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void symbol(char c)
    {
        if (c == '*') {
            // An ignorable destination: none of them holds text we want.
            m_state.destination = Destination::Skip;
            return;
        }
        if (c == '\'') {
            if (m_pos + 2 > m_in.size())
                return;
            bool ok = false;
            const int value = m_in.mid(m_pos, 2).toInt(&ok, 16);
            // The two digits are consumed before the destination is looked at, so they are not
            // read again as characters.
            m_pos += 2;
            if (!ok || m_state.destination != Destination::Text)
                return;
            if (m_skipFallback > 0) {
                --m_skipFallback;
                return;
            }
            addByte(char(value));
            return;
        }
        if (m_state.destination != Destination::Text)
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            append(QLatin1Char(c));
            break;
        case '~': append(QChar(0x00A0)); break;
        case '_': append(QChar(0x2011)); break;
        // A backslash at the end of a source line is a paragraph break, unlike the bare line break
        // that read() ignores.
        case '\r':
        case '\n': append(QLatin1Char('\n')); break;
        default: break; // \- optional hyphen, \: index entries, ...
        }
    }

    void append(QChar ch)
    {
        // Collected bytes stand before this character in the document, so they must reach the
        // output first.
        flush();
        m_out.append(ch);
    }

    void controlWord(const QByteArray &word, bool hasParam, int param)
    {
        // Tested before everything else, because binary data mostly sits in skipped picture groups
        // and may contain braces or backslashes that would upset the group stack. The jump stops
        // at the end of the input, and a negative length counts as 0.
        if (word == "bin") {
            m_pos = qMin(m_in.size(), m_pos + qMax(0, param)); // binary data is never text
            return;
        }
        if (word == "fonttbl") {
            m_state.destination = Destination::FontTable;
            return;
        }
        if (isSkippedDestination(word)) {
            // No word switches text back on: the "}" of this group restores the destination saved
            // at its "{".
            m_state.destination = Destination::Skip;
            return;
        }
        // \fN names the entry and the words after it describe that font. A later \cpg for the same
        // font replaces the page derived from its \fcharset.
        if (m_state.destination == Destination::FontTable) {
            if (word == "f" && hasParam)
                m_tableFont = param;
            else if (word == "fcharset" && hasParam)
                m_fontCodePages.insert(m_tableFont, codePageOfCharset(param));
            else if (word == "cpg" && hasParam)
                m_fontCodePages.insert(m_tableFont, param);
            return;
        }
        // Document-wide settings count wherever they stand.
        if (word == "ansicpg" && hasParam) {
            m_ansiCodePage = param;
            return;
        }
        if (word == "deff" && hasParam) {
            m_defaultFont = param;
            return;
        }
        if (m_state.destination != Destination::Text)
            return;
        if (word == "u" && hasParam) {
            append(QChar(char16_t(param < 0 ? param + 65536 : param)));
            m_skipFallback = m_state.uc;
            return;
        }
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        if (word == "uc" && hasParam) {
            m_state.uc = qMax(0, param);
        } else if (word == "f" && hasParam) {
            flush();
            m_state.font = param;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            append(QLatin1Char('\n'));
        } else if (word == "tab" || word == "cell") {
            append(QLatin1Char('\t'));
        } else {
            static const QHash<QByteArray, char16_t> special = {
                {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
                {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022},
                {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
                {"zwj", 0x200D}, {"zwnj", 0x200C}, {"rtlmark", 0x200F}, {"ltrmark", 0x200E},
            };
            const auto it = special.constFind(word);
            if (it != special.constEnd())
                append(QChar(*it));
        }
    }

    // Only a reference: the bytes must outlive the reader.
    const QByteArray &m_in;
    qsizetype m_pos = 0;
    State m_state;
    QList<State> m_stack;
    qint64 m_flattened = 0; // open groups beyond MaxDepth
    int m_skipFallback = 0; // characters still to skip after a \u
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    // The font that the table entry being read describes; \fcharset and \cpg apply to it.
    int m_tableFont = -1;
    QHash<int, int> m_fontCodePages;
    QByteArray m_pending;
    int m_pendingCodePage = 0;
    QString m_out;
};

// ---------------------------------------------------------------------------------------
// Outside converters

std::optional<QString> runConverter(const QString &program, const QStringList &arguments, QString *error)
{
    const ConverterProcess::Result run = ConverterProcess::run(program, arguments, ConverterTimeoutMs);
    // The three failures are told apart in this order because the exit fields mean nothing for a
    // program that never started, and a run ended for overrunning its time would otherwise be
    // reported as a crash.
    if (!run.started) {
        setError(error, QStringLiteral("البرنامج %1 غير مثبت").arg(program));
        return std::nullopt;
    }
    if (run.timedOut) {
        setError(error, QStringLiteral("لم ينته البرنامج %1 من قراءة الملف").arg(program));
        return std::nullopt;
    }
    if (!run.normalExit || run.exitCode != 0) {
        const QString reason = QString::fromUtf8(run.standardError).trimmed();
        setError(error, QStringLiteral("تعذر على البرنامج %1 قراءة الملف: %2").arg(program, reason));
        return std::nullopt;
    }
    // Both converters are told by their arguments in fromDoc() to write UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    return QString(utf8.decode(run.standardOutput));
}

// One member of a zip archive, unpacked within MaxDocumentXmlBytes; no value and *error when
// the archive or the member cannot be read. The size in the directory is the archive's word,
// not a fact: the buffer grows with what really unpacks, up to that size.
std::optional<QByteArray> unpackMember(const QString &path, const char *member, const QString &damaged,
                                       const QString &tooLarge, QString *error)
{
    int code = 0;
    const QByteArray encodedPath = QFile::encodeName(path);
    // Discarding closes the archive without writing, which suits one opened only for reading. The
    // deleter is not called when zip_open() returns null.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(encodedPath.constData(), ZIP_RDONLY, &code),
                                                          &zip_discard);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is used only when the valid flag says libzip filled it in; the loop below depends
    // on it.
    if (!archive || zip_stat(archive.get(), member, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        setError(error, damaged);
        return std::nullopt;
    }
    if (stat.size > MaxDocumentXmlBytes) {
        setError(error, tooLarge);
        return std::nullopt;
    }
    // Declared after the archive, so it is closed before the archive it reads from is discarded.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive.get(), member, 0), &zip_fclose);
    if (!file) {
        setError(error, damaged);
        return std::nullopt;
    }
    constexpr qsizetype Chunk = 1 << 20;
    QByteArray bytes;
    while (zip_uint64_t(bytes.size()) < stat.size) {
        const qsizetype before = bytes.size();
        // A member of 2.5 MiB is read as 1, 1 and 0.5 MiB. The buffer is cut back to the bytes
        // received after each read, so a false large size costs at most one spare chunk.
        const qsizetype wanted = qsizetype(std::min<zip_uint64_t>(stat.size - zip_uint64_t(before), Chunk));
        bytes.resize(before + wanted);
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + before, zip_uint64_t(wanted));
        bytes.resize(before + qsizetype(std::max<zip_int64_t>(n, 0)));
        if (n <= 0)
            break;
    }
    // A read error and an early end both leave the loop with too few bytes. Partial XML is
    // reported as damaged, not passed on.
    if (zip_uint64_t(bytes.size()) != stat.size) {
        setError(error, damaged);
        return std::nullopt;
    }
    return bytes;
}

// Whether the zip archive at path holds the member (a docx holds word/document.xml).
bool hasMember(const QString &path, const char *member)
{
    int code = 0;
    const QByteArray encodedPath = QFile::encodeName(path);
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(encodedPath.constData(), ZIP_RDONLY, &code),
                                                          &zip_discard);
    // An archive that can't be opened gives false, the same as a missing member; the reader chosen
    // afterwards reports the error.
    return archive && zip_name_locate(archive.get(), member, 0) >= 0;
}

} // namespace

QString fromPlainBytes(const QByteArray &bytes)
{
    // A byte order mark settles the encoding and is cut off, so it doesn't show up as a character
    // in the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    // Without a mark, UTF-8 is tried first because Arabic text in page 1256 seldom happens to be
    // valid UTF-8. The bytes C8 C7 (beh, alef) fail at once: C8 needs a following byte from 80 to
    // BF. Plain ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1256("windows-1256");
    return cp1256.decode(bytes);
}

QString fromRtf(const QByteArray &rtf)
{
    // Damaged RTF is no error here: the reader returns whatever text it could collect.
    return RtfReader(rtf).read();
}

std::optional<QString> fromDocumentXml(const QByteArray &xml, QString *error)
{
    static const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    static const QString mc = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
    QXmlStreamReader reader(xml);
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.namespaceUri() == mc && reader.name() == QLatin1String("Fallback")) {
                reader.skipCurrentElement(); // the same content again, for older readers
                continue;
            }
            // Only this start tag is passed over. The loop still visits the children, so Word text
            // nested in drawing or compatibility elements is found.
            if (reader.namespaceUri() != w)
                continue;
            const QStringView name = reader.name();
            if (name == QLatin1String("t"))
                text += reader.readElementText();
            else if (name == QLatin1String("tab"))
                text += QLatin1Char('\t');
            else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                text += QLatin1Char('\n');
        } else if (reader.isEndElement() && reader.namespaceUri() == w
                   && reader.name() == QLatin1String("p")) {
            // Added at the end of the paragraph, so an empty paragraph still gives an empty line
            // and the text ends with a line break.
            text += QLatin1Char('\n');
        }
    }
    // A parse error also ends the loop above. The text gathered up to that point is dropped, so a
    // truncated document isn't mistaken for a complete one.
    if (reader.hasError()) {
        setError(error, QStringLiteral("ملف Word تالف: %1").arg(reader.errorString()));
        return std::nullopt;
    }
    return text;
}

std::optional<QString> fromDocx(const QString &path, QString *error)
{
    int code = 0;
    const QByteArray encodedPath = QFile::encodeName(path);
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(encodedPath.constData(), ZIP_RDONLY, &code),
                                                          &zip_discard);
    const QString damaged = QStringLiteral("ملف Word تالف أو ليس ملف docx");
    if (!archive) {
        setError(error, damaged);
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The same steps and limits as in unpackMember(), for the member that holds the body of a
    // docx.
    if (zip_stat(archive.get(), "word/document.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        setError(error, damaged);
        return std::nullopt;
    }
    if (stat.size > MaxDocumentXmlBytes) {
        setError(error, QStringLiteral("ملف Word أكبر من أن يقرأ"));
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive.get(), "word/document.xml", 0),
                                                            &zip_fclose);
    if (!file) {
        setError(error, damaged);
        return std::nullopt;
    }
    // The size in the archive's directory is the document's word, not a fact: the buffer
    // grows with what really unpacks, up to that size.
    constexpr qsizetype Chunk = 1 << 20;
    QByteArray xml;
    while (zip_uint64_t(xml.size()) < stat.size) {
        const qsizetype before = xml.size();
        const qsizetype wanted = qsizetype(std::min<zip_uint64_t>(stat.size - zip_uint64_t(before), Chunk));
        xml.resize(before + wanted);
        const zip_int64_t n = zip_fread(file.get(), xml.data() + before, zip_uint64_t(wanted));
        xml.resize(before + qsizetype(std::max<zip_int64_t>(n, 0)));
        if (n <= 0)
            break;
    }
    // Fewer bytes than announced means a damaged member, which is refused before parsing.
    if (zip_uint64_t(xml.size()) != stat.size) {
        setError(error, damaged);
        return std::nullopt;
    }
    return fromDocumentXml(xml, error);
}

std::optional<QString> fromContentXml(const QByteArray &xml, QString *error)
{
    static const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    // Headings are handled like paragraphs: both open a stretch of text and end in a line break.
    const auto isParagraph = [](QStringView name) { return name == QLatin1String("p") || name == QLatin1String("h"); };
    QXmlStreamReader reader(xml);
    QString text;
    int paragraphs = 0; // open paragraphs and headings: only their characters are text
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.namespaceUri() == textNs) {
            const QStringView name = reader.name();
            if (isParagraph(name)) {
                ++paragraphs;
            } else if (name == QLatin1String("tracked-changes")) {
                // Skipping moves past the matching end tag, so the paragraphs inside never touch
                // the counter.
                reader.skipCurrentElement(); // deleted text kept for change tracking
            } else if (paragraphs > 0 && name == QLatin1String("s")) {
                // A missing or unreadable count converts to 0 and is raised to 1, since the
                // element stands for at least one space. The cap of 1000 keeps a huge number in
                // the file from filling memory.
                const int count = reader.attributes().value(textNs, QLatin1String("c")).toInt();
                text += QString(qBound(1, count, 1000), QLatin1Char(' '));
            } else if (paragraphs > 0 && name == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (paragraphs > 0 && name == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            }
        } else if (reader.isEndElement() && reader.namespaceUri() == textNs && isParagraph(reader.name())) {
            // Paragraphs can nest, for example in a text frame. The counter then goes 1, 2, 1, 0,
            // and the line break is added only at 0.
            if (paragraphs > 0 && --paragraphs == 0)
                text += QLatin1Char('\n');
        } else if (paragraphs > 0 && reader.isCharacters()) {
            // Characters outside paragraphs, such as the indentation between elements, never reach
            // this branch.
            text += reader.text();
        }
    }
    if (reader.hasError()) {
        setError(error, QStringLiteral("ملف OpenDocument تالف: %1").arg(reader.errorString()));
        return std::nullopt;
    }
    return text;
}

std::optional<QString> fromOdt(const QString &path, QString *error)
{
    const std::optional<QByteArray> xml =
        unpackMember(path, "content.xml", QStringLiteral("ملف OpenDocument تالف أو ليس ملف odt"),
                     QStringLiteral("ملف OpenDocument أكبر من أن يقرأ"), error);
    // Without a value, unpackMember() has already set the error.
    return xml ? fromContentXml(*xml, error) : std::nullopt;
}

std::optional<QString> fromDoc(const QString &path, QString *error)
{
    // catdoc first: it reads the 8-bit text of older Word files in the Arabic code page, where
    // antiword would assume a Western one. Both read the Unicode text of Word 97 and later.
    QString catdocError;
    // Success is judged by the presence of a value, not by its content: an empty text from catdoc
    // is returned and antiword isn't tried.
    if (auto text = runConverter(QStringLiteral("catdoc"),
                                 {QStringLiteral("-s"), QStringLiteral("cp1256"), QStringLiteral("-d"),
                                  QStringLiteral("utf-8"), QStringLiteral("-w"), path},
                                 &catdocError))
        return text;
    QString antiwordError;
    if (auto text = runConverter(QStringLiteral("antiword"),
                                 {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"),
                                  QStringLiteral("0"), path},
                                 &antiwordError))
        return text;
    // The caller's error is set only when both programs failed, and it then carries both reasons,
    // for instance that neither is installed.
    setError(error, catdocError + QLatin1Char('\n') + antiwordError);
    return std::nullopt;
}

std::optional<QString> fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("تعذر فتح الملف %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // Checked before choosing a format, so it also bounds the archives and the files handed to
    // converters.
    if (file.size() > MaxInputBytes) {
        setError(error, QStringLiteral("الملف أكبر من أن يقرأ"));
        return std::nullopt;
    }
    // Peeking leaves the read position at the start, so readAll() below still returns the whole
    // file. Eight bytes are enough for the longest signature tested.
    const QByteArray head = file.peek(8);
    // An archive holding both members is read as docx. One holding neither also goes to
    // fromDocx(), whose error says that it isn't a docx file.
    if (head.startsWith("PK\x03\x04"))
        return !hasMember(path, "word/document.xml") && hasMember(path, "content.xml") ? fromOdt(path, error)
                                                                                      : fromDocx(path, error);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return fromDoc(path, error);
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own and may return only part of the data, so the
    // file's error state decides.
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("تعذر قراءة الملف %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (bytes.startsWith("{\\rtf"))
        return fromRtf(bytes);
    return fromPlainBytes(bytes);
}

} // namespace DocumentText
