/*
 * Walks ZoomSteps::in and ZoomSteps::out from a start factor, feeding each result into the next
 * call, and checks the texts ImageStatus makes from a factor. The walks cover both limits and both
 * directions, so the steps out must retrace the steps in.
 */
#include "ImageStatus.h"
#include "ZoomSteps.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<double>)

// The zoom factors a user steps through, and the percentages shown for them.
class TestZoomSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sequences_data()
    {
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<double>("start");
        QTest::addColumn<QList<double>>("steps");
        // The repeated last value is the step taken at the limit, which must return the factor
        // unchanged.
        QTest::newRow("in from 1 stops at 16") << true << 1.0 << QList<double>{1.5, 2, 4, 8, 16, 16};
        QTest::newRow("out from 1 stops at 1/16") << false << 1.0 << QList<double>{0.75, 0.5, 0.25, 0.125, 0.0625, 0.0625};
        // Steps double except around 1, where 0.75 and 1.5 are put in between: 0.5, 0.75, 1, 1.5,
        // 2.
        QTest::newRow("in from 1/16 back through 3/4") << true << 0.0625 << QList<double>{0.125, 0.25, 0.5, 0.75, 1, 1.5};
        QTest::newRow("out from 16 back through 3/2") << false << 16.0 << QList<double>{8, 4, 2, 1.5, 1, 0.75};
    }

    void sequences()
    {
        QFETCH(bool, zoomIn);
        QFETCH(double, start);
        QFETCH(QList<double>, steps);
        double f = start;
        QList<double> seen;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            f = zoomIn ? ZoomSteps::in(f) : ZoomSteps::out(f);
            seen.append(f);
        }
        // The expected factors are all exact in binary, so no tolerance is needed.
        QCOMPARE(seen, steps);
    }

    void percentages()
    {
        QCOMPARE(ImageStatus::zoomIn(1.5), QStringLiteral(" 150 %"));
        // 6.25 is rounded up to one decimal. All three texts are six characters long, a leading
        // space filling up the shorter numbers.
        QCOMPARE(ImageStatus::zoomOut(0.0625), QStringLiteral(" 6.3 %"));
        QCOMPARE(ImageStatus::zoomOut(0.75), QStringLiteral("75.0 %"));
    }
};

QTEST_GUILESS_MAIN(TestZoomSteps)
#include "tst_zoomsteps.moc"
