#pragma once

#include "SaneCalls.h"

#include <QtGlobal>

#include <atomic>
#include <memory>

// How long the device call under way on a batch's worker thread has lasted, read by the
// scanner link on its own thread: a scanner that stopped answering leaves one call that
// never returns, and the link must tell that from a slow page.
class SaneCallWatch
{
public:
    // The same calls, each of those a batch makes (start, parameters, read, cancel, close)
    // marking on watch while it is inside the library.
    static SaneCalls watched(const SaneCalls &calls, const std::shared_ptr<SaneCallWatch> &watch);

    // Milliseconds the call under way has lasted; -1 when none is.
    qint64 callAge() const;

private:
    static qint64 now();
    void enter() { m_since = now(); }
    void leave() { m_since = -1; }

    std::atomic<qint64> m_since{-1}; // when the call under way began, on the steady clock
};
