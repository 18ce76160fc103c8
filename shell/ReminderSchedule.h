#pragma once

// The counting of the reminder timer. The timer first ticks every FirstIntervalMs; its second
// tick shows the memos due today and slows the timer to LaterIntervalMs. The counter runs up
// to WrapCount and starts again at 0, so the reminders come back every WrapCount ticks of
// the slower period (25 minutes). The caller owns the timer and calls tick() on each timeout.
class ReminderSchedule final
{
public:
    static constexpr int FirstIntervalMs = 2000;
    static constexpr int LaterIntervalMs = 5000;
    static constexpr int WrapCount = 300;

    // true when this tick should show the reminders (and the timer continue with
    // LaterIntervalMs).
    bool tick()
    {
        const int previous = m_counter++;
        if (m_counter == WrapCount)
            m_counter = 0;
        return previous == 1;
    }

    int counter() const { return m_counter; }

private:
    int m_counter = 0;
};
