#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <sys/resource.h>

// The memory cap of a child program that reads outside bytes (the picture decoder, the text
// extractor run by the finder). Its address space is limited between fork and exec; in a
// build with AddressSanitizer, whose programs reserve terabytes of address space for their
// shadow memory and cannot start under such a limit, the sanitizer's own allocation limit
// stands in for it, so that an allocation beyond it fails there as it would under the limit.
namespace ChildMemoryLimit {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerBuild = true;
#else
inline constexpr bool SanitizerBuild = false;
#endif
#else
inline constexpr bool SanitizerBuild = false;
#endif

// In the child, between fork and exec: a system call only.
inline void apply(rlim_t bytes)
{
    if constexpr (!SanitizerBuild) {
        const rlimit memory{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &memory);
    }
}

// The environment the child starts with.
inline QProcessEnvironment environment(qint64 bytes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if constexpr (SanitizerBuild) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=%1").arg(bytes >> 20));
    }
    return environment;
}

} // namespace ChildMemoryLimit
