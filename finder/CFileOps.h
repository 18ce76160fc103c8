#pragma once

#include "QuestionBox.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// A failure inside a CFileOps operation: a message and a code. Built from a system error
// code (errno) it carries the system's text for that code; built from a text it carries code 0.
class CFExeption final
{
public:
    explicit CFExeption(int systemCode);
    explicit CFExeption(const QString &message);

    const QString &message() const { return m_message; }
    int code() const { return m_code; }

    static QString systemMessage(int systemCode);

private:
    QString m_message;
    int m_code = 0;
};

// Copies and deletes files and whole folder trees, asks before deleting a read-only file, and
// reports a failure as a text and a code instead of stopping the caller. Created by its caller
// for one task, configured, used and discarded; the error text and code keep the result of the
// last failed operation. Nothing is rolled back: what was copied or deleted before a failure
// stays so.
//
// A file is read-only when its owner's write permission bit is clear (the permission bits
// are checked, not whether this process may write, so the rule is the same for every user);
// clearing the read-only state sets that bit. Symbolic links are never followed into folders:
// Delete removes the link itself, and Copy copies a link to a folder as the same link.
//
// The read-only question is asked through a callback that the widget layer supplies (the
// question text and caption are readOnlyQuestion() and ReadOnlyCaption); without one the
// answer is No, so nothing read-only is deleted unasked. A caller that must not hold anything
// while a question is open (the card dialog holds the card-counter lock while it deletes) lists
// the read-only files first (readOnlyFiles), asks about them, and hands the answers over
// (setAnswers): Delete then asks no question about those files.
class CFileOps final
{
public:
    using Answer = QuestionBox::Answer; // the read-only question's Yes, No or Cancel
    using Question = std::function<Answer(const QString &question)>;

    static constexpr char ReadOnlyCaption[] = "Warning";
    // fileName + " is read olny. Do you want delete it?"
    static QString readOnlyQuestion(const QString &fileName);

    CFileOps() = default;

    void setAskIfReadOnly(bool ask) { m_askIfReadOnly = ask; }
    bool askIfReadOnly() const { return m_askIfReadOnly; }
    void setOverwriteMode(bool overwrite) { m_overwrite = overwrite; }
    bool overwriteMode() const { return m_overwrite; }
    void setQuestion(Question question) { m_question = std::move(question); }
    // Answers given beforehand, by the paths readOnlyFiles() lists; they take the place of
    // the question for those files.
    void setAnswers(const QHash<QString, Answer> &answers) { m_answers = answers; }

    // The read-only files that Delete(path) would ask about, in the order it would meet them
    // (a folder depth first, entries by name; links are never followed). Empty when there
    // are none or path does not exist.
    static QStringList readOnlyFiles(const QString &path);

    // "No error" and 0 until an operation fails.
    QString errorString() const { return m_errorString; }
    int errorCode() const { return m_errorCode; }
    // The user cancelled, or declined a read-only file, during the last Delete.
    bool isAborted() const { return m_aborted; }
    // Folder levels a folder copy may still descend; -1 = unlimited. Always -1 between copies.
    int depthLimit() const { return m_depthLimit; }

    // Removes a file, or a folder with everything below it (depth first). True on success,
    // and also when the user answered Cancel to the read-only question (error code 0) or a
    // declined read-only file kept its folder; false with error text and code otherwise.
    bool Delete(const QString &path);

    // Copies a file or a folder tree into an existing destination folder, or a file onto an
    // existing file (replaced only in overwrite mode). A folder whose parent folder is the
    // destination is left alone (true). Copying a folder into its own subtree descends only as
    // many levels as the destination lies below the source. False with error text and code
    // on failure: source + " not found", destination + " not found", "Wrong operation" (a
    // folder onto a file), or the system's error.
    bool Copy(const QString &source, const QString &destination);

private:
    enum class PathKind { NotFound, OtherError, File, Folder };
    PathKind pathKind(const QString &path, int *systemCode = nullptr) const;

    bool readOnlyCheck(const QString &path);
    void deletePath(const QString &path);
    void copyFolder(const QString &source, const QString &destination);
    void copyTree(const QString &sourceFolder, const QString &targetFolder);
    void copyFile(const QString &source, const QString &target) const;
    void makeFolder(const QString &path) const;
    void fail(const CFExeption &failure);

    QString m_errorString = QStringLiteral("No error");
    int m_errorCode = 0;
    bool m_askIfReadOnly = true;
    bool m_overwrite = false;
    bool m_aborted = false;
    int m_depthLimit = -1;
    Question m_question;
    QHash<QString, Answer> m_answers;
};
