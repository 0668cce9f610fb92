#include "net/child_client.hpp"

namespace ostrel::net {

Result<HttpClient> child_process_client()
{
    static const Result<HttpClient> client = HttpClient::create({
        .total_timeout = kChildDefaultTimeout,
        .connect_timeout = kChildConnectTimeout,
        // A server's answers are the size of what it was sent (token lists of a whole document).
        .max_response_bytes = std::size_t{1} << 30,
        .direct = true,
        .keep_alive = true,
    });
    return client;
}

} // namespace ostrel::net
