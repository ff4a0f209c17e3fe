// Whether the tests were built with the sanitizers. Their runtime needs free file descriptors
// of its own (UndefinedBehaviorSanitizer opens a pipe to check memory before a report), so a
// test that uses up the descriptor table cannot run under them.
#pragma once

namespace vigilor::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool BuiltWithSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool BuiltWithSanitizers = true;
#else
inline constexpr bool BuiltWithSanitizers = false;
#endif
#else
inline constexpr bool BuiltWithSanitizers = false;
#endif

inline constexpr const char* NoFreeDescriptorsUnderSanitizers =
    "the sanitizers' runtime needs free descriptors of its own";

}  // namespace vigilor::testing
