#pragma once

// The libcurl handles of the HTTP client, each freed by its own cleanup, and the one way an option
// is set on a handle: a refusal names the option.

#include <memory>
#include <string_view>

#include "net/curl_library.hpp"
#include "util/result.hpp"

namespace ostrel::net {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl::easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl::slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl::multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// Sets one option; the name of the option is kept for the error.
template <class Value>
Result<void> set_option(CURL* handle, CURLoption option, Value value, std::string_view name)
{
    const CURLcode code = curl::easy_setopt(handle, option, value);
    if (code != CURLE_OK)
        return fail("the HTTP client cannot be set up: libcurl refused ", name, " (", curl::easy_strerror(code), ")");
    return ok();
}

} // namespace ostrel::net
