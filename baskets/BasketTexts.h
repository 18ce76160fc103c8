#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

#include "BasketFileStamp.h"
#include "BasketReader.h"

class BasketTextReader;
struct BasketText;

// The texts of a text basket as far as they have been read, for the basket window and
// without widgets. Each record's file is read by a BasketTextReader on its own thread, so a
// basket whose files are missing or slow never stops the window. A file that cannot be read
// is tried again at each tick, up to ReadAttempts reads in all; a text read is checked at
// each tick (a look at its size and modification time, nothing read) until it has stayed
// the same for WatchChecks ticks, and read again whenever it changed: the capture program
// may append a record before it has finished writing the text.
//
// What a command hands on (current()) is always the file's text as it is then: the text
// read when the file has not changed since, otherwise read at that moment. A text that
// cannot be read is never handed on, and no error message ever stands in for it.
//
// Threads: everything here belongs to the owner's thread; changed is emitted there.
class BasketTexts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketTexts)

public:
    static constexpr int ReadAttempts = 10;
    static constexpr int WatchChecks = 10;

    // What a row shows of its text.
    struct Shown
    {
        QString text; // the text, or what keeps it from being shown
        bool read = false;
    };

    // reader: how to read the texts; the background reads keep its retries, the reads on this
    // thread make one attempt, without pausing.
    explicit BasketTexts(const BasketReader &reader, QObject *parent = nullptr);
    ~BasketTexts() override;

    // Forgets every text (a new index) and drops the reads not yet started.
    void clear();
    // A record seen for the first time: its text is read in the background.
    void add(const BasketEntry &entry);
    // One live-update tick: the texts still owed or watched are read or checked. Costs no file
    // access on this thread, and asks nothing for a text whose last read is still on its way.
    void check();
    // Waits up to timeoutMs for the background read under way; afterwards nothing is read.
    void stop(int timeoutMs);

    Shown shown(qsizetype position) const;
    // The text of entry as its file holds it now (see above); nothing, with *error, when it
    // cannot be read.
    std::optional<QString> current(const BasketEntry &entry, QString *error = nullptr);

    BasketTextReader *backgroundReader() const { return m_background; }

    // A problem and the promise of another try, as the window says it.
    static QString retrying(const QString &problem);

Q_SIGNALS:
    // The text at position was read (or could not be) since it was last shown.
    void changed(qsizetype position);

private:
    struct Text
    {
        BasketEntry entry;
        std::optional<QString> text; // nullopt: not read (yet)
        BasketFileStamp stamp;       // the version read (or the one the last read failed on)
        QString error;               // why the last read failed
        int failures = 0;            // reads that failed one after the other
        int unchangedChecks = 0;     // checks that found the version read
        quint64 ticket = 0;          // the read or check on its way; 0 when none
    };
    void onRead(const BasketText &result);

    BasketReader m_reader; // one attempt, for current()
    BasketTextReader *m_background = nullptr;
    QHash<qsizetype, Text> m_texts; // by record position
    QSet<qsizetype> m_watched;      // read or checked at each tick
    quint64 m_lastTicket = 0;
};
