/*
 * Draws up to four 256-point curves in a dock, with the channel buttons and the log box laid
 * straight onto the drawing surface. These controls hold the display state themselves: a toggle
 * only schedules a repaint, and paintEvent then asks isChannelShown and isLogarithmic what to
 * draw. setHistogram stores a copy of the counts and repaints the same way. The curves share one
 * maximum, so their heights can be compared.
 */
#include "CHistogramBar.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>

#include <cmath>

// The drawing surface; buttons sit on it at their fixed places.
class CHistogramBar::Plot final : public QWidget
{
public:
    explicit Plot(CHistogramBar *bar)
        : QWidget(bar)
        , m_bar(bar)
    {
        setMinimumSize(280, 200);
        setLayoutDirection(Qt::LeftToRight); // levels run from dark at the left to light
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int h = height();
        QPen grid(palette().color(QPalette::Mid), 1, Qt::DotLine);
        painter.setPen(grid);
        for (int x = 41; x < 265; x += 32)
            painter.drawLine(x, 40, x, h - 6);
        // Ten steps fill the area below y = 40: at h = 200 the step is 16 and the lines run from
        // 191 up to 47. Below h = 50 the step is no longer positive, and testing it keeps the loop
        // from running forever.
        const int step = (h - 40) / 10;
        for (int k = 0; step > 0 && k * step < h - 40; ++k)
            painter.drawLine(8, h - 9 - k * step, 268, h - 9 - k * step);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawPolyline(QPolygon({QPoint(9, 38), QPoint(9, h - 9), QPoint(266, h - 9), QPoint(266, 38)}));
        const Histogram &histogram = m_bar->m_histogram;
        if (histogram.maximum == 0)
            return;
        static const QColor colours[] = {QColor(222, 0, 0), QColor(0, 222, 0), QColor(0, 0, 222), QColor(64, 64, 64)};
        const bool log = m_bar->isLogarithmic();
        for (int channel = 0; channel < 4; ++channel) {
            if (!m_bar->isChannelShown(channel))
                continue;
            QPolygon curve;
            // Levels 0 to 255 take x = 10 to 265, just inside the frame drawn at 9 and 266.
            for (int v = 0; v < 256; ++v)
                curve << QPoint(10 + v, curveY(histogram.counts[size_t(channel)][size_t(v)], histogram.maximum, h, log));
            painter.setPen(colours[channel]);
            painter.drawPolyline(curve);
        }
    }

private:
    CHistogramBar *m_bar;
};

CHistogramBar::CHistogramBar(QWidget *parent)
    : QDockWidget(QStringLiteral("المدرج التكراري"), parent)
{
    setObjectName(QStringLiteral("histogramBar154"));
    m_plot = new Plot(this);
    setWidget(m_plot);
    static const char *names[] = {"R", "G", "B", "gray"};
    static const char *spoken[] = {"الأحمر", "الأخضر", "الأزرق", "الرمادي"};
    for (int i = 0; i < 4; ++i) {
        m_channels[i] = new QPushButton(QString::fromLatin1(names[i]), m_plot);
        m_channels[i]->setCheckable(true);
        m_channels[i]->setChecked(true);
        m_channels[i]->setGeometry(10 + i * 50, 8, 50, 28);
        m_channels[i]->setAccessibleName(QString::fromUtf8(spoken[i]));
        // qOverload<> picks the update() without arguments; the button's new state is dropped here
        // and read again while painting.
        connect(m_channels[i], &QPushButton::toggled, m_plot, qOverload<>(&QWidget::update));
    }
    m_log = new QCheckBox(QStringLiteral("log"), m_plot);
    m_log->setObjectName(QStringLiteral("check1006"));
    m_log->setAccessibleName(QStringLiteral("مقياس لوغاريتمي"));
    m_log->setChecked(true);
    m_log->setGeometry(215, 8, 60, 28);
    connect(m_log, &QCheckBox::toggled, m_plot, qOverload<>(&QWidget::update));
}

void CHistogramBar::setHistogram(const Histogram &histogram)
{
    m_histogram = histogram;
    m_plot->update();
}

bool CHistogramBar::isChannelShown(int channel) const
{
    return m_channels[channel]->isChecked();
}

bool CHistogramBar::isLogarithmic() const
{
    return m_log->isChecked();
}

// The baseline is h - 10 and the maximum reaches y = 40. With h = 200, maximum 999 and count 99,
// the logarithmic height is 2 * 150 / 3 = 100, so y = 90; the linear one is 14, so y = 176. Adding
// 1 puts a count of 0 on the baseline instead of at log 0.
int CHistogramBar::curveY(quint64 count, quint64 maximum, int h, bool logarithmic)
{
    if (maximum == 0)
        return h - 10;
    if (logarithmic)
        return h - 10 - int(std::log10(double(count) + 1) * (h - 50) / std::log10(double(maximum) + 1));
    return h - 10 - int(double(count) * (h - 50) / double(maximum));
}
