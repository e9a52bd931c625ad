#pragma once
// Whether this test program runs under ThreadSanitizer, whose shadow memory and per-thread state
// are several times what the tool holds: tests that bound the tool's peak memory hold in the
// other builds (the tsan preset runs every tool test).

namespace fixtures {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif

}  // namespace fixtures
