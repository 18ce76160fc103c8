#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class ContainedText;
class QTemporaryDir;

// The finder's look inside word-processor documents (.doc, .docx, .odt, .rtf), whose text is
// compressed, split into pieces or escaped, so that their bytes do not hold it as typed. The
// text extractor wrindo (the program the card's "ادخال النص" runs) writes the document's plain
// text into a file of a private work folder, and that file is searched as the finder searches
// any file (ContainedText), a block at a time.
//
// The document the search opened is copied into the work folder first (at most CopyLimit
// bytes), so the extractor reads exactly that file, whatever its name's encoding and whatever
// happens meanwhile at its path. Each document is read by a wrindo of its own, so a damaged or
// hostile document can neither take the finder down nor hold it: the child gets at most
// MemoryLimit bytes of address space and OutputLimit bytes of output, and TimeoutMs to
// finish; a stop request ends it at once. A child that overruns is asked to end (it then ends
// the converter it runs, catdoc or antiword) and killed a second later; it also dies with the
// thread that started it.
//
// Used by one search on one thread at a time.
class DocumentTextReader final
{
public:
    static constexpr int TimeoutMs = 30000;
    static constexpr qint64 CopyLimit = qint64(64) << 20;    // larger documents are not read
    static constexpr qint64 MemoryLimit = qint64(1) << 30;   // address space of the child
    static constexpr qint64 OutputLimit = qint64(256) << 20; // bytes of extracted text

    enum class Outcome {
        Found,
        NotFound,
        Unreadable, // not read: no extractor, damaged, too large, too slow, or stopped
    };

    // Whether the name is that of a document read through the extractor (its extension, in
    // any letter case).
    static bool isDocument(QStringView name);

    // program: the extractor's full path; empty reads no document.
    explicit DocumentTextReader(const QString &program);
    ~DocumentTextReader();
    Q_DISABLE_COPY_MOVE(DocumentTextReader)

    bool isAvailable() const { return !m_program.isEmpty(); }

    // Reads the document open as fd (a regular file, read from its start) and looks for the
    // text in what it says. stopRequested is asked while the extractor runs.
    Outcome search(int fd, const ContainedText &text, const std::function<bool()> &stopRequested);

private:
    // The work folder, made on first use in the private per-user folder; empty when it cannot be.
    QString workFolder();

    QString m_program;
    std::unique_ptr<QTemporaryDir> m_work;
    bool m_workFailed = false;
};
