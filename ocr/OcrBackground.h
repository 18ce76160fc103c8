#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class OcrReader;
class QThread;

// Reads the archive's queued pictures on a thread of its own while the application runs:
// works the queue through, then looks again every idleSeconds (other workstations queue
// pictures too), or at once after wake(), which a card stored in this process calls through
// OcrQueue's listener. Progress reaches the owner's thread as a signal, and so does what
// stops the reading: a model that cannot be loaded (the reading stops for good, and the
// status text says so) or a file server out of reach (said until the next look works).
// The reader (the model and its libraries) is made on that thread when the first picture
// waits, not at start: a start with nothing queued loads nothing.
class OcrBackground final : public QObject
{
    Q_OBJECT

public:
    static constexpr int idleSeconds = 60;

    // Makes the reader, on the reading thread; null with *error when it cannot.
    using ReaderFactory = std::function<std::unique_ptr<OcrReader>(QString *error)>;

    OcrBackground(QString dataDir, QString serverDir, ReaderFactory makeReader, QObject *parent = nullptr);
    ~OcrBackground() override; // stops; the picture being read goes back to the queue

    void start();
    void stop();
    void wake(); // a card with pictures was stored

    // "قراءة الصور: 3 من 40" while pictures wait; empty when none does.
    static QString statusText(int done, int total);
    // The status text while no picture can be read at all.
    static QString stoppedText(const QString &reason);

Q_SIGNALS:
    void progressChanged(const QString &statusText);
    void failed(const QString &message);

private:
    void loop();

    QString m_dataDir;
    QString m_serverDir;
    ReaderFactory m_makeReader;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex;
    QWaitCondition m_wakeUp;
    bool m_woken = false;
};
