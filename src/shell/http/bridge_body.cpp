#include "shell/http/bridge_body.hpp"

#include <memory>

namespace ostrel {

void set_body_as_is(httplib::Response& res, std::string body, const std::string& content_type)
{
    // An empty body is never compressed, and a provider of length 0 would be read as one of unknown
    // length (sent until the connection closes).
    if (body.empty()) {
        res.set_content(std::string(), content_type);
        return;
    }
    auto kept = std::make_shared<const std::string>(std::move(body));
    res.set_content_provider(kept->size(), content_type,
                             [kept](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(kept->data() + offset, length);
                             });
}

} // namespace ostrel
