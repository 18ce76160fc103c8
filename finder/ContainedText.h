#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The contained-text test of the finder: whether a file's bytes hold a typed text. Latin
// letters compare without regard to case (both sides upper-cased, a-z only; every other
// letter, Arabic included, compares as it is), and zero bytes are dropped from the file's
// bytes first, so a Latin text stored as 16-bit characters is found by its plain form. The
// text is looked for as UTF-8, as code page 1256 (the encoding of the office's older texts)
// and as UTF-16 in both byte orders (an Arabic text stored as 16-bit characters, with or
// without a byte-order mark), each folded the same way.
//
// The file is read in blocks of at least 128 bytes (twice the text's length for long texts),
// each searched behind the tail of the one before it, so a text across two reads is found.
// One object serves one thread at a time (it keeps its read buffer between files).
class ContainedText final
{
public:
    // Block size of each read; at least twice the longest form of the text.
    static constexpr qsizetype MinimumReadSize = 64 * 1024;

    explicit ContainedText(const QString &text);

    bool isEmpty() const { return m_needles.isEmpty(); }
    // The read size for this text (2 x its longest byte form, at least MinimumReadSize).
    qsizetype blockSize() const { return m_blockSize; }

    // Reads the open file from its current position to its end or to the first hit. progress
    // is called after every tenth block. An empty text never matches.
    bool foundIn(int fd, const std::function<void()> &progress = {}) const;
    // Opens path (relative to the folder dirFd, or the current folder) and reads it when it is
    // a regular file; a file that cannot be opened does not match.
    bool foundInFile(const QByteArray &path, int dirFd, const std::function<void()> &progress = {}) const;

    // Upper-cases a-z and drops zero bytes from data[0, size) in place; returns the new size.
    static qsizetype fold(char *data, qsizetype size);

private:
    QList<QByteArray> m_needles; // folded byte forms of the text
    qsizetype m_longest = 0;
    qsizetype m_blockSize = MinimumReadSize;
    mutable std::unique_ptr<char[]> m_buffer; // made on first use, kept for the next file
};
