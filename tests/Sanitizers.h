#pragma once

// Whether the test runs in the sanitizer build with AddressSanitizer, whose programs reserve
// terabytes of address space for the sanitizer's shadow memory and so cannot start under an
// address-space limit (RLIMIT_AS).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitizerBuild = true;
#else
inline constexpr bool AddressSanitizerBuild = false;
#endif
#else
inline constexpr bool AddressSanitizerBuild = false;
#endif
