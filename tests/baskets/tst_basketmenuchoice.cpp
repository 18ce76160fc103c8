/*
 * Checks how the rows a menu was opened on are held until one of its commands takes them. A test
 * hands opened() a BasketChoice, made of a grid's number, the selected entries and the focused
 * entry, and asks for it back with take(). An empty result means that the number was another
 * grid's or that nothing is held any more. Tickets tell one menu's choice from the next, so a late
 * drop() cannot hit a newer one. Entries are compared by position alone.
 */
#include "BasketMenuChoice.h"

#include <QtTest>

namespace {

BasketEntry entryAt(qsizetype position)
{
    BasketEntry entry;
    entry.position = position;
    entry.fileName = QStringLiteral("scan%1.jpg").arg(position);
    entry.path = QStringLiteral("/basket/") + entry.fileName;
    return entry;
}

QList<qsizetype> positionsOf(const QList<BasketEntry> &entries)
{
    QList<qsizetype> positions;
    for (const BasketEntry &entry : entries)
        positions.append(entry.position);
    return positions;
}

} // namespace

class tst_BasketMenuChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The command of a menu takes the rows the menu was opened on, once; a command of the other
    // grid leaves them.
    void choiceIsTakenOnceByItsGrid()
    {
        BasketMenuChoice menu;
        // Row 2 is both selected and focused, yet chosen() has to give it once, in the order of
        // the selection: 4, then 2.
        menu.opened({91, {entryAt(4), entryAt(2)}, entryAt(2)});
        QVERIFY(!menu.take(920));
        const std::optional<BasketChoice> taken = menu.take(91);
        QVERIFY(taken);
        QCOMPARE(positionsOf(taken->chosen()), (QList<qsizetype>{4, 2}));
        QVERIFY(!menu.take(91));
    }

    // A menu that hid drops its own choice once its command has run, never the choice of a menu
    // opened after it.
    void hiddenMenuDropsOnlyItsOwnChoice()
    {
        BasketMenuChoice menu;
        menu.opened({91, {}, entryAt(1)});
        // The ticket has to be read before the second opened(), after which lastTicket() belongs
        // to the newer menu.
        const quint64 first = menu.lastTicket();
        menu.opened({91, {}, entryAt(7)});
        menu.drop(first);
        const std::optional<BasketChoice> taken = menu.take(91);
        QVERIFY(taken);
        QCOMPARE(positionsOf(taken->chosen()), QList<qsizetype>{7});

        menu.opened({920, {}, entryAt(3)});
        menu.drop(menu.lastTicket());
        QVERIFY(!menu.take(920));
    }

    // A selection wins even when the focused row lies outside it: {5, 3} with focus on 9 gives {5,
    // 3}.
    void chosenIsTheSelectionOrTheFocusedRow_data()
    {
        QTest::addColumn<QList<qsizetype>>("selected");
        QTest::addColumn<qsizetype>("focused"); // -1: none
        QTest::addColumn<QList<qsizetype>>("chosen");
        QTest::newRow("selection") << QList<qsizetype>{5, 3} << qsizetype(9) << QList<qsizetype>{5, 3};
        QTest::newRow("focused only") << QList<qsizetype>{} << qsizetype(9) << QList<qsizetype>{9};
        QTest::newRow("nothing") << QList<qsizetype>{} << qsizetype(-1) << QList<qsizetype>{};
    }

    void chosenIsTheSelectionOrTheFocusedRow()
    {
        QFETCH(QList<qsizetype>, selected);
        QFETCH(qsizetype, focused);
        QFETCH(QList<qsizetype>, chosen);
        BasketChoice choice;
        for (const qsizetype position : selected)
            choice.selected.append(entryAt(position));
        if (focused >= 0)
            choice.focused = entryAt(focused);
        QCOMPARE(positionsOf(choice.chosen()), chosen);
    }
};

QTEST_GUILESS_MAIN(tst_BasketMenuChoice)
#include "tst_basketmenuchoice.moc"
