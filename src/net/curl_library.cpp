/*
 * Opens libcurl at run time and publishes its function table to the forwarders of the header.
 * `open_curl` has `fill` look up the symbols and run the global initialisation, then stores the
 * table's address in an atomic pointer. `library` reads that pointer and ends the program while it
 * is still null, so a successful `open_curl` has to come before any forwarder runs.
 */
#include "net/curl_library.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/shared_library.hpp"

namespace ostrel::net::curl {

namespace {

// The soname the Debian package installs; the development link name may be missing on a user's machine.
constexpr const char* kSoname = "libcurl.so.4";

Result<void> fill(Library& f)
{
    void* handle = OSTREL_TRY(platform::open_shared_library(kSoname, "libcurl"));
    std::string missing;
    using platform::look_up_symbol;
    // The && chain stops at the first lookup that fails, so the error below concerns that one
    // symbol. A function added to `Library` needs its line here too, or its pointer stays null and
    // the forwarder calls through it.
    const bool all = look_up_symbol(handle, "curl_global_init", f.global_init, missing) &&
                     look_up_symbol(handle, "curl_easy_strerror", f.easy_strerror, missing) &&
                     look_up_symbol(handle, "curl_easy_init", f.easy_init, missing) &&
                     look_up_symbol(handle, "curl_easy_duphandle", f.easy_duphandle, missing) &&
                     look_up_symbol(handle, "curl_easy_cleanup", f.easy_cleanup, missing) &&
                     look_up_symbol(handle, "curl_easy_setopt", f.easy_setopt, missing) &&
                     look_up_symbol(handle, "curl_easy_getinfo", f.easy_getinfo, missing) &&
                     look_up_symbol(handle, "curl_easy_perform", f.easy_perform, missing) &&
                     look_up_symbol(handle, "curl_easy_pause", f.easy_pause, missing) &&
                     look_up_symbol(handle, "curl_slist_append", f.slist_append, missing) &&
                     look_up_symbol(handle, "curl_slist_free_all", f.slist_free_all, missing) &&
                     look_up_symbol(handle, "curl_multi_init", f.multi_init, missing) &&
                     look_up_symbol(handle, "curl_multi_cleanup", f.multi_cleanup, missing) &&
                     look_up_symbol(handle, "curl_multi_add_handle", f.multi_add_handle, missing) &&
                     look_up_symbol(handle, "curl_multi_remove_handle", f.multi_remove_handle, missing) &&
                     look_up_symbol(handle, "curl_multi_perform", f.multi_perform, missing) &&
                     look_up_symbol(handle, "curl_multi_poll", f.multi_poll, missing) &&
                     look_up_symbol(handle, "curl_multi_wakeup", f.multi_wakeup, missing) &&
                     look_up_symbol(handle, "curl_multi_info_read", f.multi_info_read, missing) &&
                     look_up_symbol(handle, "curl_url", f.url, missing) &&
                     look_up_symbol(handle, "curl_url_cleanup", f.url_cleanup, missing) &&
                     look_up_symbol(handle, "curl_url_set", f.url_set, missing) &&
                     look_up_symbol(handle, "curl_url_get", f.url_get, missing) &&
                     look_up_symbol(handle, "curl_free", f.free, missing) &&
                     look_up_symbol(handle, "curl_version_info", f.version_info, missing);
    if (!all)
        return fail(platform::missing_symbol_error("libcurl", missing));
    // Runs only once the whole table is filled, since the failure path already needs
    // `easy_strerror` from it.
    if (const CURLcode init = f.global_init(CURL_GLOBAL_DEFAULT); init != CURLE_OK)
        return fail("libcurl did not initialise (", f.easy_strerror(init), ")");
    return ok();
}

// The table once open_curl() succeeded; before that, none.
std::atomic<const Library*> g_opened{nullptr};

} // namespace

Result<void> open_curl()
{
    // On failure this returns early and `g_opened` stays null. Later calls store the same table
    // again, which changes nothing for readers.
    const Library* functions = OSTREL_TRY(platform::open_library_once(&fill));
    // The release store pairs with the acquire load in `library`: a thread that sees the pointer
    // also sees the filled table behind it, without a lock.
    g_opened.store(functions, std::memory_order_release);
    return ok();
}

const Library& library()
{
    const Library* functions = g_opened.load(std::memory_order_acquire);
    if (functions == nullptr) {
        std::fprintf(stderr, "libcurl was used before it was opened\n");
        std::abort();
    }
    return *functions;
}

} // namespace ostrel::net::curl
