#pragma once

#include <QProgressDialog>

#include "WorkProgress.h"

// The progress window of the program's long jobs: modal over the window that started the job,
// shown only once the job has lasted MinimumDurationMs, with a «إيقاف» button. The job drives it
// through WorkProgress; while it is shown, every step the job reports also takes the pending
// events, so a job on the interface thread keeps the window painted and its button pressable.
// Closing the window counts as pressing the button.
class CProgressDlg final : public QProgressDialog, public WorkProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CProgressDlg)

public:
    static constexpr int MinimumDurationMs = 1000;
    static const QString StopText; // "إيقاف"

    // caption: the window title, which names the job ("نسخ الى مجلد").
    CProgressDlg(const QString &caption, QWidget *owner);
    ~CProgressDlg() override;

    void begin(const QString &text, qint64 total) override;
    void advance(qint64 done, const QString &text = QString()) override;
    void end() override;
    bool isCancelled() const override;

private:
    // Steps are scaled into the int range of the bar.
    qint64 m_total = 0;
    bool m_ended = false;
};
