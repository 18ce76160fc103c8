#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

class WorkProgress;

// Extracts the plain text of an attached document with the outside program wrindo of the
// installation folder, for the attachment grid's command "ادخال النص".
//
// The document is copied to 1.tmp of the private per-user folder, fdata.txt there is emptied,
// and wrindo is started as `wrindo <1.tmp> <fdata.txt>`; it writes the text into fdata.txt in
// UTF-8 and exits 0, or exits non-zero with a reason on its standard error. The wait never
// blocks the event loop and is bounded by timeout(): exactly one of extracted() or failed()
// follows every successful start(). Long texts are cut to MaxCharacters characters, the size
// of a description.
//
// One extraction at a time per object; two objects (or two processes of one user) would
// share the two hand-off files, as the original design did.
class TextExtraction final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextExtraction)

public:
    static const QString NotTextMessage; // "الملف غير نصي"
    static constexpr int MaxCharacters = 19999;
    static constexpr int DefaultTimeoutMs = 30000;

    // Exactly "txt", "rtf", "doc", "TXT", "RTF", "DOC", "DOCX", "docx"; any other spelling
    // ("Doc", "Txt") is refused.
    static bool isTextExtension(const QString &extension);

    static QString wrindoPath(const QString &appDir);

    explicit TextExtraction(const QString &appDir, QObject *parent = nullptr);
    ~TextExtraction() override;

    // Every extraction from now on is shown on progress (null: nobody watches) from its start
    // to its end; a cancel there ends it as cancel() does, followed by stopped(). progress must
    // outlive this object or be replaced (null) before it goes.
    void setProgress(WorkProgress *progress) { m_progress = progress; }
    static constexpr int ProgressPollMs = 100;
    static QString progressText(const QString &name); // "جار استخراج النص من %1"

    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Checks the extension (the text after the last "." of the name), lays out the hand-off
    // files and starts wrindo. False with a message for the user in *error when nothing was
    // started (NotTextMessage for a document of another type: then nothing was written);
    // true when a signal will follow.
    bool start(const QString &documentPath, QString *error);
    bool isRunning() const;
    // Stops a running extraction without a signal: SIGTERM, so that wrindo ends the converter
    // it runs, then SIGKILL after a grace of a second. Returns when wrindo has ended.
    void cancel();

Q_SIGNALS:
    void extracted(const QString &text);
    void failed(const QString &message);
    void stopped(); // the user cancelled it on its progress

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void onTimeout();

    QString m_appDir;
    QString m_outputPath;
    int m_timeoutMs = DefaultTimeoutMs;
    QProcess *m_process = nullptr;
    QTimer m_timer;
    WorkProgress *m_progress = nullptr;
    QTimer m_poll; // asks the progress for a cancel
};
