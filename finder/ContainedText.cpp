#include "ContainedText.h"

#include "Cp1256.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<char, 256> upperTable()
{
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    return table;
}
constexpr std::array<char, 256> kUpper = upperTable();

QByteArray folded(QByteArray bytes)
{
    bytes.truncate(ContainedText::fold(bytes.data(), bytes.size()));
    return bytes;
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        bytes[2 * i + (bigEndian ? 0 : 1)] = char(unit >> 8);
        bytes[2 * i + (bigEndian ? 1 : 0)] = char(unit & 0xff);
    }
    return bytes;
}

} // namespace

ContainedText::ContainedText(const QString &text)
{
    if (text.isEmpty())
        return;
    const auto add = [this](const QByteArray &form) {
        const QByteArray needle = folded(form);
        if (!needle.isEmpty() && !m_needles.contains(needle))
            m_needles << needle;
    };
    add(text.toUtf8());
    // Only when every character has a code-page form (none became '?').
    if (Cp1256::decode(Cp1256::encode(text)) == text)
        add(Cp1256::encode(text));
    // 16-bit texts in either byte order: what Notepad's "Unicode" and Word documents keep. A
    // Latin text's 16-bit forms fold to its plain form (zero bytes dropped); an Arabic text's
    // do not, as its letters have no zero byte.
    add(utf16(text, false));
    add(utf16(text, true));
    for (const QByteArray &needle : std::as_const(m_needles))
        m_longest = qMax(m_longest, needle.size());
    m_blockSize = qMax(MinimumReadSize, 2 * m_longest);
}

qsizetype ContainedText::fold(char *data, qsizetype size)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // out never runs ahead of i, so packing in place overwrites no unread byte: 61 00 62 00
        // becomes 41 42.
        if (c != 0)
            data[out++] = kUpper[c];
    }
    return out;
}

bool ContainedText::foundIn(int fd, const std::function<void()> &progress) const
{
    // Must come first: without forms m_longest is 0 and keep would be -1.
    if (m_needles.isEmpty())
        return false;
    // The buffer holds the tail kept from the blocks before (at most the longest form less one
    // byte, all that a text across the boundary can have there) followed by the new block.
    const qsizetype keep = m_longest - 1;
    if (!m_buffer)
        m_buffer.reset(new char[static_cast<size_t>(keep + m_blockSize)]);
    char *buffer = m_buffer.get();
    qsizetype kept = 0;
    int blocks = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + kept, static_cast<size_t>(m_blockSize));
        if (got <= 0)
            return false;
        // Only the new bytes are folded, the tail already is. A block of zeros adds nothing to
        // length, so the tail survives it whole.
        const qsizetype length = kept + fold(buffer + kept, got);
        for (const QByteArray &needle : m_needles) {
            if (needle.size() <= length
                && ::memmem(buffer, static_cast<size_t>(length), needle.constData(), static_cast<size_t>(needle.size())))
                return true;
        }
        // A short read is the end of the file.
        if (got < m_blockSize)
            return false;
        // For the form ABCD keep is 3: a block ending in AB leaves its last three bytes, and CD
        // opening the next block completes the match.
        kept = qMin(keep, length);
        std::memmove(buffer, buffer + length - kept, static_cast<size_t>(kept));
        if (++blocks % 10 == 0 && progress)
            progress();
    }
}

bool ContainedText::foundInFile(const QByteArray &path, int dirFd, const std::function<void()> &progress) const
{
    if (m_needles.isEmpty())
        return false;
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The type is checked on
    // the open descriptor, so the file tested is the one read.
    const int fd = ::openat(dirFd, path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    bool found = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        found = foundIn(fd, progress);
    }
    ::close(fd);
    return found;
}
