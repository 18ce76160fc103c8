/*
 * Wraps the device calls of a batch so that each stamps a shared atomic on entry and resets it on
 * return, which lets another thread ask for the age of the call.
 */
#include "SaneCallWatch.h"

#include <QScopeGuard>

#include <chrono>

qint64 SaneCallWatch::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 SaneCallWatch::callAge() const
{
    // Read once: with two reads the call could end between the test and the subtraction, and the
    // age would be counted from -1.
    const qint64 since = m_since;
    return since < 0 ? -1 : now() - since;
}

SaneCalls SaneCallWatch::watched(const SaneCalls &calls, const std::shared_ptr<SaneCallWatch> &watch)
{
    // Each wrapper keeps the watch alive: a worker the link gave up on may return long after.
    const auto around = [watch](auto &&call) {
        watch->enter();
        const auto leave = qScopeGuard([&watch] { watch->leave(); });
        return call();
    };
    // Starts as a full copy, so the entry points not wrapped below pass through unchanged.
    SaneCalls result = calls;
    result.start = [around, real = calls.start](SANE_Handle h) { return around([&] { return real(h); }); };
    result.getParameters = [around, real = calls.getParameters](SANE_Handle h, SANE_Parameters *p) {
        return around([&] { return real(h, p); });
    };
    result.read = [around, real = calls.read](SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *length) {
        return around([&] { return real(h, data, max, length); });
    };
    result.cancel = [around, real = calls.cancel](SANE_Handle h) { around([&] { real(h); }); };
    result.close = [around, real = calls.close](SANE_Handle h) { around([&] { real(h); }); };
    return result;
}
