#include "ConverterProcess.h"

#include <QProcess>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ConverterProcess {

namespace {

// The process group of the running converter (its pid), 0 when none runs. Read by the signal
// handler, hence a lock-free atomic.
std::atomic<pid_t> g_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void endWithConverter(int signal)
{
    const pid_t group = g_group.load();
    if (group > 0)
        ::kill(-group, SIGKILL);
    // Then end as the signal would have: the caller sees wrindo terminated by it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void endGroup(pid_t group)
{
    if (group > 0)
        ::kill(-group, SIGKILL);
}

} // namespace

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = endWithConverter;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

Result run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const pid_t parent = ::getpid();
    // In the child, between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // wrindo died before the request above could take effect
    });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return result;
    result.started = true;
    // Started means the converter runs its program: its group was made before that.
    const pid_t group = pid_t(process.processId());
    g_group.store(group);
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        endGroup(group);
        process.waitForFinished();
    } else {
        // Whatever the converter started and left behind goes with it.
        endGroup(group);
    }
    g_group.store(0);
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace ConverterProcess
