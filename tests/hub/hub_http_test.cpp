// The hub's HTTP side against the loopback fake hub over TLS: the API client's redirect rule,
// hf_get's address check, token and status texts, and the download profile's streamed body
// (status and headers first, Range, no length, a stall, an early stop).

#include <gtest/gtest.h>

#include "hub/hf_get.hpp"
#include "hub/hf_token.hpp"
#include "hub/hub_clients.hpp"
#include "hub_fixture.hpp"

namespace ostrel::hub {
namespace {

// Sends requests through hf_get and the two client profiles, and then reads the fake hub's record
// of requests to see what really went over the wire. Tests script replies for API paths or add
// files with chosen faults, and take the address and CA from the fixture's `site`. hf_get reports
// failures as one text, which starts with this label when the hub has answered ("the test failed:
// ..."). The clients' own `open` gives the failure kind and the body piece by piece, so the
// streaming tests use it directly.
constexpr std::string_view kAsked = "the test";

using fakes::HubFile;
using fakes::ScriptedReply;
using namespace std::chrono_literals;

// Needs only `hub`, `site` and `home` from the fixture. No test here calls start_commands, so
// `app` and `dispatcher` stay null.
class HubHttpTest : public testing::HubTest {
protected:
    // Builds a new client from the fixture's site on each call. A test that needs another site, or
    // expects the build to fail, calls the build function itself.
    net::HttpClient api() { return *build_hf_client(site); }
    net::HttpClient downloads() { return *build_download_client(site); }

    // The location may be a path or a full address; the redirect test uses both forms.
    static ScriptedReply redirect_to(std::string location)
    {
        ScriptedReply reply;
        reply.status = 302;
        reply.redirect = std::move(location);
        return reply;
    }
};

TEST_F(HubHttpTest, ApiRedirectsAreFollowedOnTheHubsHostOnlyAndAtMostFour)
{
    // a leads to b by a bare path and b to c by a full address on the same origin, so three
    // requests are expected, all of them with the token.
    hub.script("/api/a", {redirect_to("/api/b")});
    hub.script("/api/b", {redirect_to(hub.origin() + "/api/c")});
    hub.script("/api/c", {ScriptedReply::json(200, {{"ok", true}})});
    auto reply = hf_get(api(), site, hub.origin() + "/api/a", kAsked, std::string("tok"));
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(*reply->read_all(), R"({"ok":true})");
    auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.user_agent, "Quorvane/1.6.1");
        EXPECT_EQ(request.authorization, "Bearer tok"); // the same host all along
    }

    // Another host: not followed, the 3xx reaches the status texts.
    hub.clear_requests();
    // The other origin is the same server under the name localhost. A followed redirect would
    // therefore be recorded too, and the count of 1 below proves that none was.
    hub.script("/api/away", {redirect_to(hub.other_origin() + "/api/c")});
    EXPECT_EQ(hf_get(api(), site, hub.origin() + "/api/away", kAsked, std::nullopt).error().message(),
              "the test failed: an unexpected answer (HTTP 302 Found)");
    EXPECT_EQ(hub.requests().size(), 1u);

    // Five addresses requested and a further redirect: a transport failure.
    hub.clear_requests();
    // hop1 to hop5 each point to the next, so the first request and four followed redirects make
    // five, and hop5's answer is one redirect too many.
    for (int hop = 1; hop <= 5; ++hop)
        hub.script("/api/hop" + std::to_string(hop), {redirect_to("/api/hop" + std::to_string(hop + 1))});
    // hop6 would answer 200, so the failure can only come from the limit and not from a missing
    // page.
    hub.script("/api/hop6", {ScriptedReply::json(200, {})});
    const std::string start = hub.origin() + "/api/hop1";
    EXPECT_EQ(hf_get(api(), site, start, kAsked, std::nullopt).error().message(), "requesting " + start);
    EXPECT_EQ(hub.requests().size(), 5u);
    // hf_get's text names only the address, so the cause is checked on the client's own error.
    auto direct = api().open({"GET", start, {}, {}});
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().kind, net::HttpFailureKind::Redirects);
    EXPECT_NE(direct.error().message.find("too many redirects"), std::string::npos);
}

TEST_F(HubHttpTest, AddressesOffTheHubAreRefusedBeforeAnyRequest)
{
    const std::string port = std::to_string(hub.port());
    // A well-formed address with the wrong scheme or host is refused by name; one without a scheme
    // and host gets the "invalid HF URL" text instead.
    const std::pair<std::string, std::string> refused[] = {
        {"http://127.0.0.1:" + port + "/api/models", "refusing to fetch a non-https-127.0.0.1 URL: http://127.0.0.1:" + port + "/api/models"},
        {hub.other_origin() + "/api/models", "refusing to fetch a non-https-127.0.0.1 URL: " + hub.other_origin() + "/api/models"},
        {"https://sub.127.0.0.1/x", "refusing to fetch a non-https-127.0.0.1 URL: https://sub.127.0.0.1/x"},
        {"ftp://127.0.0.1/x", "refusing to fetch a non-https-127.0.0.1 URL: ftp://127.0.0.1/x"},
        {"not a url", "invalid HF URL: not a url"},
        {"/api/models", "invalid HF URL: /api/models"},
    };
    for (const auto& [url, text] : refused)
        EXPECT_EQ(hf_get(api(), site, url, kAsked, std::nullopt).error().message(), text);
    // An empty record shows that the check runs before anything is sent, and so before a token
    // could leave.
    EXPECT_TRUE(hub.requests().empty());

    // A site with a real host name, used only with check_hub_url, so nothing is sent. The host
    // must match as a whole: a longer name, another ending and a subdomain all fail.
    HubSite named{"https://huggingface.co", "huggingface.co", ""};
    for (const char* url : {"https://huggingface.co.evil.test/x", "https://huggingface.com/x", "https://hf.huggingface.co/x"})
        EXPECT_FALSE(check_hub_url(named, url)) << url;
    // Letter case, the explicit default port, a user part and a query do not change the host that
    // is compared.
    for (const char* url : {"HTTPS://HuggingFace.CO/api/models", "https://huggingface.co:443/x", "https://user@huggingface.co/x?q=1"})
        EXPECT_TRUE(check_hub_url(named, url)) << url;

    // Capitals in scheme and host reach the fake.
    hub.script("/api/up", {ScriptedReply::json(200, {})});
    EXPECT_TRUE(hf_get(api(), site, "HTTPS://127.0.0.1:" + port + "/api/up", kAsked, std::nullopt));
}

TEST_F(HubHttpTest, ARefusalSaysWhatWasAskedAndWhatTheHubAnswered)
{
    struct Case {
        ScriptedReply reply;
        std::string text;
    };
    // This text depends on the error code GatedRepo, not on the status: it is expected for 401 and
    // 403 alike, while a 401 with RepoNotFound reads as "not found".
    const std::string gated = "the model is gated \u2014 accept its terms on 127.0.0.1 and add an access token in Settings to "
                              "download it";
    const std::string no_access = "no access \u2014 an access token in Settings may be needed";
    // The body is the same for each code, so differences between these cases come from the status
    // and the header alone.
    auto with_code = [](int status, std::string code) {
        auto reply = ScriptedReply::json(status, {{"error", "Access to model o/r is restricted."}});
        reply.headers.push_back({"X-Error-Code", std::move(code)});
        return reply;
    };
    // An empty text means success, so 206 counts as one. An HTML body is left out of the message,
    // and a text of 400 characters is cut to 200 plus an ellipsis.
    const Case cases[] = {
        {ScriptedReply::json(206, {}), ""},
        // The hub's own words follow the status: its "error", a short text body, its message header.
        {ScriptedReply::text(403, "Container policy allows only some Hugging Face models"),
         "the test failed: " + no_access + " (HTTP 403 Forbidden: Container policy allows only some Hugging Face models)"},
        {ScriptedReply::json(401, {}), "the test failed: " + no_access + " (HTTP 401 Unauthorized)"},
        {with_code(401, "GatedRepo"), "the test failed: " + gated + " (HTTP 401 Unauthorized: Access to model o/r is restricted.)"},
        {with_code(403, "GatedRepo"), "the test failed: " + gated + " (HTTP 403 Forbidden: Access to model o/r is restricted.)"},
        {with_code(401, "RepoNotFound"), "the test failed: not found (HTTP 401 Unauthorized: Access to model o/r is restricted.)"},
        {ScriptedReply::json(404, {{"error", "Repository not found"}}), "the test failed: not found (HTTP 404 Not Found: Repository not found)"},
        {ScriptedReply::json(429, {}),
         "the test failed: too many requests \u2014 add an access token in Settings, or try again shortly (HTTP 429 Too Many "
         "Requests)"},
        {ScriptedReply::text(503, "<html><body>down</body></html>"),
         "the test failed: the hub is unavailable \u2014 try again later (HTTP 503 Service Unavailable)"},
        {ScriptedReply::json(500, {}), "the test failed: the hub is unavailable \u2014 try again later (HTTP 500 Internal Server Error)"},
        {ScriptedReply::json(304, {}), "the test failed: an unexpected answer (HTTP 304 Not Modified)"},
        {ScriptedReply::text(403, std::string(400, 'x')),
         "the test failed: " + no_access + " (HTTP 403 Forbidden: " + std::string(200, 'x') + "\u2026)"},
    };
    for (const auto& c : cases) {
        hub.script("/api/s", {c.reply});
        auto reply = hf_get(api(), site, hub.origin() + "/api/s", kAsked, std::nullopt);
        // Success becomes an empty string, so one comparison covers accepted and refused replies.
        EXPECT_EQ(reply ? std::string() : reply.error().message(), c.text) << c.reply.status;
    }
}

TEST_F(HubHttpTest, TheToken)
{
    hub.script("/api/s", {ScriptedReply::json(200, {})});
    hub.clear_requests();
    ASSERT_TRUE(hf_get(api(), site, hub.origin() + "/api/s?x=1", kAsked, std::string("")));
    EXPECT_FALSE(hub.requests().at(0).authorization); // an empty token sends no header
    EXPECT_EQ(hub.requests().at(0).target, "/api/s?x=1");
    // Line breaks in a header value could start a header of their own. The NUL case passes its
    // length of 5, because a plain literal would end at "abc" and be a valid token.
    const std::vector<std::string> injected = {"abc\r\nX-Evil: 1", "abc\ndef", std::string("abc\0d", 5), "del\x7f"};
    for (const auto& token : injected) {
        hub.clear_requests();
        EXPECT_EQ(hf_get(api(), site, hub.origin() + "/api/s", kAsked, token).error().message(), kBadTokenText);
        // Refused before sending: not even a request without the token goes out.
        EXPECT_TRUE(hub.requests().empty());
    }
}

TEST_F(HubHttpTest, CertificateChecksStayOn)
{
    HubSite untrusted = site;
    // Without the CA file only the default roots are left, and they do not vouch for the fake
    // hub's certificate.
    untrusted.ca_file.clear();
    hub.script("/api/s", {ScriptedReply::json(200, {})});
    EXPECT_EQ(hf_get(*build_hf_client(untrusted), untrusted, hub.origin() + "/api/s", kAsked, std::nullopt).error().message(),
              "requesting " + hub.origin() + "/api/s");
    // A CA file that is named but cannot be read fails when the client is built; it does not fall
    // back to the default roots.
    HubSite missing = site;
    missing.ca_file = (home / "none.pem").string();
    EXPECT_EQ(build_hf_client(missing).error().message(), "building Hugging Face client");
}

TEST_F(HubHttpTest, DownloadsFollowToStorageWithoutTheTokenAndStreamTheBody)
{
    std::string bytes;
    // A repeating alphabet makes a wrong offset visible: byte 100 is 'w' (100 % 26 = 22). The
    // length makes the body arrive in more than one piece.
    for (int index = 0; index < 200000; ++index)
        bytes.push_back(static_cast<char>('a' + index % 26));
    HubFile file{bytes};
    // Makes the file's address answer with a redirect to storage on the other origin.
    file.redirect_host = "localhost";
    hub.add_file("o/r", "main", "m.gguf", file);

    const std::string url = hub.origin() + "/o/r/resolve/main/m.gguf?download=true";
    auto stream = downloads().open({"GET", url, {{"Authorization", "Bearer tok", true}, {"Range", "bytes=100-"}}, {}});
    ASSERT_TRUE(stream) << stream.error().message;
    EXPECT_EQ(stream->status(), 206);
    // The length is that of the part sent, 200000 - 100 = 199900; the full size is found only in
    // Content-Range.
    EXPECT_EQ(stream->content_length(), bytes.size() - 100);
    EXPECT_EQ(stream->header("content-range"), "bytes 100-199999/200000");
    EXPECT_EQ(stream->url(), hub.other_origin() + "/storage/o/r/resolve/main/m.gguf?download=true");
    std::string body;
    int pieces = 0;
    while (true) {
        auto piece = stream->read(5s);
        ASSERT_TRUE(piece) << piece.error().message;
        if (piece->kind == net::BodyPiece::Kind::End)
            break;
        body += piece->bytes;
        ++pieces;
    }
    EXPECT_EQ(body, bytes.substr(100));
    // More than one piece shows that the body is handed over as it arrives and not collected
    // first.
    EXPECT_GT(pieces, 1);

    const auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Bearer tok");
    EXPECT_EQ(requests[1].host, "localhost:" + std::to_string(hub.port()));
    EXPECT_FALSE(requests[1].authorization); // never to another host
    // The range must survive the redirect, or storage would send the file from byte 0 and a
    // resumed download would be wrong.
    EXPECT_EQ(requests[1].range, "bytes=100-");
    EXPECT_FALSE(requests[0].user_agent); // the download profile sends none
}

TEST_F(HubHttpTest, RangeIgnoredNoLengthAndAStallThatIsStoppedEarly)
{
    HubFile ignoring{"0123456789"};
    // The hub answers 200 with the whole file although bytes from 4 were asked for, so a caller
    // must look at the status before it appends to a partial file.
    ignoring.honour_range = false;
    hub.add_file("o/r", "main", "whole.gguf", ignoring);
    HubFile unsized{"0123456789"};
    // A missing length must read as nullopt, not as 0, which would mean an empty file.
    unsized.send_length = false;
    hub.add_file("o/r", "main", "unsized.gguf", unsized);
    HubFile stalling{std::string(1000, 'x')};
    // Announces 1000 bytes, sends 10 and then goes silent with the connection open.
    stalling.stall_after = 10;
    hub.add_file("o/r", "main", "stall.gguf", stalling);
    auto client = downloads();

    auto whole = client.open({"GET", hub.origin() + "/o/r/resolve/main/whole.gguf", {{"Range", "bytes=4-"}}, {}});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status(), 200);
    EXPECT_EQ(*whole->read_all(), "0123456789");

    auto no_length = client.open({"GET", hub.origin() + "/o/r/resolve/main/unsized.gguf", {}, {}});
    ASSERT_TRUE(no_length);
    EXPECT_EQ(no_length->content_length(), std::nullopt);
    EXPECT_EQ(*no_length->read_all(), "0123456789");

    auto stalled = client.open({"GET", hub.origin() + "/o/r/resolve/main/stall.gguf", {}, {}});
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->content_length(), 1000u);
    std::string got;
    // The 10 bytes may come in several pieces. Once they are all read, the next read can only
    // wait.
    while (got.size() < 10) {
        auto piece = stalled->read(5s);
        ASSERT_TRUE(piece && piece->kind == net::BodyPiece::Kind::Data);
        got += piece->bytes;
    }
    // A read that runs out of time gives Idle, which is not an error; the stream stays usable.
    auto idle = stalled->read(50ms);
    ASSERT_TRUE(idle) << idle.error().message;
    EXPECT_EQ(idle->kind, net::BodyPiece::Kind::Idle);
    // After stop() the body ends normally with End, although 990 of the announced bytes never
    // came.
    stalled->stop();
    auto after = stalled->read(50ms);
    ASSERT_TRUE(after); // an early stop is not a failure
    EXPECT_EQ(after->kind, net::BodyPiece::Kind::End);
}

TEST_F(HubHttpTest, AStopTokenEndsAStalledRead)
{
    HubFile stalling{std::string(100, 'x')};
    stalling.stall_after = 1;
    hub.add_file("o/r", "main", "stall.gguf", stalling);
    std::stop_source stop;
    // The token given to open also governs later reads. Unlike stop() on the stream, it ends them
    // with a failure of kind Stopped.
    auto stream = downloads().open({"GET", hub.origin() + "/o/r/resolve/main/stall.gguf", {}, {}}, stop.get_token());
    ASSERT_TRUE(stream);
    // The delay lets the read below start waiting first. No ASSERT may stand between here and the
    // join: an early return would destroy a joinable thread and end the process.
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    net::HttpResult<net::BodyPiece> piece = net::BodyPiece{};
    // Skips the one byte that does arrive. If the token did not work, the read would give Idle
    // after 10 seconds and the check below would fail.
    do
        piece = stream->read(10s);
    while (piece && piece->kind == net::BodyPiece::Kind::Data);
    stopper.join();
    ASSERT_FALSE(piece);
    EXPECT_EQ(piece.error().kind, net::HttpFailureKind::Stopped);
}

} // namespace
} // namespace ostrel::hub
