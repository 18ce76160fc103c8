#include "DateField.h"

#include "DateText.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

// The date field inside a right-to-left window: it shows day/month/year, takes a whole date
// typed from the keyboard, and keeps the previous date when the typed text is not a date.
class TestDateField final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_field = new DateField(QDate(2025, 6, 15), m_window.get());
        m_other = new QLineEdit(m_window.get());
        m_other->move(0, 40);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_field->setFocus();
        QTRY_VERIFY(m_field->hasFocus());
    }
    void cleanup()
    {
        QToolTip::hideText();
        m_window.reset();
    }

    void showsDayMonthYear()
    {
        QVERIFY(m_window->isRightToLeft());
        QCOMPARE(text(), QStringLiteral("15/6/2025"));
        m_field->setDate(QDate(2026, 1, 31));
        QCOMPARE(text(), QStringLiteral("31/1/2026"));
        // The calendar keeps the window's direction.
        QCOMPARE(m_field->calendarWidget()->layoutDirection(), Qt::RightToLeft);
    }

    void typedDateIsTaken_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key"); // the key that ends the entry; 0: the field loses focus
        QTest::addColumn<QDate>("date");
        QTest::newRow("whole date, Return") << "31/1/2026" << int(Qt::Key_Return) << QDate(2026, 1, 31);
        QTest::newRow("whole date, Tab") << "31/1/2026" << int(Qt::Key_Tab) << QDate(2026, 1, 31);
        QTest::newRow("whole date, focus moves away") << "31/1/2026" << 0 << QDate(2026, 1, 31);
        QTest::newRow("arabic-indic digits") << QStringLiteral("٣١/١/٢٠٢٦") << int(Qt::Key_Enter) << QDate(2026, 1, 31);
        QTest::newRow("day and month") << "3/2" << int(Qt::Key_Return) << QDate(2025, 2, 3);
        // The two-digit year rule of every date field.
        QTest::newRow("two-digit year of the last century") << "5/3/98" << int(Qt::Key_Return) << QDate(1998, 3, 5);
        QTest::newRow("two-digit year of this century") << "5/3/26" << int(Qt::Key_Return) << QDate(2026, 3, 5);
    }
    void typedDateIsTaken()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QDate, date);
        QSignalSpy changed(m_field, &QDateEdit::dateChanged);
        type(typed);
        QVERIFY(m_field->isTyping());
        QCOMPARE(text(), typed); // shown as typed until taken
        if (key)
            QTest::keyClick(m_field, Qt::Key(key));
        else
            m_other->setFocus();
        QTRY_COMPARE(m_field->date(), date);
        QVERIFY(!m_field->isTyping());
        QCOMPARE(text(), DateText::format(date));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toDate(), date);
    }

    void backspaceCorrectsTheEntry()
    {
        type("31/1/2027");
        QTest::keyClick(m_field, Qt::Key_Backspace);
        type("6");
        QTest::keyClick(m_field, Qt::Key_Return);
        QCOMPARE(m_field->date(), QDate(2026, 1, 31));
    }

    void badEntryKeepsThePreviousDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("no such day") << "31/2/2026" << int(Qt::Key_Return);
        QTest::newRow("before the field's range") << "1/1/1000" << int(Qt::Key_Return);
        QTest::newRow("separators only") << "//" << int(Qt::Key_Tab);
    }
    void badEntryKeepsThePreviousDate()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QSignalSpy changed(m_field, &QDateEdit::dateChanged);
        type(typed);
        QTest::keyClick(m_field, Qt::Key(key));
        QCOMPARE(m_field->date(), QDate(2025, 6, 15));
        QCOMPARE(text(), QStringLiteral("15/6/2025"));
        // Return announces the date it keeps; no other date is ever announced.
        for (const QList<QVariant> &signal : std::as_const(changed))
            QCOMPARE(signal.at(0).toDate(), QDate(2025, 6, 15));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), DateText::invalidMessage());
    }

    void escapeDropsTheEntry()
    {
        type("1/1/2020");
        QTest::keyClick(m_field, Qt::Key_Escape);
        QVERIFY(!m_field->isTyping());
        QCOMPARE(text(), QStringLiteral("15/6/2025"));
        m_other->setFocus();
        QCOMPARE(m_field->date(), QDate(2025, 6, 15));
    }

    // A click (on the calendar button, say) first takes the entry, so what the calendar
    // then chooses is not overwritten by it later.
    void clickTakesTheEntry()
    {
        type(QStringLiteral("1/2/2020"));
        QTest::mouseClick(m_field, Qt::LeftButton);
        QVERIFY(!m_field->isTyping());
        QCOMPARE(m_field->date(), QDate(2020, 2, 1));
        m_field->setDate(QDate(2021, 3, 4)); // as the calendar does
        m_other->setFocus();
        QCOMPARE(m_field->date(), QDate(2021, 3, 4));
    }

    // The arrow keys still step the section under the cursor.
    void arrowKeysStillStep()
    {
        m_field->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(m_field, Qt::Key_Up);
        QCOMPARE(m_field->date(), QDate(2025, 6, 16));
    }

private:
    // Typed as a keyboard types it, Arabic-Indic digits included.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_field, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
    }
    QString text() const { return m_field->findChild<QLineEdit *>()->text(); }

    std::unique_ptr<QWidget> m_window;
    DateField *m_field = nullptr;
    QLineEdit *m_other = nullptr;
};

QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
