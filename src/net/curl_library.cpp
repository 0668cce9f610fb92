#include "net/curl_library.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "util/str_cat.hpp"

namespace ostrel::net::curl {

namespace {

// The soname the Debian package installs; the development link name may be missing on a user's machine.
constexpr const char* kSoname = "libcurl.so.4";

struct Opened {
    Library functions;
    std::optional<Error> failure;
    bool ready = false;
};

template <class Function>
bool look_up(void* handle, const char* name, Function& slot, std::string& missing)
{
    slot = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!slot)
        missing = name;
    return slot != nullptr;
}

Opened open_once()
{
    Opened opened;
    // Never closed: handles and callbacks of the library live until the process ends.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        opened.failure = Error(str_cat("libcurl could not be loaded: ", why ? why : kSoname));
        return opened;
    }
    Library& f = opened.functions;
    std::string missing;
    const bool all = look_up(handle, "curl_global_init", f.global_init, missing) &&
                     look_up(handle, "curl_easy_strerror", f.easy_strerror, missing) &&
                     look_up(handle, "curl_easy_init", f.easy_init, missing) &&
                     look_up(handle, "curl_easy_duphandle", f.easy_duphandle, missing) &&
                     look_up(handle, "curl_easy_cleanup", f.easy_cleanup, missing) &&
                     look_up(handle, "curl_easy_setopt", f.easy_setopt, missing) &&
                     look_up(handle, "curl_easy_getinfo", f.easy_getinfo, missing) &&
                     look_up(handle, "curl_easy_perform", f.easy_perform, missing) &&
                     look_up(handle, "curl_easy_pause", f.easy_pause, missing) &&
                     look_up(handle, "curl_slist_append", f.slist_append, missing) &&
                     look_up(handle, "curl_slist_free_all", f.slist_free_all, missing) &&
                     look_up(handle, "curl_multi_init", f.multi_init, missing) &&
                     look_up(handle, "curl_multi_cleanup", f.multi_cleanup, missing) &&
                     look_up(handle, "curl_multi_add_handle", f.multi_add_handle, missing) &&
                     look_up(handle, "curl_multi_remove_handle", f.multi_remove_handle, missing) &&
                     look_up(handle, "curl_multi_perform", f.multi_perform, missing) &&
                     look_up(handle, "curl_multi_poll", f.multi_poll, missing) &&
                     look_up(handle, "curl_multi_wakeup", f.multi_wakeup, missing) &&
                     look_up(handle, "curl_multi_info_read", f.multi_info_read, missing) &&
                     look_up(handle, "curl_url", f.url, missing) &&
                     look_up(handle, "curl_url_cleanup", f.url_cleanup, missing) &&
                     look_up(handle, "curl_url_set", f.url_set, missing) &&
                     look_up(handle, "curl_url_get", f.url_get, missing) &&
                     look_up(handle, "curl_free", f.free, missing) &&
                     look_up(handle, "curl_version_info", f.version_info, missing);
    if (!all) {
        opened.failure = Error(str_cat("libcurl could not be loaded: it has no ", missing, " (the installed version is too old)"));
        return opened;
    }
    if (const CURLcode init = f.global_init(CURL_GLOBAL_DEFAULT); init != CURLE_OK) {
        opened.failure = Error(str_cat("libcurl did not initialise (", f.easy_strerror(init), ")"));
        return opened;
    }
    opened.ready = true;
    return opened;
}

const Opened& opened()
{
    static const Opened once = open_once(); // thread-safe, and run at most once
    return once;
}

} // namespace

Result<void> open_curl()
{
    if (const Opened& state = opened(); !state.ready)
        return fail(*state.failure);
    return ok();
}

const Library& library()
{
    const Opened& state = opened();
    if (!state.ready) {
        std::fprintf(stderr, "libcurl was used before it was opened\n");
        std::abort();
    }
    return state.functions;
}

} // namespace ostrel::net::curl
