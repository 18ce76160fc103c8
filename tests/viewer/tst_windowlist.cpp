/*
 * Exercises two WindowList functions without a desktop: capturable, which filters and caps a list
 * of windows, and clipped, which cuts a rectangle to a screen size. Windows are plain structs
 * built by shown(), and results are mostly compared as title lists made by titles(), so a failure
 * prints readable names. The data slots feed one changed property per row to the test of the same
 * name; the order and limit tests build their lists themselves.
 */
#include "WindowList.h"

#include <QTest>

Q_DECLARE_METATYPE(TopLevelWindow)

namespace {
// A window that passes every rule; the cases spoil one property at a time.
TopLevelWindow shown(const QString &title, QSize client = {200, 100})
{
    TopLevelWindow window;
    // Titles of equal length share an id: "A" and "B" both get 2. An empty title gets 1, so the id
    // is never 0.
    window.id = quint64(title.size() + 1);
    window.title = title;
    window.client = client;
    // The area takes the client's size, so a case that passes {4, 100} narrows both rectangles at
    // once.
    window.area = QRect(QPoint(10, 20), client);
    window.visible = true;
    return window;
}

QStringList titles(const QList<TopLevelWindow> &windows)
{
    QStringList result;
    for (const TopLevelWindow &window : windows)
        result << window.title;
    return result;
}
} // namespace

// Which of the session's windows the capture dialog offers, and the area it copies.
class TestWindowList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capturable_data()
    {
        QTest::addColumn<TopLevelWindow>("window");
        QTest::addColumn<bool>("listed");
        TopLevelWindow hidden = shown(QStringLiteral("مخفية"));
        hidden.visible = false;
        TopLevelWindow minimised = shown(QStringLiteral("مصغرة"));
        minimised.minimised = true;
        TopLevelWindow desktop = shown(QStringLiteral("سطح المكتب"), {1280, 900});
        desktop.desktop = true;
        QTest::newRow("visible with a title") << shown(QStringLiteral("الرسائل")) << true;
        QTest::newRow("not visible") << hidden << false;
        QTest::newRow("minimised") << minimised << false;
        QTest::newRow("the desktop's own window") << desktop << false;
        QTest::newRow("no title") << shown(QString()) << false;
        // The size limit is pinned from both sides: one side of 4 is enough to drop a window,
        // while 5 by 5 is still listed.
        QTest::newRow("4 wide") << shown(QStringLiteral("ضيقة"), {4, 100}) << false;
        QTest::newRow("4 high") << shown(QStringLiteral("منخفضة"), {100, 4}) << false;
        QTest::newRow("5 by 5") << shown(QStringLiteral("صغيرة"), {5, 5}) << true;
    }
    void capturable()
    {
        QFETCH(TopLevelWindow, window);
        QFETCH(bool, listed);
        const QList<TopLevelWindow> result = WindowList::capturable({window});
        // QCOMPARE leaves the function on a mismatch, so first() below is not reached with an
        // empty list.
        QCOMPARE(titles(result), listed ? QStringList{window.title} : QStringList{});
        if (listed)
            QCOMPARE(result.first().area, window.area);
    }

    void orderKeptAndBottomWindowListed()
    {
        TopLevelWindow hidden = shown(QStringLiteral("C"));
        hidden.visible = false;
        TopLevelWindow desktop = shown(QStringLiteral("E"));
        desktop.desktop = true;
        // The dropped windows stand in the middle and at the end, so A, B, D shows that the gaps
        // close without reordering.
        QCOMPARE(titles(WindowList::capturable({shown(QStringLiteral("A")), hidden, shown(QStringLiteral("B")),
                                                shown(QStringLiteral("D")), shown(QString())})),
                 (QStringList{"A", "B", "D"}));
        // The only program window, with or without the desktop's window below it.
        QCOMPARE(titles(WindowList::capturable({shown(QStringLiteral("A"))})), QStringList{"A"});
        QCOMPARE(titles(WindowList::capturable({shown(QStringLiteral("A")), desktop})), QStringList{"A"});
        QVERIFY(WindowList::capturable({}).isEmpty());
    }

    void atMost253Listed()
    {
        QList<TopLevelWindow> many;
        for (int i = 0; i < 300; ++i)
            many << shown(QString::number(i));
        const QList<TopLevelWindow> result = WindowList::capturable(many);
        QCOMPARE(result.size(), 253);
        // Titles count from 0, so the 253rd window is "252"; the list is cut at its end, not at
        // its start.
        QCOMPARE(result.last().title, QStringLiteral("252"));
        // Windows left out by the rules do not count.
        TopLevelWindow hidden = shown(QStringLiteral("x"));
        hidden.visible = false;
        // If the limit were applied before the rules, the hidden window would use up one place and
        // the last title would be "251".
        many.insert(0, hidden);
        QCOMPARE(WindowList::capturable(many).last().title, QStringLiteral("252"));
    }

    void areaIsClippedToTheScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("copied");
        QTest::newRow("inside") << QRect(10, 10, 50, 20) << QRect(10, 10, 50, 20);
        // Cutting at 0 shortens the rectangle as well as moving it: -10 + 50 leaves 40 wide, -5 +
        // 20 leaves 15 high.
        QTest::newRow("beyond left and top") << QRect(-10, -5, 50, 20) << QRect(0, 0, 40, 15);
        // The screen is 100 by 40, so 100 - 70 leaves 30 wide and 40 - 30 leaves 10 high.
        QTest::newRow("beyond right and bottom") << QRect(70, 30, 50, 20) << QRect(70, 30, 30, 10);
        QTest::newRow("off screen") << QRect(120, 10, 50, 20) << QRect();
    }
    void areaIsClippedToTheScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, copied);
        const QRect clipped = WindowList::clipped(window, QSize(100, 40));
        // A null rectangle in the data stands for "nothing to copy"; any result with a side below
        // 1 is accepted, whatever its position.
        if (copied.isNull())
            QVERIFY(clipped.width() < 1 || clipped.height() < 1);
        else
            QCOMPARE(clipped, copied);
    }
};

QTEST_GUILESS_MAIN(TestWindowList)
#include "tst_windowlist.moc"
