/*
 * Drives the HTTP client against scripted servers on this machine and checks both sides: the reply
 * or failure the caller gets, and what the server recorded. A status such as 404 or 503 counts as
 * a reply; a failure carries a kind and a message. The tests follow a request from the settings,
 * which may be refused at creation, through the checks made before sending, to time-outs, stops
 * and size limits during the transfer. Request counts prove that a refused request never left. The
 * last test runs the fake server as a separate program.
 */
#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "net/http_client.hpp"
#include "net/http_status.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::net {
namespace {

using fakes::FakeServer;
using fakes::ScriptedReply;
using namespace std::chrono_literals;

// Throws when the client cannot be created, so a test fails with the reason instead of going on
// without a client.
HttpClient make_client(HttpClientOptions options = {})
{
    auto client = HttpClient::create(options);
    if (!client)
        throw std::runtime_error(client.error().message());
    return std::move(*client);
}

// Names alone, as a set: order and repeats do not matter, and a comparison with the expected set
// fails on a missing header as well as on an extra one.
std::set<std::string> header_names(const fakes::RecordedRequest& request)
{
    std::set<std::string> names;
    for (const auto& [name, value] : request.headers)
        names.insert(name);
    return names;
}

TEST(HttpStatus, ReasonPhrasesAreOurs)
{
    // The text is looked up by number, so it does not depend on the phrase a server sends. A
    // number without an entry keeps its digits and gets a fixed text, also outside the usual
    // range, as 0 and 999 show.
    const std::pair<int, const char*> cases[] = {
        {200, "200 OK"},
        {203, "203 Non-Authoritative Information"},
        {204, "204 No Content"},
        {301, "301 Moved Permanently"},
        {302, "302 Found"},
        {307, "307 Temporary Redirect"},
        {308, "308 Permanent Redirect"},
        {400, "400 Bad Request"},
        {401, "401 Unauthorized"},
        {402, "402 Payment Required"},
        {403, "403 Forbidden"},
        {404, "404 Not Found"},
        {408, "408 Request Timeout"},
        {413, "413 Content Too Large"},
        {418, "418 I'm a teapot"},
        {422, "422 Unprocessable Content"},
        {429, "429 Too Many Requests"},
        {451, "451 Unavailable For Legal Reasons"},
        {500, "500 Internal Server Error"},
        {502, "502 Bad Gateway"},
        {503, "503 Service Unavailable"},
        {504, "504 Gateway Timeout"},
        {511, "511 Network Authentication Required"},
        {0, "0 <unknown status code>"},
        {299, "299 <unknown status code>"},
        {529, "529 <unknown status code>"},
        {999, "999 <unknown status code>"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(status_text(status), text);
}

TEST(HttpClient, SendsTheCallersHeadersAndBodyAndNothingOfLibcurls)
{
    FakeServer fake;
    fake.script("POST", "/api/echo", {ScriptedReply::text(201, "made", "text/plain")});
    fake.script("GET", "/api/plain", {ScriptedReply::text(200, "ok")});
    auto client = make_client();

    // Over a mebibyte: the size at which libcurl would otherwise ask "Expect: 100-continue".
    const std::string body(2 << 20, 'x');
    HttpRequest post{"POST", fake.origin() + "/api/echo", {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}}, body};
    auto reply = client.send(post);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 201);
    EXPECT_EQ(reply->status_text(), "201 Created");
    EXPECT_EQ(reply->body, "made");
    // The header is asked for in lower case, as names match whatever their case.
    EXPECT_EQ(reply->header("content-type"), "text/plain");

    auto get = client.send({"GET", fake.origin() + "/api/plain", {}, {}});
    ASSERT_TRUE(get) << get.error().message;
    EXPECT_EQ(get->body, "ok");

    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/echo");
    EXPECT_EQ(requests[0].body.size(), body.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both bodies of two mebibytes on a
    // mismatch.
    EXPECT_TRUE(requests[0].body == body);
    // The full set: only Host and Content-Length come on top of the caller's two. An added
    // User-Agent, Accept or Expect would fail here.
    EXPECT_EQ(header_names(requests[0]), (std::set<std::string>{"Authorization", "Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer abc");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(header_names(requests[1]), (std::set<std::string>{"Host"}));
}

TEST(HttpClient, EveryStatusIsAReply)
{
    FakeServer fake;
    // An error status still makes `reply` hold a value, so callers have to look at the status
    // themselves. The body and headers must be there too, for instance to read Retry-After.
    ScriptedReply busy = ScriptedReply::text(503, "busy");
    busy.headers = {{"Retry-After", "3"}};
    fake.script("POST", "/busy", {busy});
    fake.script("POST", "/missing", {ScriptedReply::json(404, {{"error", "nope"}})});
    auto client = make_client();

    auto reply = client.send({"POST", fake.origin() + "/busy", {}, "{}"});
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status_text(), "503 Service Unavailable");
    EXPECT_EQ(reply->body, "busy");
    EXPECT_EQ(reply->header("RETRY-AFTER"), "3");

    auto missing = client.send({"POST", fake.origin() + "/missing", {}, "{}"});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, R"({"error":"nope"})");
}

TEST(HttpClient, RedirectsComeBackWithoutBeingFollowed)
{
    FakeServer fake;
    ScriptedReply moved;
    moved.redirect = "/elsewhere";
    moved.status = 301;
    fake.script("POST", "/start", {moved});
    fake.script("POST", "/elsewhere", {ScriptedReply::text(200, "followed")});
    auto client = make_client();

    // Carries a credential, which a client that followed by itself might take along to a place the
    // caller did not choose.
    auto reply = client.send({"POST", fake.origin() + "/start", {{"Authorization", "Bearer secret"}}, "{}"});
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 301);
    // The script names only a path; the fake server sends it with its origin in front.
    EXPECT_EQ(reply->header("Location"), fake.origin() + "/elsewhere");
    // An assertion and not an expectation, since the next line reads the first element.
    ASSERT_EQ(fake.request_count(), 1u);
    EXPECT_EQ(fake.requests()[0].path, "/start");
}

TEST(HttpClient, TheTotalTimeOutCoversWaitingAndReadingTheBody)
{
    // The two replies spend their time in different places: the first delays its start by 10 s,
    // the second sends six pieces 2 s apart. A limit on the wait for the first byte, or one that
    // starts again with each piece, would miss the second.
    ScriptedReply slow_start = ScriptedReply::text(200, "late");
    slow_start.delay = 10s;
    ScriptedReply slow_body;
    slow_body.chunks = {"a", "b", "c", "d", "e", "f"};
    slow_body.chunk_delay = 2s;
    for (const auto& reply : {slow_start, slow_body}) {
        FakeServer fake;
        fake.script("POST", "/slow", {reply});
        auto client = make_client({.total_timeout = 300ms});
        auto answer = client.send({"POST", fake.origin() + "/slow", {}, "{}"});
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, HttpFailureKind::TimedOut);
        EXPECT_EQ(answer.error().message, "The request to " + fake.origin() + "/slow timed out after 0.3 s.");
    }
}

TEST(HttpClient, AStreamedReplyIsReadWhole)
{
    FakeServer fake;
    ScriptedReply streamed;
    streamed.chunks = {"{\"a\":", "1,", "\"b\":2}"};
    streamed.chunk_delay = 20ms;
    fake.script("GET", "/stream", {streamed});
    // The client is a temporary that is gone after this line, so the reply must own its body.
    auto reply = make_client().send({"GET", fake.origin() + "/stream", {}, {}});
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->body, R"({"a":1,"b":2})");
}

TEST(HttpClient, AStopTokenAbortsARunningTransfer)
{
    FakeServer fake;
    ScriptedReply never = ScriptedReply::text(200, "late");
    never.delay = 30s;
    fake.script("POST", "/wait", {never});
    auto client = make_client();

    std::stop_source stop;
    // Waits until the server has seen the request, so the stop meets a running transfer. Stopped
    // earlier, it would only test the case at the end.
    std::thread stopper([&] {
        fake.wait_for_requests(1, 10s);
        stop.request_stop();
    });
    auto reply = client.send({"POST", fake.origin() + "/wait", {}, "{}"}, stop.get_token());
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that was not joined ends the whole program.
    stopper.join();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, HttpFailureKind::Stopped);
    EXPECT_EQ(reply.error().message, "The request to " + fake.origin() + "/wait was stopped.");

    // Already stopped: nothing is sent at all.
    auto again = client.send({"POST", fake.origin() + "/wait", {}, "{}"}, stop.get_token());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, HttpFailureKind::Stopped);
    // Still the one request from before, so the second call ended without reaching the server.
    EXPECT_EQ(fake.request_count(), 1u);
}

TEST(HttpClient, RequestsThatCouldSplitOrForgeHeadersAreRefusedBeforeSending)
{
    FakeServer fake;
    fake.script("POST", "/x", {ScriptedReply::text(200, "ok")});
    auto client = make_client();
    const std::string url = fake.origin() + "/x";
    // Values with a line break, a NUL or another control character, then names with a space, with
    // a colon and with no text at all. The NUL case gives its length, 8 + 1 + 1 = 10, as a string
    // built from the bare literal would end at the NUL.
    const std::vector<HttpHeader> refused = {
        {"Authorization", "Bearer a\r\nX-Injected: 1"},
        {"Authorization", "Bearer a\nb"},
        {"Authorization", std::string("Bearer a\0b", 10)},
        {"Authorization", "Bearer a\x01"},
        {"Authorization", "Bearer a\x7f"},
        {"Bad Name", "v"},
        {"X-Split:", "v"},
        {"", "v"},
    };
    for (const auto& header : refused) {
        auto reply = client.send({"POST", url, {header}, "{}"});
        ASSERT_FALSE(reply) << header.name;
        EXPECT_EQ(reply.error().kind, HttpFailureKind::InvalidRequest);
        // Messages may end up in logs, so they name the header but must not repeat its value,
        // which can be a key.
        EXPECT_EQ(reply.error().message.find("Bearer"), std::string::npos) << "the value stays out of the message";
    }
    EXPECT_EQ(client.send({"POST", url, {{"Authorization", "Bearer a\x01"}}, "{}"}).error().message,
              "The header `Authorization` holds a control character; nothing was sent to " + url + ".");
    // Other schemes are refused, and so is an address without one; the client does not guess http.
    for (const std::string bad_url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/x"}) {
        auto reply = client.send({"GET", bad_url, {}, {}});
        ASSERT_FALSE(reply) << bad_url;
        EXPECT_EQ(reply.error().kind, HttpFailureKind::InvalidRequest);
    }
    // Checked before the tabbed request below, so that zero covers all the refusals above.
    EXPECT_EQ(fake.request_count(), 0u);

    // A tab is allowed inside a value.
    auto tabbed = client.send({"POST", url, {{"X-Note", "a\tb"}}, "{}"});
    ASSERT_TRUE(tabbed) << tabbed.error().message;
    EXPECT_EQ(fake.request_count(), 1u);
}

TEST(HttpClient, FailuresWithoutAReply)
{
    int closed_port = 0;
    {
        // Lives just long enough to be given a port. When it is gone nothing listens there, and a
        // connection is refused at once instead of running into the time-out.
        FakeServer gone;
        closed_port = gone.port();
    }
    auto client = make_client({.total_timeout = 5s, .max_response_bytes = 1000});
    auto refused = client.send({"GET", "http://127.0.0.1:" + std::to_string(closed_port) + "/", {}, {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HttpFailureKind::Connect);
    EXPECT_TRUE(refused.error().message.starts_with("Could not connect to http://127.0.0.1:")) << refused.error().message;

    FakeServer fake;
    // 5000 bytes against the limit of 1000: the caller gets an error and not a body cut short.
    fake.script("GET", "/big", {ScriptedReply::text(200, std::string(5000, 'b'))});
    auto big = client.send({"GET", fake.origin() + "/big", {}, {}});
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind, HttpFailureKind::TooLarge);
    EXPECT_EQ(big.error().message, "The reply from " + fake.origin() + "/big is larger than 1000 bytes.");
}

TEST(HttpClient, ASettingThatCannotBeMetIsAnErrorNotAWeakerClient)
{
    // Zero is refused when the client is created and not read as "no limit", so such a setting
    // cannot lead to requests that wait for ever.
    auto client = HttpClient::create({.total_timeout = 0ms});
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().message(), "the HTTP client cannot be set up: the total time-out must be positive");
}

TEST(HttpClient, APinnedHostGoesToItsAddressesAndNowhereElse)
{
    FakeServer fake;
    fake.script("GET", "/x", {ScriptedReply::text(200, "pinned")});
    const auto port = static_cast<std::uint16_t>(fake.port());
    const std::string pinned_url = "http://pinned.invalid:" + std::to_string(port) + "/x";
    // The pin ties one host name and port to a list of addresses, which take the place of name
    // resolution.
    auto client = make_client({.total_timeout = 5s, .pinned = HttpClientOptions::PinnedHost{"pinned.invalid", port, {"127.0.0.1"}}});

    // A name no resolver knows reaches the pinned address.
    auto reached = client.send({"GET", pinned_url, {}, {}});
    ASSERT_TRUE(reached) << reached.error().message;
    EXPECT_EQ(reached->body, "pinned");
    // Only the lookup is replaced: the server still sees the pinned name and port in Host, not the
    // address.
    EXPECT_EQ(fake.requests().back().header("Host"), "pinned.invalid:" + std::to_string(port));

    // Any other host or port is refused before anything is sent.
    for (const std::string& other : {fake.origin() + "/x", "http://pinned.invalid:" + std::to_string(port + 1) + "/x"}) {
        auto refused = client.send({"GET", other, {}, {}});
        ASSERT_FALSE(refused) << other;
        EXPECT_EQ(refused.error().kind, HttpFailureKind::InvalidRequest) << other;
    }
    EXPECT_EQ(fake.request_count(), 1u);

    // The pin holds even where a resolver would find the server: nothing listens on 127.0.0.2.
    auto elsewhere = make_client({.total_timeout = 5s, .pinned = HttpClientOptions::PinnedHost{"localhost", port, {"127.0.0.2"}}});
    auto missed = elsewhere.send({"GET", "http://localhost:" + std::to_string(port) + "/x", {}, {}});
    ASSERT_FALSE(missed);
    EXPECT_EQ(missed.error().kind, HttpFailureKind::Connect);
    EXPECT_EQ(fake.request_count(), 1u);

    // A pin without addresses is refused at creation; it does not fall back to the usual lookup.
    EXPECT_FALSE(HttpClient::create({.pinned = HttpClientOptions::PinnedHost{"pinned.invalid", port, {}}}));
}

TEST(FakeServerProgram, AnswersFromItsScriptFileAndRecordsRequests)
{
    testing::TempDir dir;
    // The first route has two replies for three requests, to show that the last one repeats. The
    // redirect gives no status, and 302 is expected for it.
    const auto script = dir.write("script.json", R"({"routes": [
        {"method": "POST", "path": "/api/llm/completion", "replies": [
            {"status": 200, "json": {"content": [{"type": "text", "text": "one"}]}},
            {"status": 503, "body": "busy", "content_type": "text/plain"}]},
        {"method": "GET", "path": "/moved", "replies": [{"redirect": "/api/llm/completion"}]}]})");
    const auto record = dir.path() / "requests.jsonl";
    const std::string program = OSTREL_TEST_BUILD_DIR "/tests/fakes/ostrel_fake_server";
    testing::BackgroundProcess server({program, "--script", script.string(), "--record", record.string()});
    // The program prints its origin once it has a port, so waiting for this text both tells the
    // address and keeps the first request from coming too early.
    auto origin = server.wait_for_output("http://127.0.0.1:", 10s);
    ASSERT_TRUE(origin) << server.stderr_text();

    auto client = make_client();
    const std::string url = *origin + "/api/llm/completion";
    auto first = client.send({"POST", url, {{"Content-Type", "application/json"}}, R"({"n":1})"});
    auto second = client.send({"POST", url, {}, R"({"n":2})"});
    auto third = client.send({"POST", url, {}, R"({"n":3})"});
    auto moved = client.send({"GET", *origin + "/moved", {}, {}});
    ASSERT_TRUE(first && second && third && moved);
    EXPECT_EQ(first->body, R"({"content":[{"type":"text","text":"one"}]})");
    EXPECT_EQ(second->status, 503);
    EXPECT_EQ(third->body, "busy") << "the last reply answers every further request";
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->header("Location"), url);

    // Stopped before the record is read, so that nothing is still being written. SIGTERM must lead
    // to an orderly end with exit code 0.
    EXPECT_EQ(server.stop(SIGTERM), 0);
    auto lines = testing::read_text(record);
    // One line for each of the four requests, the redirected one included, each line a JSON object
    // of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4);
    auto first_line = nlohmann::ordered_json::parse(lines.substr(0, lines.find('\n')));
    EXPECT_EQ(first_line["method"], "POST");
    EXPECT_EQ(first_line["path"], "/api/llm/completion");
    EXPECT_EQ(first_line["headers"]["Content-Type"], "application/json");
    // The body is recorded as a string, just as it was sent, and not as parsed JSON.
    EXPECT_EQ(first_line["body"], R"({"n":1})");
}

} // namespace
} // namespace ostrel::net
