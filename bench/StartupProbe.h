#pragma once

// What the start-up benchmark's children report to it: the moments (CLOCK_MONOTONIC, shared by
// every process of the machine, so the parent can count from the exec it made) at which the
// login dialog and the main window first reached the screen, and the shared libraries loaded
// by then. One line each on standard output: "login <ns>", "shown <ns> <libraries>".

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <link.h>

namespace StartupProbe {

inline long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

inline int loadedLibraries()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The program itself and the kernel's vDSO have no file name of their own.
            if (info->dlpi_name && info->dlpi_name[0] && std::strstr(info->dlpi_name, "linux-vdso") == nullptr)
                ++*static_cast<int *>(data);
            return 0;
        },
        &count);
    return count;
}

// Reports the first exposure of the window that window() names (null until it exists), then
// closes that window so that the program ends as a user's would.
class ShownProbe final : public QObject
{
public:
    explicit ShownProbe(std::function<QWidget *()> window)
        : m_window(std::move(window))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Expose) {
            QWidget *window = m_window();
            if (window && watched == window->windowHandle() && window->windowHandle()->isExposed()) {
                m_done = true;
                std::printf("shown %lld %d\n", nowNs(), loadedLibraries());
                std::fflush(stdout);
                QTimer::singleShot(0, window, &QWidget::close);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QWidget *()> m_window;
    bool m_done = false;
};

inline void reportLogin()
{
    std::printf("login %lld\n", nowNs());
    std::fflush(stdout);
}

} // namespace StartupProbe
