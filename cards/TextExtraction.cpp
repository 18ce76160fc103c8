/*
 * Runs the outside converter on a private copy of one document and reports the outcome by signal.
 * start() checks the document, prepares the two hand-off files and launches the process, then
 * returns to the event loop. From there a finished process, a failed launch, the time limit or a
 * cancel seen by the poll timer ends the run. Each of these paths goes through cancel() before it
 * emits, so the object is idle again when a receiver hears of the result. A non-null m_process is
 * what marks a run as active.
 */
#include "TextExtraction.h"

#include "WorkProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "CardFiles.h"
#include "InstallLayout.h"
#include "PrivateFolder.h"

const QString TextExtraction::NotTextMessage = QStringLiteral("الملف غير نصي");

namespace {

// How long a cancelled wrindo has to end after SIGTERM before it is killed.
constexpr int TerminateGraceMs = 1000;

// Bytes read from the output at most: MaxCharacters characters of UTF-8 take no more.
constexpr qint64 MaxOutputBytes = qint64(TextExtraction::MaxCharacters) * 4;

// Counts UTF-16 units, not visible characters. With a limit of 19999, a longer text whose unit at
// index 19998 is a high surrogate is cut to 19998 units.
QString cutToCharacters(const QString &text, int maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text;
    qsizetype end = maxCharacters;
    if (text.at(end - 1).isHighSurrogate())
        --end; // never keep half of a surrogate pair
    return text.left(end);
}

} // namespace

bool TextExtraction::isTextExtension(const QString &extension)
{
    static const QStringList accepted = {
        QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("doc"), QStringLiteral("TXT"),
        QStringLiteral("RTF"), QStringLiteral("DOC"), QStringLiteral("DOCX"), QStringLiteral("docx"),
    };
    return accepted.contains(extension); // case-sensitive on purpose
}

QString TextExtraction::wrindoPath(const QString &appDir)
{
    return InstallLayout::join(appDir, QStringLiteral("wrindo"));
}

TextExtraction::TextExtraction(const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_appDir(appDir)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TextExtraction::onTimeout);
    m_poll.setInterval(ProgressPollMs);
    // The progress is polled, so a cancel there is noticed up to ProgressPollMs late. The pointer
    // is tested on each tick because setProgress() may clear it during a run.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_progress && m_progress->isCancelled()) {
            cancel();
            emit stopped();
        }
    });
}

QString TextExtraction::progressText(const QString &name)
{
    return QStringLiteral("جار استخراج النص من %1").arg(name);
}

TextExtraction::~TextExtraction()
{
    // May block while a running process ends. cancel() disconnects the process first, so none of
    // its signals reaches a half-destroyed object.
    cancel();
}

bool TextExtraction::isRunning() const
{
    return m_process != nullptr;
}

bool TextExtraction::start(const QString &documentPath, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Must come before the hand-off files are touched, since a running process may still be using
    // them.
    if (isRunning())
        return fail(QStringLiteral("استخراج نص آخر لم ينته بعد"));
    if (!isTextExtension(CardFiles::extensionOf(QFileInfo(documentPath).fileName())))
        return fail(NotTextMessage);
    if (!QFileInfo(documentPath).isFile())
        return fail(QStringLiteral("الملف غير موجود: %1").arg(QDir::toNativeSeparators(documentPath)));

    const QString program = wrindoPath(m_appDir);
    if (!QFileInfo(program).isExecutable())
        return fail(QStringLiteral("برنامج استخراج النص غير موجود: %1").arg(QDir::toNativeSeparators(program)));

    QString folderError;
    const QString folder = PrivateFolder::path(&folderError);
    if (folder.isEmpty())
        return fail(folderError);
    const QString copyPath = QDir(folder).filePath(QStringLiteral("1.tmp"));
    m_outputPath = QDir(folder).filePath(QStringLiteral("fdata.txt"));

    // QFile::copy() refuses to overwrite, so a copy left by an earlier run has to go first.
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
        return fail(QStringLiteral("تعذر حذف الملف %1").arg(QDir::toNativeSeparators(copyPath)));
    // Emptying the output keeps an earlier document's text from passing as this one's: if the
    // program exits 0 without writing, onFinished() finds no bytes and reports that there is no
    // text.
    QFile output(m_outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("تعذر إنشاء الملف %1: %2")
                        .arg(QDir::toNativeSeparators(m_outputPath), output.errorString()));
    output.close();
    QFile document(documentPath);
    if (!document.copy(copyPath))
        return fail(QStringLiteral("تعذر نسخ الملف %1: %2")
                        .arg(QDir::toNativeSeparators(documentPath), document.errorString()));

    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments({copyPath, m_outputPath});
    m_process->setWorkingDirectory(m_appDir);
    // Standard error stays apart because onFinished() shows it as the reason for a failure;
    // standard output is discarded.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &TextExtraction::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &TextExtraction::onError);
    m_timer.start(m_timeoutMs);
    m_process->start();
    if (m_progress) {
        m_progress->begin(progressText(QFileInfo(documentPath).fileName()), 0);
        m_poll.start();
    }
    return true;
}

// Also the common clean-up of every ending, and harmless when nothing runs. After a normal finish
// the process is already in the NotRunning state, so the terminate and kill steps are skipped.
void TextExtraction::cancel()
{
    m_timer.stop();
    m_poll.stop();
    if (!m_process)
        return;
    if (m_progress)
        m_progress->end();
    // Must precede the waits below: waitForFinished() can emit finished(), which would enter
    // onFinished() in the middle of this clean-up.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        // Asked first: wrindo then ends the converter it may be running, which a kill would
        // leave behind. Killed only when it does not end in time.
        m_process->terminate();
        if (!m_process->waitForFinished(TerminateGraceMs)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    // Deleted later: cancel() also runs from the process's own signals.
    m_process->deleteLater();
    m_process = nullptr;
}

void TextExtraction::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return; // a crash or a kill also ends in finished(), which reports it
    // Read before cancel(), which sets m_process to null.
    const QString reason = m_process->errorString();
    cancel();
    emit failed(QStringLiteral("تعذر تشغيل برنامج استخراج النص: %1").arg(reason));
}

void TextExtraction::onTimeout()
{
    cancel();
    // Rounded up to whole seconds: 30000 ms gives 30, and 1500 ms gives 2 rather than 1.
    emit failed(QStringLiteral("لم ينته استخراج النص خلال %1 ثانية، فأوقف")
                    .arg(QString::number((m_timeoutMs + 999) / 1000)));
}

void TextExtraction::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // The reason has to be fetched while m_process still exists; cancel() then stops the timers,
    // so the time limit cannot fire for a finished run.
    const QString reason = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
    cancel();
    if (status != QProcess::NormalExit || exitCode != 0) {
        emit failed(reason.isEmpty()
                        ? QStringLiteral("تعذر استخراج النص من الملف")
                        : QStringLiteral("تعذر استخراج النص من الملف: %1").arg(reason));
        return;
    }
    QFile output(m_outputPath);
    if (!output.open(QIODevice::ReadOnly)) {
        emit failed(QStringLiteral("تعذر قراءة الملف %1: %2")
                        .arg(QDir::toNativeSeparators(m_outputPath), output.errorString()));
        return;
    }
    // The limit of 79996 bytes may split the last UTF-8 sequence, but that does not show: even at
    // three bytes per unit so many bytes decode to over 26000 units, and the cut to 19999 drops
    // the damaged end.
    const QByteArray bytes = output.read(MaxOutputBytes);
    if (bytes.isEmpty()) {
        emit failed(QStringLiteral("لا يوجد نص في الملف"));
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    emit extracted(cutToCharacters(utf8.decode(bytes), MaxCharacters));
}
