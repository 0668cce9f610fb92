#pragma once

// libcurl, opened the first time the program goes on the network rather than at every launch.
// With its TLS, Kerberos, LDAP and SSH libraries it is over a third of the libraries the program
// would otherwise map and relocate before `main`, and most commands (every `invoke` of the page's
// file and settings commands) never make a request. The header still gives the types and
// constants; the functions are looked up in the library once, when it is opened, as the other
// libraries opened at run time are (platform/shared_library.hpp).
//
// Code that makes a request calls `open_curl()` first and gives its failure to the user; after a
// success the forwarders below call into the library.

#include <curl/curl.h>

#include "util/result.hpp"

namespace ostrel::net::curl {

// The functions of libcurl this program uses.
struct Library {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_duphandle) easy_duphandle = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
};

// Opens libcurl and runs its global initialisation, once per process; every later call answers
// the first one's outcome. Fails with the loader's or libcurl's sentence.
Result<void> open_curl();

// The opened library. Only after `open_curl()` succeeded: before that it ends the program, since
// a request made without opening the library first is a fault of ours.
const Library& library();

// Each forwards its arguments as they are to the function of the same name.
template <class... Args>
auto easy_setopt(Args... args)
{
    return library().easy_setopt(args...);
}

template <class... Args>
auto easy_getinfo(Args... args)
{
    return library().easy_getinfo(args...);
}

template <class... Args>
auto easy_strerror(Args... args)
{
    return library().easy_strerror(args...);
}

template <class... Args>
auto easy_init(Args... args)
{
    return library().easy_init(args...);
}

template <class... Args>
auto easy_duphandle(Args... args)
{
    return library().easy_duphandle(args...);
}

template <class... Args>
auto easy_cleanup(Args... args)
{
    return library().easy_cleanup(args...);
}

template <class... Args>
auto easy_perform(Args... args)
{
    return library().easy_perform(args...);
}

template <class... Args>
auto easy_pause(Args... args)
{
    return library().easy_pause(args...);
}

template <class... Args>
auto slist_append(Args... args)
{
    return library().slist_append(args...);
}

template <class... Args>
auto slist_free_all(Args... args)
{
    return library().slist_free_all(args...);
}

template <class... Args>
auto multi_init(Args... args)
{
    return library().multi_init(args...);
}

template <class... Args>
auto multi_cleanup(Args... args)
{
    return library().multi_cleanup(args...);
}

template <class... Args>
auto multi_add_handle(Args... args)
{
    return library().multi_add_handle(args...);
}

template <class... Args>
auto multi_remove_handle(Args... args)
{
    return library().multi_remove_handle(args...);
}

template <class... Args>
auto multi_perform(Args... args)
{
    return library().multi_perform(args...);
}

template <class... Args>
auto multi_poll(Args... args)
{
    return library().multi_poll(args...);
}

template <class... Args>
auto multi_wakeup(Args... args)
{
    return library().multi_wakeup(args...);
}

template <class... Args>
auto multi_info_read(Args... args)
{
    return library().multi_info_read(args...);
}

template <class... Args>
auto url(Args... args)
{
    return library().url(args...);
}

template <class... Args>
auto url_cleanup(Args... args)
{
    return library().url_cleanup(args...);
}

template <class... Args>
auto url_set(Args... args)
{
    return library().url_set(args...);
}

template <class... Args>
auto url_get(Args... args)
{
    return library().url_get(args...);
}

template <class... Args>
auto free(Args... args)
{
    return library().free(args...);
}

template <class... Args>
auto version_info(Args... args)
{
    return library().version_info(args...);
}

} // namespace ostrel::net::curl
