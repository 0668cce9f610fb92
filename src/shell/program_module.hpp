#pragma once

// Parts of the program that bring heavy libraries of their own (the window's toolkit, the bridge's
// HTTP library) are modules beside the program, opened only when they are needed: the dynamic
// loader's work for their libraries was most of a launch. A module leaves its references to the
// program's own code unresolved; the program exports its symbols, and they bind there when the
// module is opened, so there is one copy of every piece of the program's state.

#include <mutex>
#include <string>

#include "util/result.hpp"

namespace ostrel {

// How the loader binds a module's calls and those of the libraries it brings: all of them as it is
// opened (a missing one fails the opening), or each at its first call, which spares the binding of
// the many calls a library has and its user never makes, where the module is opened just before
// it is used.
enum class ModuleBinding { Whole, AtFirstCall };

// Opens the module `file_name` found beside the program (or else at `built_path`, where the build
// puts it; may be null) and returns its entry point `entry`. The handle is kept for the process's
// life. Failures read "could not load <what>: <reason>".
Result<void*> open_program_module(const std::string& what, const char* file_name, const char* built_path,
                                  const char* entry, ModuleBinding binding = ModuleBinding::Whole);

// open_program_module once per process (later calls give the first call's answer, bound as it
// was), then the module's entry, which hands over the module's interface `T`.
template <class T>
Result<T*> load_program_module(const char* what, const char* file_name, const char* built_path, const char* entry,
                               ModuleBinding binding = ModuleBinding::Whole)
{
    static std::once_flag once;
    static Result<T*> loaded = fail("could not load ", what);
    std::call_once(once, [&] {
        auto found = open_program_module(what, file_name, built_path, entry, binding);
        if (found)
            loaded = reinterpret_cast<T* (*)()>(*found)();
        else
            loaded = fail(found.error());
    });
    return loaded;
}

} // namespace ostrel
