#pragma once

// Work of a placeholder command handed to the blocking pool and awaited. When the task does not
// complete (it throws, or the pool drops it), the command fails with its own name, " join
// failed: " and the description of the failure, never with a crash.

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/blocking_join.hpp"
#include "runtime/runtime.hpp"
#include "util/result.hpp"

namespace ostrel::placeholders {

// The value of `work()` run on the blocking pool; a `Result` it gives passes through as it is.
template <class F>
auto join_blocking(Runtime& runtime, std::string_view command, F&& work) ->
    typename detail::as_result<std::invoke_result_t<F>>::type
{
    return run_blocking_or(runtime, std::forward<F>(work),
                           [command](std::string_view reason) { return fail(command, " join failed: ", reason); });
}

// The same, run directly on the calling worker when `bytes` is at most the inline limit, so short
// texts spare the hand-over.
template <class F>
auto run_sized(Runtime& runtime, std::string_view command, std::size_t bytes, std::size_t inline_limit, F&& work) ->
    typename detail::as_result<std::invoke_result_t<F>>::type
{
    if (bytes <= inline_limit)
        return std::forward<F>(work)();
    return join_blocking(runtime, command, std::forward<F>(work));
}

} // namespace ostrel::placeholders
