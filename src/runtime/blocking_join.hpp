#pragma once

// Work of a command handed to the blocking pool and awaited, its failure a value. When the task
// does not complete (it throws, or the pool drops it), the caller's own sentence answers, never a
// crash: each command has its sentence for it ("The playbook could not be read.", "Task failed:
// <reason>").

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/runtime.hpp"
#include "util/result.hpp"

namespace ostrel {

namespace detail {
template <class T> struct as_result { using type = Result<T>; };
template <class T> struct as_result<Result<T>> { using type = Result<T>; };
} // namespace detail

// The value of `work()` run on the blocking pool; a `Result` it gives passes through as it is.
// When the task does not complete, the answer is `failed(reason)`: `reason` is the exception's
// text, or "the task ended abnormally" when it threw anything else.
template <class F, class Failed>
auto run_blocking_or(Runtime& runtime, F&& work, Failed&& failed) ->
    typename detail::as_result<std::invoke_result_t<F>>::type
{
    try {
        return runtime.run_blocking(std::forward<F>(work));
    } catch (const std::exception& error) {
        return failed(std::string_view(error.what()));
    } catch (...) {
        return failed(std::string_view("the task ended abnormally"));
    }
}

} // namespace ostrel
