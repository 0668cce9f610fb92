#pragma once

// Failures are values. `Error` carries the sentence the user sees; context is added on the way up
// by prefixing ("reading <path>: <cause>"). Exceptions of third-party libraries are caught in the
// wrapper that calls them and never cross a module boundary.

#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "util/str_cat.hpp"

namespace ostrel {

class [[nodiscard]] Error {
public:
    Error() = default;
    explicit Error(std::string message) : m_message(std::move(message)) {}

    template <class... Parts>
    static Error make(Parts&&... parts)
    {
        return Error(str_cat(std::forward<Parts>(parts)...));
    }

    const std::string& message() const { return m_message; }

    // Returns this error with `prefix` in front of its message ("reading x.yaml: " + "no such file").
    Error with_context(std::string_view prefix) const
    {
        return Error(str_cat(prefix, m_message));
    }

    bool operator==(const Error& other) const = default;

private:
    std::string m_message;
};

template <class T>
using Result = tl::expected<T, Error>;

using Unexpected = tl::unexpected<Error>;

template <class... Parts>
Unexpected fail(Parts&&... parts)
{
    return Unexpected(Error::make(std::forward<Parts>(parts)...));
}

inline Unexpected fail(Error error)
{
    return Unexpected(std::move(error));
}

// Success of a Result<void>.
inline Result<void> ok() { return {}; }

} // namespace ostrel

// OSTREL_TRY(expr): (variadic, so template arguments need no parentheses) evaluates a Result; on failure returns its error from the enclosing function,
// otherwise yields the value. Uses a GNU statement expression (GCC and Clang).
#define OSTREL_TRY(...)                                                                   \
    ({                                                                                    \
        auto&& ostrel_try_result_ = (__VA_ARGS__);                                               \
        if (!ostrel_try_result_) [[unlikely]]                                             \
            return ::ostrel::Unexpected(std::move(ostrel_try_result_).error());           \
        std::move(ostrel_try_result_).value();                                            \
    })

// OSTREL_TRY_CTX(expr, parts...): like OSTREL_TRY (put an `expr` with commas in parentheses), and on failure the error's message gets the
// concatenation of `parts` and ": " in front.
#define OSTREL_TRY_CTX(expr, ...)                                                         \
    ({                                                                                    \
        auto&& ostrel_try_result_ = (expr);                                               \
        if (!ostrel_try_result_) [[unlikely]]                                             \
            return ::ostrel::Unexpected(std::move(ostrel_try_result_)                     \
                                            .error()                                      \
                                            .with_context(::ostrel::str_cat(__VA_ARGS__, ": "))); \
        std::move(ostrel_try_result_).value();                                            \
    })

// OSTREL_TRY_VOID(expr): for Result<void>.
#define OSTREL_TRY_VOID(...)                                                              \
    do {                                                                                  \
        auto&& ostrel_try_result_ = (__VA_ARGS__);                                               \
        if (!ostrel_try_result_) [[unlikely]]                                             \
            return ::ostrel::Unexpected(std::move(ostrel_try_result_).error());           \
    } while (0)
