#pragma once

// A system library opened at run time instead of at launch. The program's desktop services (the
// keychain, the trash, the file manager, the font list) sit on GLib, libsecret and fontconfig,
// which with what they load are about half of the libraries a launch would otherwise map and
// relocate before `main`; most commands never use them. Each layer over such a library keeps a
// table of the functions it calls, filled once, the first time it is needed.

#include <dlfcn.h>

#include <optional>
#include <string>

#include "util/result.hpp"
#include "util/str_cat.hpp"

namespace ostrel::platform {

// Opens the library of `soname` for the rest of the process (handles and callbacks of these
// libraries live until it ends, so it is never closed). Fails with the loader's sentence.
inline Result<void*> open_shared_library(const char* soname, std::string_view what)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return fail(what, " could not be loaded: ", why ? why : soname);
    }
    return handle;
}

// Fills `slot` with the function `name` of `handle`; on a miss, `missing` names it.
template <class Function>
bool look_up_symbol(void* handle, const char* name, Function& slot, std::string& missing)
{
    slot = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!slot && missing.empty())
        missing = name;
    return slot != nullptr;
}

// The sentence for a library that lacks one of the functions the program calls.
inline Error missing_symbol_error(std::string_view what, const std::string& missing)
{
    return Error(str_cat(what, " could not be loaded: it has no ", missing, " (the installed version is too old)"));
}

// The table of `Library` filled by `fill` once per process; every later call answers the first
// call's outcome.
template <class Library>
Result<const Library*> open_library_once(Result<void> (*fill)(Library&))
{
    struct Opened {
        Library functions;
        std::optional<Error> failure;
    };
    static const Opened opened = [&] {
        Opened result;
        if (auto filled = fill(result.functions); !filled)
            result.failure = filled.error();
        return result;
    }();
    if (opened.failure)
        return fail(*opened.failure);
    return &opened.functions;
}

} // namespace ostrel::platform
