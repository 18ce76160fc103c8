#include "CProgressDlg.h"

#include <QPushButton>

const QString CProgressDlg::StopText = QStringLiteral("إيقاف");

namespace {

// The bar counts in thousandths: a job's steps (bytes, pages) may pass the range of an int.
constexpr int BarSteps = 1000;

} // namespace

CProgressDlg::CProgressDlg(const QString &caption, QWidget *owner)
    : QProgressDialog(owner)
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    setLayoutDirection(Qt::RightToLeft);
    setWindowModality(Qt::WindowModal);
    auto *stop = new QPushButton(StopText, this);
    stop->setObjectName(QStringLiteral("progressStopButton"));
    stop->setAccessibleName(StopText + QLatin1Char(' ') + caption);
    setCancelButton(stop);
    // The job says when it has ended; reaching the last step is not the end of its work.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(MinimumDurationMs);
    setMinimumWidth(420);
    reset();
    hide();
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::begin(const QString &text, qint64 total)
{
    m_ended = false;
    m_total = qMax<qint64>(0, total);
    reset();
    setLabelText(text);
    setRange(0, m_total > 0 ? BarSteps : 0);
    // The first value starts the clock: the window appears once the job has lasted the minimum
    // duration, or earlier when the steps so far say it will.
    setValue(0);
}

void CProgressDlg::advance(qint64 done, const QString &text)
{
    if (m_ended || wasCanceled())
        return;
    if (!text.isEmpty() && text != labelText())
        setLabelText(text);
    if (m_total > 0) {
        const qint64 step = qBound<qint64>(0, done, m_total) * BarSteps / m_total;
        // The first step past the start also decides whether the window is needed.
        setValue(int(qMax<qint64>(step, 1)));
    } else {
        setValue(1);
    }
}

void CProgressDlg::end()
{
    m_ended = true;
    reset(); // stops the clock of a window not yet shown
    hide();
}

bool CProgressDlg::isCancelled() const
{
    return wasCanceled();
}
