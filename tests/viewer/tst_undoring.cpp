#include "ImageFixture.h"
#include "UndoRing.h"

#include <QTest>

// The undo levels as a user meets them: eight steps back, the oldest dropped, redo lost
// after a new change.
class TestUndoRing : public QObject
{
    Q_OBJECT

    static Magick::Image state(int n) { return ImageFixture::solid(2, 2, {n * 10, 0, 0}); }
    static int stateOf(const Magick::Image &image) { return ImageFixture::at(image, 0, 0).r / 10; }

private Q_SLOTS:
    void nineChangesKeepEightSteps()
    {
        UndoRing ring;
        Magick::Image current = state(0);
        for (int change = 1; change <= 9; ++change) {
            ring.store(current);
            current = state(change);
        }
        QCOMPARE(ring.undoSteps(), 8);
        int undone = 0;
        while (ring.undo(current))
            ++undone;
        QCOMPARE(undone, 8);
        // Back to the picture as it was before the second change.
        QCOMPARE(stateOf(current), 1);
        QVERIFY(!ring.canUndo());
        // And forward again to the last change.
        while (ring.redo(current)) {
        }
        QCOMPARE(stateOf(current), 9);
    }

    void undoThenRedoSwapsBack()
    {
        UndoRing ring;
        Magick::Image current = state(0);
        ring.store(current);
        current = state(1);
        QVERIFY(ring.undo(current));
        QCOMPARE(stateOf(current), 0);
        QVERIFY(ring.canRedo());
        QVERIFY(ring.redo(current));
        QCOMPARE(stateOf(current), 1);
        QVERIFY(!ring.canRedo());
    }

    void changeAfterUndoDropsRedo()
    {
        UndoRing ring;
        Magick::Image current = state(0);
        for (int change = 1; change <= 3; ++change) {
            ring.store(current);
            current = state(change);
        }
        ring.undo(current);
        ring.undo(current); // at state 1, redo holds 2 and 3
        ring.store(current);
        current = state(7);
        QVERIFY(!ring.canRedo());
        QCOMPARE(ring.undoSteps(), 2);
        ring.undo(current);
        QCOMPARE(stateOf(current), 1);
    }

    void emptyRingChangesNothing()
    {
        UndoRing ring;
        Magick::Image current = state(4);
        QVERIFY(!ring.undo(current));
        QVERIFY(!ring.redo(current));
        QCOMPARE(stateOf(current), 4);
    }
};

QTEST_GUILESS_MAIN(TestUndoRing)
#include "tst_undoring.moc"
