/*
 * Binds the SANE functions at run time and hands them out as one set of callables. load() gives
 * either a complete set or an empty one, so callers test isComplete() once and can then call any
 * member.
 */
#include "SaneCalls.h"

#include <QLibrary>

// Calling an empty std::function throws, so this has to hold before any member is used.
bool SaneCalls::isComplete() const
{
    return init && exit && getDevices && open && close && optionDescriptor && controlOption && start
        && getParameters && read && cancel;
}

SaneCalls SaneCalls::load(const QString &library, int version)
{
    // Never unloaded: backends keep threads and handlers that must not outlive their code.
    auto *lib = new QLibrary(library, version);
    if (!lib->load()) {
        delete lib;
        return {};
    }
    // decltype takes only the function types from the SANE header; nothing refers to the symbols
    // themselves, so the program needs no link to the library.
    SaneCalls calls;
    // A null pointer leaves the member empty, so isComplete() tells a partial library.
    calls.init = reinterpret_cast<decltype(&sane_init)>(lib->resolve("sane_init"));
    calls.exit = reinterpret_cast<decltype(&sane_exit)>(lib->resolve("sane_exit"));
    calls.getDevices = reinterpret_cast<decltype(&sane_get_devices)>(lib->resolve("sane_get_devices"));
    calls.open = reinterpret_cast<decltype(&sane_open)>(lib->resolve("sane_open"));
    calls.close = reinterpret_cast<decltype(&sane_close)>(lib->resolve("sane_close"));
    calls.optionDescriptor
        = reinterpret_cast<decltype(&sane_get_option_descriptor)>(lib->resolve("sane_get_option_descriptor"));
    calls.controlOption = reinterpret_cast<decltype(&sane_control_option)>(lib->resolve("sane_control_option"));
    calls.start = reinterpret_cast<decltype(&sane_start)>(lib->resolve("sane_start"));
    calls.getParameters = reinterpret_cast<decltype(&sane_get_parameters)>(lib->resolve("sane_get_parameters"));
    calls.read = reinterpret_cast<decltype(&sane_read)>(lib->resolve("sane_read"));
    calls.cancel = reinterpret_cast<decltype(&sane_cancel)>(lib->resolve("sane_cancel"));
    // A partial set is dropped whole, though the library stays loaded.
    if (!calls.isComplete())
        return {};
    return calls;
}
