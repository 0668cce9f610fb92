#pragma once

// How the bridge puts a body into an answer. The HTTP library compresses every body of a text-like
// type whose request accepts an encoding, and does it on every request: on the loopback that costs
// far more than it saves (a list of 10k documents took seconds to compress and tens of megabytes of
// the compressor's memory). A body given as a content provider of known length is sent as it is, so
// every answer of the bridge goes out that way: command answers uncompressed, the page's files as the
// gzip bytes they are kept in.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <httplib.h>

#include "shell/invocation.hpp"

namespace ostrel {

// Called, and let go, once the body was sent or given up (the connection failed or the server stopped).
using BodySent = std::function<void()>;

// `body` sent as it is, with `content_type`; never compressed by the library.
void set_body_as_is(httplib::Response& res, std::string body, const std::string& content_type, BodySent sent = {});

// The concatenation of `pieces` sent as it is, one piece after another: the pieces are never
// joined into one string first, so a body of hundreds of MB is held once while it is sent.
void set_body_as_is(httplib::Response& res, std::vector<std::string> pieces, const std::string& content_type,
                    BodySent sent = {});

// The concatenation of `beginning` and of the pieces `rest` gives after it, sent while `rest`
// writes them, in chunks (its length is not known before the end), with `content_type` followed by
// "; charset=utf-8". The pieces are gathered into chunks of up to a few hundred KB, each framed
// here and written at once. A failure of `rest` ends the body without its last chunk, so that the
// receiver sees a broken answer, never a shorter one that reads as whole.
void set_streamed_body(httplib::Response& res, std::vector<std::string> beginning, JsonTextRest rest,
                       const std::string& content_type, BodySent sent = {});

// `bytes` sent as they are, as "application/octet-stream", taken over rather than copied into a string.
void set_body_as_is(httplib::Response& res, std::vector<std::uint8_t> bytes, BodySent sent = {});

} // namespace ostrel
