/*
 * Translates client and request settings into libcurl options, stopping at the first one that is
 * refused. set_client_options prepares the handle that exchanges are duplicated from. For one
 * exchange, request_options lays the request's limits over the client's, list_headers fills the
 * header list, and set_transfer_options then hands list, body and callbacks to libcurl. That last
 * step passes several pointers that libcurl does not copy from, so the exchange and the hop's body
 * must stay in place until the transfer ends.
 */
#include "net/transfer_options.hpp"

#include <cstdio>

#include "net/http_exchange.hpp"
#include "net/request_checks.hpp"
#include "util/str_cat.hpp"

namespace ostrel::net {

namespace {

Result<std::string> read_whole_file(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, with no line-end translation on Windows.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail("cannot read ", path);
    std::string text;
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart,
    // and it must be asked before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return fail("cannot read ", path);
    return text;
}

// The system's roots followed by the PEM of `extra_file`, for CURLOPT_CAINFO_BLOB.
Result<std::string> trusted_roots_with(const std::string& extra_file)
{
    auto extra = read_whole_file(extra_file);
    if (!extra)
        return fail("the HTTP client cannot be set up: ", extra.error().message());
    // The blob takes the place of libcurl's default root file, so the system's roots have to go
    // into it beside the further ones.
    std::string roots;
    const curl_version_info_data* info = curl::version_info(CURLVERSION_NOW);
    if (info && info->cainfo)
        if (auto system = read_whole_file(info->cainfo))
            roots = std::move(*system);
    // The line break keeps the last line of a file without a final newline from running into the
    // first line of the next; a spare blank line does no harm in PEM.
    roots += "\n";
    roots += *extra;
    return roots;
}

} // namespace

Result<void> set_client_options(CURL* h, const HttpClientOptions& options)
{
    const char* protocols = options.https_only ? "https" : "http,https";
    // For libcurl a total time-out of 0 means no limit.
    const long total_ms = options.no_total_timeout ? 0L : static_cast<long>(options.total_timeout.count());
    OSTREL_TRY_VOID(set_option(h, CURLOPT_PROTOCOLS_STR, protocols, "the protocol list"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols, "the redirect protocol list"));
    // Redirects are followed by our own loop (see `open`), never by libcurl.
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FOLLOWLOCATION, 0L, "not following redirects"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_MAXREDIRS, 0L, "the redirect limit"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_TIMEOUT_MS, total_ms, "the total time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()),
                               "the connect time-out"));
    // The two options work as a pair: a transfer that stays below 1 byte per second for the whole
    // stall time is ended. A stall time of 30 allows 30 seconds of that; at 0 or less the rule is
    // not set.
    if (options.stall_timeout.count() > 0) {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_LOW_SPEED_LIMIT, 1L, "the stall rule"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()), "the stall rule"));
    }
    if (!options.user_agent.empty())
        OSTREL_TRY_VOID(set_option(h, CURLOPT_USERAGENT, options.user_agent.c_str(), "the user agent"));
    if (!options.extra_ca_file.empty()) {
        const std::string roots = OSTREL_TRY(trusted_roots_with(options.extra_ca_file));
        // CURL_BLOB_COPY makes libcurl take its own copy, needed because roots is gone at the end
        // of this block.
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        OSTREL_TRY_VOID(set_option(h, CURLOPT_CAINFO_BLOB, &blob, "the trusted roots"));
    }
    OSTREL_TRY_VOID(set_option(h, CURLOPT_NOSIGNAL, 1L, "running without signals"));
    if (options.direct) {
        // An empty proxy turns libcurl's reading of the proxy variables off; "*" for the hosts
        // that bypass a proxy covers any proxy that would still be found.
        OSTREL_TRY_VOID(set_option(h, CURLOPT_PROXY, "", "no proxy"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_NOPROXY, "*", "no proxy"));
    }
    OSTREL_TRY_VOID(set_option(h, CURLOPT_FORBID_REUSE, options.keep_alive ? 0L : 1L,
                               options.keep_alive ? "connections kept alive" : "one connection per request"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYPEER, 1L, "verifying TLS certificates"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_SSL_VERIFYHOST, 2L, "verifying TLS host names"));
    return ok();
}

HttpClientOptions request_options(HttpClientOptions options, const HttpRequest& request)
{
    // A total time-out of 0 or less lifts the limit: 0 gives no_total_timeout = true, while 5000
    // gives false and a limit of 5000, even for a client that has no limit of its own.
    if (request.total_timeout) {
        options.no_total_timeout = request.total_timeout->count() <= 0;
        if (!options.no_total_timeout)
            options.total_timeout = *request.total_timeout;
    }
    if (request.connect_timeout)
        options.connect_timeout = *request.connect_timeout;
    return options;
}

bool list_headers(Exchange& exchange, const std::vector<HttpHeader>& headers, bool keep_sensitive)
{
    auto append = [&exchange](const std::string& line) {
        // slist_append copies the line, so a temporary string will do. On failure it returns null
        // and leaves the old list whole, still owned by the exchange.
        curl_slist* extended = curl::slist_append(exchange.header_list.get(), line.c_str());
        if (!extended)
            return false;
        exchange.header_list.release(); // the same list, now one entry longer
        exchange.header_list.reset(extended);
        return true;
    };
    bool has_content_type = false;
    bool has_accept = false;
    bool listed = true;
    for (const auto& header : headers) {
        // A sensitive header left out here does not count as present, so a withheld Accept still
        // gets its blank below.
        if (header.sensitive && !keep_sensitive)
            continue;
        has_content_type = has_content_type || same_header_name(header.name, "Content-Type");
        has_accept = has_accept || same_header_name(header.name, "Accept");
        listed = listed && append(header.value.empty() ? str_cat(header.name, ";") : str_cat(header.name, ": ", header.value));
    }
    // Without this blank libcurl may send "Expect: 100-continue" with a larger body and wait for
    // the server's go-ahead. Given X-Tag with no value and an Accept of text/html, the finished
    // list is "X-Tag;", "Accept: text/html", "Expect:", "Content-Type:".
    listed = listed && append("Expect:");
    if (!has_accept)
        listed = listed && append("Accept:");
    if (!has_content_type)
        listed = listed && append("Content-Type:");
    return listed;
}

Result<void> set_transfer_options(Exchange& exchange, const Hop& hop, const HttpRequest& request,
                                  const HttpClientOptions& options, const std::shared_ptr<curl_slist>& pinned_entry)
{
    CURL* h = exchange.easy.get();
    // An empty body may have a null pointer, and null POSTFIELDS would make libcurl ask its read
    // callback for the body, so an empty string stands in.
    const char* body_bytes = hop.body.data() ? hop.body.data() : "";
    OSTREL_TRY_VOID(set_option(h, CURLOPT_URL, hop.url.c_str(), "the address"));
    if (pinned_entry) {
        // libcurl keeps only the pointer to the resolve list; the exchange's share of the
        // ownership keeps the list alive for the transfer.
        exchange.pinned_entry = pinned_entry;
        OSTREL_TRY_VOID(set_option(h, CURLOPT_RESOLVE, exchange.pinned_entry.get(), "the pinned addresses"));
    }
    // Even "no limit" has to be set, since the duplicated handle carries the client's limit. The
    // request decides whether to set it but the value comes from options, which must therefore
    // have passed through request_options.
    if (request.total_timeout)
        OSTREL_TRY_VOID(set_option(h, CURLOPT_TIMEOUT_MS,
                                   options.no_total_timeout ? 0L : static_cast<long>(options.total_timeout.count()),
                                   "the total time-out"));
    if (request.connect_timeout)
        OSTREL_TRY_VOID(set_option(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()),
                                   "the connect time-out"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPHEADER, exchange.header_list.get(), "the headers"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_ERRORBUFFER, exchange.error_text, "the error buffer"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEFUNCTION, &read_exchange_body, "the body reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_WRITEDATA, &exchange, "the body reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERFUNCTION, &read_exchange_header, "the header reader"));
    OSTREL_TRY_VOID(set_option(h, CURLOPT_HEADERDATA, &exchange, "the header reader"));
    if (hop.method == "GET") {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_HTTPGET, 1L, "the method"));
    } else if (hop.method == "HEAD") {
        OSTREL_TRY_VOID(set_option(h, CURLOPT_NOBODY, 1L, "the method"));
    } else {
        // POSTFIELDS makes the transfer a POST, and CUSTOMREQUEST changes only the word sent: a
        // PUT goes out as a POST with another name. The explicit size lets a body hold zero bytes,
        // where libcurl would otherwise stop at the first.
        if (hop.method != "POST")
            OSTREL_TRY_VOID(set_option(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str(), "the method"));
        // POSTFIELDS points at the caller's bytes: libcurl reads them while sending, no copy.
        OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()), "the body size"));
        OSTREL_TRY_VOID(set_option(h, CURLOPT_POSTFIELDS, body_bytes, "the body"));
    }
    return ok();
}

} // namespace ostrel::net
