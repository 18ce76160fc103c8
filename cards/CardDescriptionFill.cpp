/*
 * Ties one text reading at a time to a row of the files grid and turns its outcome into signals.
 * start() stores the row and name, the extractor later reports a text, a failure or a stop, and
 * place() gives the text out or notes that its row has gone.
 */
#include "CardDescriptionFill.h"

#include "TextExtraction.h"

#include <utility>

const QString CardDescriptionFill::DroppedTextNote =
    QStringLiteral("أهمل النص المستخرج من %1: لم يعد سطره في البطاقة");

const QString CardDescriptionFill::StoppedNote = QStringLiteral("أوقف استخراج النص من %1، ولم يتغير شرح سطره");

CardDescriptionFill::CardDescriptionFill(const QString &appDir, QObject *parent)
    : QObject(parent), m_extraction(new TextExtraction(appDir, this))
{
    connect(m_extraction, &TextExtraction::extracted, this, [this](const QString &text) {
        if (m_held)
            m_pending = text;
        else
            place(text);
    });
    connect(m_extraction, &TextExtraction::failed, this, &CardDescriptionFill::failed);
    connect(m_extraction, &TextExtraction::stopped, this, [this] {
        m_row = QPersistentModelIndex();
        Q_EMIT noted(StoppedNote.arg(m_name));
    });
}

void CardDescriptionFill::setProgress(WorkProgress *progress)
{
    m_extraction->setProgress(progress);
}

bool CardDescriptionFill::start(const QModelIndex &row, const QString &name, const QString &path, QString *error)
{
    // A text still waiting for the previous row is dropped before the new row is stored, so it
    // cannot land there.
    m_extraction->cancel();
    m_pending.reset();
    m_row = QPersistentModelIndex(row);
    m_name = name;
    Q_EMIT noted(QString());
    return m_extraction->start(path, error);
}

void CardDescriptionFill::hold(bool held)
{
    m_held = held;
    // Emptied before place() runs, so releasing twice places the text once.
    if (!held && m_pending)
        place(*std::exchange(m_pending, std::nullopt));
}

void CardDescriptionFill::place(const QString &text)
{
    // Cleared before the signals go out, so a slot may call start() again without losing its new
    // row.
    const QPersistentModelIndex row = std::exchange(m_row, QPersistentModelIndex());
    if (row.isValid())
        Q_EMIT textReady(row.row(), text);
    else
        Q_EMIT noted(DroppedTextNote.arg(m_name));
}
