// How the stand-in host's functions fail, for both of its faces: misuse the
// real host treats as fatal aborts with a message, and nothing a callback
// throws crosses the C boundary. No VapourSynth types here, so the API 3 and
// API 4 faces can both include it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace standin::detail {

// Prints "standin host: <message>" and aborts: the real host treats these
// misuses as fatal programming errors.
[[noreturn]] void fatal(const std::string &message) noexcept;

// The API's functions never throw. Where one's work throws (it ran out of
// memory, or a filter callback it ran threw), it says so on standard error
// and gives `failed` instead: a null pointer or an error code. Call from
// inside a catch block.
void reportThrown(const char *caller) noexcept;

template <typename R, typename Body>
R guarded(const char *caller, R failed, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        reportThrown(caller);
        return failed;
    }
}

template <typename Body>
void guarded(const char *caller, Body &&body) noexcept {
    try {
        body();
    } catch (...) {
        reportThrown(caller);
    }
}

// A member's name as a template argument, for the functions that stand in a
// function table's slots the host does not fill: each fails loudly with the
// name of its slot.
template <size_t N>
struct MemberName {
    char text[N];
    constexpr MemberName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

}  // namespace standin::detail
