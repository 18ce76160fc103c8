#include "SaneCancellation.h"

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {

using SetCancelType = int (*)(int, int *);

// The C library's function, looked up before any backend thread runs: dlsym takes the
// loader's lock, which must not be taken for the first time by a thread that may be cancelled.
SetCancelType libraryFunction()
{
    static const SetCancelType function
        = reinterpret_cast<SetCancelType>(::dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return function;
}

} // namespace

extern "C" int pthread_setcanceltype(int type, int *oldType)
{
    const SetCancelType function = libraryFunction();
    if (!function)
        return ENOSYS;
    return function(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}

namespace SaneCancellation {

bool keepsDeferred()
{
    // Through the dynamic symbol table, as the backends look it up.
    const auto found = reinterpret_cast<SetCancelType>(::dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
    return libraryFunction() != nullptr && found == &pthread_setcanceltype;
}

} // namespace SaneCancellation
