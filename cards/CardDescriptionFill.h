#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <optional>

class TextExtraction;
class WorkProgress;
class QModelIndex;

// The text read off a file of the card («ادخال النص»), placed as that file row's description
// when the extractor ends: the row is followed through removals, and a text that ends while
// the card is being stored waits until the store is over.
class CardDescriptionFill final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardDescriptionFill)

public:
    static const QString DroppedTextNote; // %1: the file whose text came after its row went
    static const QString StoppedNote;     // %1: the file whose reading the user stopped

    explicit CardDescriptionFill(const QString &appDir, QObject *parent = nullptr);

    // Reads the file at path for row (an index of the files grid's model), ending a reading
    // still under way. False, with the reason in *error, when nothing was started.
    bool start(const QModelIndex &row, const QString &name, const QString &path, QString *error);

    // The readings are shown on progress (TextExtraction::setProgress).
    void setProgress(WorkProgress *progress);

    // While held (the card is being stored) a text that arrives waits; released, it is placed.
    void hold(bool held);

Q_SIGNALS:
    void textReady(int row, const QString &text); // place text as the row's description
    void noted(const QString &note);              // for the status line
    void failed(const QString &message);          // for a message box

private:
    void place(const QString &text);

    TextExtraction *m_extraction = nullptr;
    QPersistentModelIndex m_row; // invalid once the row is gone
    QString m_name;              // the file being read, for the note
    bool m_held = false;
    std::optional<QString> m_pending;
};
