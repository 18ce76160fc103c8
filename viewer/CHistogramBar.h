#pragma once

#include "Histogram.h"

#include <QDockWidget>

class QCheckBox;
class QPushButton;

// The floating histogram bar (template 154): the red, green, blue and grey histograms of the
// active picture as curves over a dotted grid, each channel shown while its push button is
// down, on a logarithmic scale while "log" is checked.
class CHistogramBar final : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHistogramBar)

public:
    explicit CHistogramBar(QWidget *parent = nullptr);

    // The counts to draw; a histogram with maximum 0 draws only the grid.
    void setHistogram(const Histogram &histogram);
    const Histogram &histogram() const { return m_histogram; }
    bool isChannelShown(int channel) const;
    bool isLogarithmic() const;

    // The curve's height at a count, for a bar whose drawing area is h high.
    static int curveY(quint64 count, quint64 maximum, int h, bool logarithmic);

private:
    class Plot;
    Histogram m_histogram;
    QPushButton *m_channels[4] = {};
    QCheckBox *m_log = nullptr;
    Plot *m_plot = nullptr;
};
