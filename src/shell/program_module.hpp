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

// When a module's calls into its libraries are bound to the functions they call.
enum class ModuleBinding {
    // All of them as it opens, so that a call missing its function fails the opening: for a module
    // opened ahead of its first use, or one whose use should not pay for bindings.
    AtOpening,
    // Each at its first call (one missing its function ends the process there): for a module opened
    // on the way to its use, which then binds only the functions that use calls. poppler's
    // libraries hold thousands that importing text never calls, and binding them all took about
    // half a millisecond of every conversion child that opened them on its way.
    AtFirstCall,
};

// Opens the module `file_name` found beside the program (or else at `built_path`, where the build
// puts it; may be null) and returns its entry point `entry`. The handle is kept for the process's
// life; `binding` says when its calls are bound. Failures read "could not load <what>: <reason>".
Result<void*> open_program_module(const std::string& what, const char* file_name, const char* built_path,
                                  const char* entry, ModuleBinding binding);

// open_program_module once per process (later calls give the first call's answer, opened with the
// first call's binding), then the module's entry, which hands over the module's interface `T`.
template <class T>
Result<T*> load_program_module(const char* what, const char* file_name, const char* built_path, const char* entry,
                               ModuleBinding binding)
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
