#include "engine/sidecar_http.hpp"

#include <memory>

#include "net/curl_library.hpp"

namespace ostrel::engine {

namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { net::curl::easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { net::curl::slist_free_all(list); }
};

} // namespace

Result<HttpReply> send_http(const HttpRequest& request)
{
    OSTREL_TRY_VOID(net::curl::open_curl());
    std::unique_ptr<CURL, CurlDeleter> handle(net::curl::easy_init());
    if (!handle)
        return fail("could not create an HTTP request");
    CURL* curl = handle.get();
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& header : request.headers)
        headers.reset(net::curl::slist_append(headers.release(), header.c_str()));

    HttpReply reply;
    char error_text[CURL_ERROR_SIZE] = {};
    net::curl::easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    net::curl::easy_setopt(curl, CURLOPT_PROXY, "");
    net::curl::easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    net::curl::easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    net::curl::easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    net::curl::easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    net::curl::easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    net::curl::easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (request.timeout.count() > 0)
        net::curl::easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (headers)
        net::curl::easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        net::curl::easy_setopt(curl, CURLOPT_POST, 1L);
        net::curl::easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        net::curl::easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        net::curl::easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode code = net::curl::easy_perform(curl);
    if (code != CURLE_OK)
        return fail(error_text[0] != '\0' ? std::string(error_text) : std::string(net::curl::easy_strerror(code)));
    net::curl::easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

std::string status_with_reason(long status)
{
    std::string_view reason;
    switch (status) {
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 408: reason = "Request Timeout"; break;
    case 413: reason = "Payload Too Large"; break;
    case 429: reason = "Too Many Requests"; break;
    case 500: reason = "Internal Server Error"; break;
    case 501: reason = "Not Implemented"; break;
    case 502: reason = "Bad Gateway"; break;
    case 503: reason = "Service Unavailable"; break;
    case 504: reason = "Gateway Timeout"; break;
    default: break;
    }
    if (reason.empty())
        return std::to_string(status);
    return str_cat(status, " ", reason);
}

} // namespace ostrel::engine
