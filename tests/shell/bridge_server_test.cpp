// The browser bridge on a real loopback socket: only requests with a session's token (got for the
// printed address's one-time code), the loopback Host and no foreign Origin reach the dispatcher; page
// files are served compressed from memory, answers as they are; events arrive as server-sent events.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include "shell/http/bridge_server.hpp"
#include "util/str_cat.hpp"

namespace ostrel {
namespace {

// Packs the text in a single deflate call, the form in which the page files are handed to
// EmbeddedAssets.
std::string gzip(const std::string& text)
{
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip header
    // and trailer instead of its own.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    // One Z_FINISH call can complete only if all the output fits, so the buffer takes zlib's upper
    // bound with some room to spare.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized by the bound, so it is cut to the bytes really written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The pieces a command wrote its JSON answer in: a few, one of them empty; or for "long" some
// thousands of pieces of every size up to a few hundred KB (about 30 MB in all), so that the body
// takes many writes, some ending inside a piece.
std::vector<std::string> json_text_pieces(const std::string& query)
{
    // The uneven spaces and the order of the keys would be lost if the answer were parsed and
    // written again on its way.
    if (query != "long")
        return {"[ {\"z\":1,", "", "  \"a\":\"as written\"} ]"};
    std::vector<std::string> pieces = {"["};
    for (std::size_t piece_idx = 0; piece_idx < 2000; ++piece_idx) {
        // The product modulo 30000 scatters the lengths: piece 1 has 7919 letters and piece 4 has
        // 31676 - 30000 = 1676. Each hundredth piece gets 300000 more, so piece 100 has 11900 +
        // 300000 = 311900.
        const std::size_t length = (piece_idx * 7919) % 30000 + (piece_idx % 100 == 0 ? 300000 : 0);
        // Neighbouring pieces use different letters, so a lost or swapped piece changes the joined
        // text. The comma goes before each string but the first, which keeps the whole a valid
        // JSON array.
        pieces.push_back((piece_idx == 0 ? "" : ",") + ("\"" + std::string(length, static_cast<char>('a' + piece_idx % 26)) + "\""));
    }
    pieces.push_back("]");
    return pieces;
}

// The "long" answer, its first pieces given at once and the others written while it is sent, a
// few hundred at a time; with `failing`, the writing fails once a few MB of it are sent.
JsonText json_text_being_written(bool failing)
{
    // The writer outlives this function, so it shares ownership of the pieces and of the position.
    // Copies of it would go on from the same place.
    auto pieces = std::make_shared<std::vector<std::string>>(json_text_pieces("long"));
    std::vector<std::string> beginning(pieces->begin(), pieces->begin() + 5);
    auto next_idx = std::make_shared<std::size_t>(beginning.size());
    // Each call hands out the next pieces, at most 300. Once all 2002 are given it returns an
    // empty list, its sign that the text is complete.
    return JsonText(std::move(beginning), [pieces, next_idx, failing]() -> Result<std::vector<std::string>> {
        // The position runs 5, 305, 605, so two calls succeed and the third fails, after 605
        // pieces in all counting the beginning.
        if (failing && *next_idx > 600)
            return fail("The disk went away.");
        const std::size_t end_idx = std::min(pieces->size(), *next_idx + 300);
        std::vector<std::string> written(pieces->begin() + static_cast<std::ptrdiff_t>(*next_idx),
                                         pieces->begin() + static_cast<std::ptrdiff_t>(end_idx));
        *next_idx = end_idx;
        return written;
    });
}

class BridgeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the assets are built, since both page files are made from the packed
        // bytes and carry the plain length beside them.
        packed = gzip(page);
        assets = std::make_unique<EmbeddedAssets>(
            std::vector<EmbeddedAsset>{{"/assets/index-1a2b.js", "text/javascript", packed, page.size()},
                                       {"/index.html", "text/html; charset=utf-8", packed, page.size()}});
        // Added before the start, so the generated file can be asked for from the first request
        // on.
        ASSERT_TRUE(assets->add_generated("/deployment.js", "text/javascript", "window.ostrelDeployment = {};"));
        BridgeOptions options;
        options.content_security_policy = "default-src 'self'";
        // The bridge can announce an address while a test reads the list, so both sides take the
        // mutex.
        options.announce = [this](const std::string& address) {
            std::lock_guard lock(announced_mutex);
            announced.push_back(address);
        };
        // The command's name picks the kind of answer: bytes, finished JSON text, text still being
        // written, or an import that is held. Other names get their own name and arguments back,
        // which lets a test see what reached the command.
        auto started = BridgeServer::start(*assets, [this](Invocation invocation) {
            // Counted before anything else, so a refused request shows by leaving the number as it
            // was.
            ++calls;
            // std::get throws when the payload is of another kind, so the calls of these tests
            // that reach the dispatcher must carry JSON arguments.
            auto args = std::get<nlohmann::ordered_json>(invocation.payload);
            if (invocation.name == "read_binary_file") {
                // The bytes include zero and 255, which would not survive being handled as a C
                // string or as UTF-8 text.
                invocation.responder->resolve(nlohmann::json::binary({0, 10, 255}));
                return;
            }
            if (invocation.name == "search_workspace_files") {
                const std::string query = args.value("query", "");
                if (query == "written while sent" || query == "failing while sent")
                    invocation.responder->resolve(json_text_being_written(query == "failing while sent"));
                else
                    invocation.responder->resolve(JsonText(json_text_pieces(query)));
                return;
            }
            if (invocation.name == "convert_for_import") {
                // Held for the test to answer, as a long import is; it watches its caller.
                std::lock_guard lock(held_mutex);
                // watch_caller may be unset. The empty token then stands for a caller that cannot
                // be watched, and its stop_possible() is false.
                held_watch = invocation.watch_caller ? invocation.watch_caller() : std::stop_token();
                // Keeping the responder leaves the call unanswered after the dispatcher has
                // returned.
                held = invocation.responder;
                // A stopped import answers, as the real one does once its child is killed.
                stopped_answers.push_back(std::make_unique<std::stop_callback<std::function<void()>>>(
                    held_watch, [responder = held] { responder->reject("stopped"); }));
                // held_watch knows just the latest import. A test with several at once needs this
                // list.
                held_watches.push_back(held_watch);
                return;
            }
            invocation.responder->resolve({{"name", invocation.name}, {"args", args}});
        }, options);
        ASSERT_TRUE(started) << started.error().message();
        server = *started;
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        // The code is taken before it is redeemed, because afterwards the server's address carries
        // a new one.
        spent_code = code_of(server->address());
        // Each test starts with an open session, so its first code is already spent and one new
        // address has been announced.
        auto opened = open_session(spent_code);
        ASSERT_EQ(opened.first, 200) << opened.second;
        token = nlohmann::json::parse(opened.second).at("token").get<std::string>();
    }

    // Takes the rest of the address after "?code=", six characters long. The address must contain
    // that mark, and the code must be its last part.
    static std::string code_of(const std::string& address) { return address.substr(address.find("?code=") + 6); }

    std::pair<int, std::string> open_session(const std::string& code)
    {
        // Status 0 stands for no answer at all, which no real HTTP status can be confused with.
        auto res = client->Post("/session", {{"Origin", origin()}}, nlohmann::json{{"code", code}}.dump(), "application/json");
        return res ? std::pair{res->status, res->body} : std::pair{0, std::string()};
    }

    // The port is asked of the running server, so this can be used only after the start in SetUp.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

    // Built anew for each call, as the token is not known until the session is open.
    httplib::Headers good_headers() const
    {
        return {{"x-ostrel-token", token}, {"Origin", origin()}};
    }

    // An import the page sends as a long call, under its call and page ids.
    httplib::Result post_long_call(const std::string& call, const std::string& page)
    {
        // The two extra headers make it a long call: the bridge replies 202 at once, and the
        // command's answer is fetched later.
        httplib::Headers headers = good_headers();
        headers.emplace("x-ostrel-call", call);
        headers.emplace("x-ostrel-page", page);
        return client->Post("/ipc/convert_for_import", headers, R"({"path":"/a.pdf"})", "application/json");
    }

    // The plain text of the page; `packed` is the same text as gzip, filled in by SetUp.
    std::string page = "<!doctype html><title>Ostrel</title>";
    std::string packed;
    std::unique_ptr<EmbeddedAssets> assets;
    std::shared_ptr<BridgeServer> server;
    std::unique_ptr<httplib::Client> client;
    // How many calls reached the dispatcher. Tests of refusals expect it to stay at zero.
    std::atomic<int> calls{0};
    std::string token;
    // The code that SetUp redeemed, kept to show that it does not work twice.
    std::string spent_code;
    std::mutex announced_mutex;
    std::vector<std::string> announced;
    // Guards the held responder, the latest token and the two lists after them.
    std::mutex held_mutex;
    std::shared_ptr<Responder> held;
    std::stop_token held_watch;
    std::vector<std::stop_token> held_watches;
    // A stop_callback can be neither copied nor moved, hence the pointers. Destroying one
    // unregisters it, so they are kept here until the fixture goes.
    std::vector<std::unique_ptr<std::stop_callback<std::function<void()>>>> stopped_answers;
};

TEST_F(BridgeServerTest, AcceptsTheSessionsOwnCalls)
{
    EXPECT_EQ(token.size(), 64u);
    auto res = client->Post("/ipc/get_setting", good_headers(), R"({"key":"x"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The command's name is the last part of the request path, and the body arrives as its
    // arguments unchanged.
    EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"name", "get_setting"}, {"args", {{"key", "x"}}}}));
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(BridgeServerTest, ArgumentsThatAreNotStrictJsonReachNoCommand)
{
    // A key given twice would otherwise reach the command with one of its values silently dropped.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"key":"a","key":"b"})", "duplicate field `key`"},
        {R"({"key":)", "EOF while parsing"},
    };
    // The answer must give the general sentence as well as the parser's reason, so both are looked
    // for.
    for (const auto& [body, reason] : cases) {
        auto res = client->Post("/ipc/get_setting", good_headers(), body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
        EXPECT_NE(res->body.find("The request body is not valid JSON: "), std::string::npos) << res->body;
        EXPECT_NE(res->body.find(reason), std::string::npos) << res->body;
    }
    // The body is checked before dispatching, so neither case may have run the command.
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(BridgeServerTest, AByteAnswerIsTheBodyItself)
{
    auto res = client->Post("/ipc/read_binary_file", good_headers(), R"({"filePath":"/a.png"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
    // The length is passed because the first byte is zero; built from the literal alone, the
    // string would be empty.
    EXPECT_EQ(res->body, std::string("\x00\x0a\xff", 3));
}

TEST_F(BridgeServerTest, AnAnswerWrittenAsJsonTextIsSentAsItIs)
{
    auto res = client->Post("/ipc/search_workspace_files", good_headers(), R"({"query":"x"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // The three pieces are joined with nothing between them, and the empty one leaves no trace.
    EXPECT_EQ(res->body, "[ {\"z\":1,  \"a\":\"as written\"} ]");

    auto long_answer = client->Post("/ipc/search_workspace_files", good_headers(), R"({"query":"long"})", "application/json");
    ASSERT_TRUE(long_answer);
    EXPECT_EQ(long_answer->status, 200);
    std::string joined;
    for (const std::string& piece : json_text_pieces("long"))
        joined += piece;
    // All the pieces exist before sending starts, so the length can be stated. The answers that
    // are still being written go out in chunks instead.
    EXPECT_EQ(long_answer->get_header_value("Content-Length"), std::to_string(joined.size()));
    // Compared inside EXPECT_TRUE, so that a failure does not print many megabytes of text.
    EXPECT_TRUE(long_answer->body == joined) << "the pieces arrive one after another, whole and in order";
}

// An answer sent while its command writes it goes out in chunks, uncompressed even to a client that
// accepts compression, with the bytes of the whole text; one whose writing fails after its first
// bytes went out ends broken, never as a shorter answer that reads as whole.
TEST_F(BridgeServerTest, AnAnswerSentWhileItIsWrittenArrivesWholeOrBroken)
{
    std::string joined;
    for (const std::string& piece : json_text_pieces("long"))
        joined += piece;
    httplib::Headers headers = good_headers();
    // Offering compression gives meaning to the check below that no Content-Encoding was chosen.
    headers.emplace("Accept-Encoding", "gzip, deflate, br");
    auto whole = client->Post("/ipc/search_workspace_files", headers, R"({"query":"written while sent"})",
                              "application/json");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(whole->has_header("Content-Encoding"));
    EXPECT_TRUE(whole->get_header_value("Content-Type").starts_with("application/json"));
    EXPECT_TRUE(whole->body == joined) << "the pieces arrive one after another, whole and in order";

    std::string received;
    // Built by hand because the receiver keeps the bytes that came before the break, which the
    // failed result would not give.
    httplib::Request failing;
    failing.method = "POST";
    failing.path = "/ipc/search_workspace_files";
    failing.headers = headers;
    failing.set_header("Content-Type", "application/json");
    failing.body = R"({"query":"failing while sent"})";
    failing.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        received.append(data, length);
        // Returning true keeps the download going, so it is the server that ends it.
        return true;
    };
    auto broken = client->send(failing);
    // In a chunked body the end is marked by a final empty chunk. When it does not come, the
    // client reports an error instead of a short success.
    EXPECT_FALSE(broken) << "a body that ended early reads as a broken answer";
    // Some bytes came, but fewer than the whole, and they are a true beginning of it. The failure
    // therefore struck after the head was sent and changed nothing that went before.
    EXPECT_GT(received.size(), 0u);
    EXPECT_LT(received.size(), joined.size());
    EXPECT_TRUE(joined.starts_with(received));

    // The connection that broke is not the bridge's last: the next call is answered.
    auto after = client->Post("/ipc/get_setting", good_headers(), R"({"key":"x"})", "application/json");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(BridgeServerTest, RefusesCallsWithoutTokenFromOtherOriginsOrHosts)
{
    struct Case {
        const char* name;
        httplib::Headers headers;
    };
    std::string port = std::to_string(server->port());
    // The wrong token has the right length and the longer one begins with the right token, so
    // neither property may be enough. The last three carry the valid token and are refused for
    // their Origin or Host alone.
    const Case cases[] = {
        {"no token", {{"Origin", "http://127.0.0.1:" + port}}},
        {"wrong token", {{"x-ostrel-token", std::string(64, '0')}}},
        {"token of another length", {{"x-ostrel-token", token + "0"}}},
        {"another origin", {{"x-ostrel-token", token}, {"Origin", "http://evil.example"}}},
        {"same host, other port", {{"x-ostrel-token", token}, {"Origin", "http://127.0.0.1:1"}}},
        {"rebound host name", {{"x-ostrel-token", token}, {"Host", "evil.example:" + port}}},
    };
    for (const auto& test_case : cases) {
        auto res = client->Post("/ipc/get_setting", test_case.headers, "{}", "application/json");
        ASSERT_TRUE(res) << test_case.name;
        EXPECT_EQ(res->status, 403) << test_case.name;
    }
    // The event stream takes its token from the address rather than from a header, so it is
    // checked separately.
    auto events = client->Get("/events?token=wrong");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 403);
    EXPECT_EQ(calls.load(), 0) << "a refused request must run nothing";
}

TEST_F(BridgeServerTest, ThePrintedCodeOpensOneSessionAndTheNextAddressIsAnnounced)
{
    auto first_code = spent_code;
    {
        // The lock is released before further codes are redeemed. The announcing function takes
        // the same mutex and could otherwise hold up the request that this thread waits for.
        std::lock_guard lock(announced_mutex);
        ASSERT_EQ(announced.size(), 1u) << "the spent code's successor is announced";
        EXPECT_EQ(announced.front(), server->address());
    }
    // Redeeming a code replaces it in the server's address.
    EXPECT_NE(code_of(server->address()), first_code);
    // Three codes that must fail: the spent one, an unknown one of 64 characters, and an empty
    // one.
    for (const std::string& code : {first_code, std::string(64, 'a'), std::string()})
        EXPECT_EQ(open_session(code).first, 403) << "code '" << code << "'";

    // Another origin cannot redeem a code, and a spent code's address holds nothing a page can use.
    auto foreign = client->Post("/session", {{"Origin", "http://evil.example"}},
                                nlohmann::json{{"code", code_of(server->address())}}.dump(), "application/json");
    // The code sent was the current one, so the refusal comes from the Origin.
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    // After the refused try the server's address still carries a code that opens a session.
    auto second = open_session(code_of(server->address()));
    EXPECT_EQ(second.first, 200) << second.second;

    // A connected page may ask for a further code; without a token it may not.
    auto minted = client->Post("/session/code", good_headers(), "{}", "application/json");
    ASSERT_TRUE(minted);
    ASSERT_EQ(minted->status, 200);
    // This code comes in the answer's body, not from the printed address, and opens a session of
    // its own.
    EXPECT_EQ(open_session(nlohmann::json::parse(minted->body).at("code").get<std::string>()).first, 200);
    EXPECT_EQ(client->Post("/session/code", {{"Origin", origin()}}, "{}", "application/json")->status, 403);
    // The check route answers 200 for a token that is in force, which lets a page find out whether
    // its session still holds.
    EXPECT_EQ(client->Post("/session/check", good_headers(), "{}", "application/json")->status, 200);
}

TEST_F(BridgeServerTest, ServesPageFilesCompressedOrPlain)
{
    // As a browser asks: the file is its gzip bytes from memory, not compressed once more.
    client->set_decompress(false);
    // Decompression is switched off in the client, so the headers and the body are seen as they
    // were sent.
    auto compressed = client->Get("/", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->status, 200);
    // Exactly one header is expected, as a second compression on the way out would have to be
    // declared as well.
    EXPECT_EQ(compressed->get_header_value_count("Content-Encoding"), 1u);
    EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "gzip");
    // Equal byte for byte to the stored form, which a fresh compression would not promise.
    EXPECT_EQ(compressed->body, packed);
    EXPECT_EQ(compressed->get_header_value("Content-Security-Policy"), "default-src 'self'");

    // No encoding is asked for here. The assets were given just the packed bytes, so the bridge
    // has to unpack them for this answer.
    auto plain = client->Get("/index.html");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, page);
    EXPECT_EQ(plain->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(BridgeServerTest, APathThatNamesNoFileGetsThePageWithItsHeaders)
{
    // The page routes by itself: a reload on one of its views, or any other name, gets the page.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/settings", "text/html; charset=utf-8"},
        {"/docs", "text/html; charset=utf-8"},
        {"/index", "text/html; charset=utf-8"},
        {"/assets/", "text/html; charset=utf-8"},
        {"/missing.js", "text/html; charset=utf-8"},
        {"/assets/index-1a2b.js/", "text/javascript"},
        {"/assets/index%2D1a2b.js", "text/javascript"},
        {"/deployment.js", "text/javascript"},
    };
    for (const auto& [path, type] : cases) {
        auto res = client->Get(path, {{"Host", str_cat("localhost:", server->port())}});
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        // The last three rows do find their file: a closing slash is ignored, and "%2D" is decoded
        // to "-" before the lookup.
        EXPECT_EQ(res->get_header_value("Content-Type"), type) << path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "default-src 'self'") << path;
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        // The allowed origin follows the name used in the request, so a page opened at localhost
        // is not told 127.0.0.1.
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), str_cat("http://localhost:", server->port())) << path;
    }
}

TEST_F(BridgeServerTest, OnlyTheBuildsNamedFilesAreCachedForAYear)
{
    // The page and the deployment's addresses change under the same name: a browser asks again.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "no-cache"},
        {"/index.html", "no-cache"},
        {"/deployment.js", "no-cache"},
        {"/assets/index-1a2b.js", "public, max-age=31536000, immutable"},
    };
    for (const auto& [path, cache] : cases) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        // The long-lived value is 365 days of 86400 seconds. It suits the file whose name carries
        // a mark of its build, as a changed file would come under another name.
        EXPECT_EQ(res->get_header_value("Cache-Control"), cache) << path;
    }
    // The generated file is served with the text it was added with.
    EXPECT_EQ(client->Get("/deployment.js")->body, "window.ostrelDeployment = {};");
}

TEST_F(BridgeServerTest, CommandAnswersAndRefusalsAreSentUncompressed)
{
    // Left on, the client would unpack a compressed answer by itself, and the test could not tell
    // what was sent.
    client->set_decompress(false);
    // One letter 200000 times shrinks to almost nothing, so a bridge that compressed worthwhile
    // answers would do it here.
    const std::string text(200000, 'a');
    const httplib::Headers headers[] = {
        {{"x-ostrel-token", token}, {"Origin", origin()}, {"Accept-Encoding", "gzip, deflate, br"}},
        {{"x-ostrel-token", token}, {"Origin", origin()}, {"Accept-Encoding", "gzip"}},
    };
    for (const auto& header : headers) {
        auto res = client->Post("/ipc/get_setting", header, nlohmann::json{{"key", text}}.dump(), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(res->has_header("Content-Encoding")) << res->get_header_value("Content-Encoding");
        EXPECT_EQ(nlohmann::json::parse(res->body).at("args").at("key"), text);
    }
    // Sent without a token, so this is the refusal's own path to the client.
    auto refused = client->Post("/ipc/get_setting", {{"Accept-Encoding", "br"}}, "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_FALSE(refused->has_header("Content-Encoding"));
    // The reason is a JSON string, not bare text, so a page can parse refusals and answers alike.
    EXPECT_EQ(nlohmann::json::parse(refused->body), "This request does not carry the session's token.");
}

// The server's end of every connection accepted from this process's client: its local port is the
// bridge's and it has a peer.
std::vector<int> accepted_sockets(int server_port)
{
    std::vector<int> found;
    // Server and client live in this one process, so its table of open descriptors holds both ends
    // of the connection. The /proc folder exists on Linux.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t local_length = sizeof local;
        socklen_t peer_length = sizeof peer;
        // Descriptors that are not sockets, such as plain files, make getsockname fail and are
        // skipped, as are sockets of other address families.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 || local.sin_family != AF_INET)
            continue;
        // Leaves out the client's end, whose local port is a different one. Ports are stored in
        // network byte order, hence ntohs.
        if (ntohs(local.sin_port) != server_port)
            continue;
        // The listening socket has the right port too, but no peer, so this call fails for it and
        // it is not counted.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0)
            found.push_back(fd);
    }
    return found;
}

TEST_F(BridgeServerTest, AKeptAliveConnectionSendsWithoutWaitingAndStaysOpen)
{
    // Without this the client closes its connection after each answer, and no accepted socket
    // would be left to look at.
    client->set_keep_alive(true);
    auto res = client->Post("/ipc/get_setting", good_headers(), R"({"key":"x"})", "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto sockets = accepted_sockets(server->port());
    ASSERT_FALSE(sockets.empty()) << "the kept-alive connection is open on the server's side";
    for (int fd : sockets) {
        int on = 0;
        socklen_t length = sizeof on;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length), 0);
        // TCP_NODELAY turns off the wait that gathers small writes, so a short answer is not held
        // until the client acknowledges the one before.
        EXPECT_NE(on, 0) << "accepted socket " << fd << " delays small writes";
    }

    // The page's calls one after another keep using that one connection.
    auto peer_port = [](int fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? ntohs(peer.sin_port) : 0;
    };
    // With exactly one connection, the comparison after the calls cannot pick the wrong socket.
    ASSERT_EQ(sockets.size(), 1u);
    // The client's port identifies the connection. One opened anew would normally come from
    // another port.
    const auto first_peer = peer_port(sockets.front());
    // Twelve calls in a row, so that a small limit on requests for each connection would show.
    for (int call = 0; call < 12; ++call)
        ASSERT_EQ(client->Post("/ipc/get_setting", good_headers(), R"({"key":"x"})", "application/json")->status, 200);
    auto after = accepted_sockets(server->port());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(peer_port(after.front()), first_peer) << "the connection was closed and opened again";
}

// One kept-alive connection read as the bytes arrive: each answer's head, then its body by its
// length or by its chunks.
class RawConnection {
public:
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed socket or connect is kept as a flag, which the test checks through connected()
        // before it relies on an answer.
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // After ten silent seconds recv gives up, so a server that stops sending makes the test
        // fail instead of hang.
        timeval limit{10, 0};
        if (m_connected)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool connected() const { return m_connected; }
    // True only when the whole text was taken. MSG_NOSIGNAL makes a send to a closed connection
    // return an error instead of ending the test process with SIGPIPE.
    bool send_text(const std::string& text) { return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }

    // The head includes its closing blank line. The body is the content alone, without the chunk
    // sizes.
    struct Answer {
        std::string head;
        std::string body;
    };

    // The next answer; an empty head when the connection ended or stayed silent first.
    Answer read_answer(bool with_body)
    {
        Answer answer;
        // A blank line ends the head, and it may arrive in a later read than the first lines.
        const std::size_t head_end = wait_for("\r\n\r\n", 0);
        if (head_end == std::string::npos)
            return answer;
        answer.head = take(head_end + 4);
        // Used where no body follows the head: the answer to HEAD, and "100 Continue". A
        // Content-Length in a HEAD answer tells of bytes that are never sent.
        if (!with_body)
            return answer;
        if (answer.head.find("Transfer-Encoding: chunked") != std::string::npos) {
            for (;;) {
                const std::size_t line_end = wait_for("\r\n", 0);
                // A connection that ends inside a body gives an empty answer, head included, so
                // half an answer cannot pass for a whole one.
                if (line_end == std::string::npos)
                    return {};
                // The size is hexadecimal and strtoull stops at the first other character, so
                // "1f;x" reads as 31 and the line's end needs no removing.
                const std::size_t length = std::strtoull(take(line_end + 2).c_str(), nullptr, 16);
                // The two extra bytes are the line break after the chunk's data. For the last
                // chunk, of length 0, they are the blank line that closes the body.
                if (!wait_for_bytes(length + 2))
                    return {};
                answer.body += take(length + 2).substr(0, length);
                if (length == 0)
                    return answer;
            }
        }
        const std::size_t length_at = answer.head.find("Content-Length: ");
        // The name with its colon and space is 16 characters long, and the number starts right
        // after them. Without the header the body counts as empty.
        const std::size_t length = length_at == std::string::npos ? 0 : std::strtoull(answer.head.c_str() + length_at + 16, nullptr, 10);
        if (!wait_for_bytes(length))
            return {};
        answer.body = take(length);
        return answer;
    }

private:
    // Adds whatever has arrived to m_pending. False means that the other side closed, an error
    // came, or the ten seconds ran out.
    bool receive_more()
    {
        char buffer[65536];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    std::size_t wait_for(std::string_view mark, std::size_t from)
    {
        // The search starts again at `from` after each read, because the mark can be split between
        // two reads.
        for (std::size_t found; (found = m_pending.find(mark, from)) == std::string::npos;)
            if (!receive_more())
                return std::string::npos;
        return m_pending.find(mark, from);
    }
    // May receive more than `count`; the surplus stays in m_pending for the next step.
    bool wait_for_bytes(std::size_t count)
    {
        while (m_pending.size() < count)
            if (!receive_more())
                return false;
        return true;
    }
    // Removes the bytes from the front. Callers first wait until that many are there, since a
    // shorter m_pending would give a shorter piece.
    std::string take(std::size_t count)
    {
        std::string taken = m_pending.substr(0, count);
        m_pending.erase(0, count);
        return taken;
    }

    int m_fd = -1;
    bool m_connected = false;
    // Bytes received but not yet used. It can already hold the start of the next answer, so it has
    // to last from one read_answer to the next.
    std::string m_pending;
};

// Answers of every kind one after another on one kept-alive connection, each whole and none held
// back: a head without a body (HEAD), a small answer, one in chunks, one of many MB with its length.
TEST_F(BridgeServerTest, AnswersOfEveryKindFollowOneAnotherOnOneConnection)
{
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.connected());
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    // Writes the request out by hand, with the body's true length, and does not ask for the
    // connection to be closed.
    const auto call = [&](const std::string& body) {
        return str_cat("POST /ipc/search_workspace_files HTTP/1.1\r\n", host, "x-ostrel-token: ", token,
                       "\r\nContent-Type: application/json\r\nContent-Length: ", body.size(), "\r\n\r\n", body);
    };
    std::string joined;
    for (const std::string& piece : json_text_pieces("long"))
        joined += piece;

    // The second round puts a HEAD request after the large answer, so each kind is also followed
    // by the next one around.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(connection.send_text("HEAD /index.html HTTP/1.1\r\n" + host + "\r\n"));
        const auto head_only = connection.read_answer(false);
        // A byte too many or too few in an answer would shift all that follows, and the next head
        // would no longer begin with its status line.
        ASSERT_TRUE(head_only.head.starts_with("HTTP/1.1 200")) << "a head without its body is sent too";

        ASSERT_TRUE(connection.send_text(call(R"({"query":"x"})")));
        const auto small = connection.read_answer(true);
        ASSERT_TRUE(small.head.starts_with("HTTP/1.1 200"));
        EXPECT_EQ(small.body, "[ {\"z\":1,  \"a\":\"as written\"} ]");

        // Chunked answers end by their last chunk and not by closing, so the next request can use
        // the same connection.
        ASSERT_TRUE(connection.send_text(call(R"({"query":"written while sent"})")));
        const auto chunked = connection.read_answer(true);
        ASSERT_TRUE(chunked.head.find("Transfer-Encoding: chunked") != std::string::npos) << chunked.head;
        EXPECT_TRUE(chunked.body == joined) << "the chunks hold the whole text, in order";

        ASSERT_TRUE(connection.send_text(call(R"({"query":"long"})")));
        const auto large = connection.read_answer(true);
        ASSERT_TRUE(large.head.starts_with("HTTP/1.1 200"));
        EXPECT_TRUE(large.body == joined) << "the pieces arrive one after another, whole and in order";
    }
}

// A call's body reaches its command the same whichever way it comes: by its length, in pieces, in
// chunks with an extension and a trailer, or after a "100 Continue"; a request whose framing two
// readers could read differently, or whose head is past the bound, is refused and its connection
// closed.
TEST_F(BridgeServerTest, ABodyIsReadWholeWhateverItsFramingAndABadOneIsRefused)
{
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    // Left without its closing blank line, because each case adds its own framing headers and then
    // ends the head.
    const std::string head = "POST /ipc/get_setting HTTP/1.1\r\n" + host + "x-ostrel-token: " + token +
                             "\r\nContent-Type: application/json\r\n";
    // Eleven bytes, the number that the Content-Length lines below state.
    const std::string body = R"({"key":"x"})";
    const nlohmann::json echoed = {{"name", "get_setting"}, {"args", {{"key", "x"}}}};
    struct Case {
        const char* name;
        std::vector<std::string> sent; // written one after another
        const char* first_line;        // of the first answer
        bool continues;                // a "100 Continue" comes before the answer
    };
    // The chunked body is split 4 + 7 = 11 bytes, inside the word "key". The refused cases state
    // the length in two ways, give a size that is no hexadecimal number, or send a header of 40960
    // letters.
    const Case cases[] = {
        {"by its length", {head + "Content-Length: 11\r\n\r\n" + body}, "HTTP/1.1 200 OK", false},
        {"by its length, in pieces", {head + "Content-Length: 11\r\n\r\n{\"ke", "y\":\"", "x\"}"}, "HTTP/1.1 200 OK", false},
        {"in chunks", {head + "Transfer-Encoding: chunked\r\n\r\n4;note=a\r\n{\"ke\r\n7\r\ny\":\"x\"}\r\n0\r\nX-Trailer: 1\r\n\r\n"},
         "HTTP/1.1 200 OK", false},
        {"after 100 Continue", {head + "Expect: 100-continue\r\nContent-Length: 11\r\n\r\n", body}, "HTTP/1.1 200 OK", true},
        {"a length beside chunks", {head + "Content-Length: 11\r\nTransfer-Encoding: chunked\r\n\r\n" + body},
         "HTTP/1.1 400 Bad Request", false},
        {"two lengths", {head + "Content-Length: 11\r\nContent-Length: 12\r\n\r\n" + body}, "HTTP/1.1 400 Bad Request", false},
        {"a chunk size that is no number", {head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"}, "HTTP/1.1 400 Bad Request", false},
        {"a head past its bound", {head + "X-Long: " + std::string(40 * 1024, 'a') + "\r\n\r\n"},
         "HTTP/1.1 431 Request Header Fields Too Large", false},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // Each case gets a connection of its own, since a refused request closes the one it came
        // on.
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.connected());
        for (std::size_t piece_idx = 0; piece_idx < test_case.sent.size(); ++piece_idx) {
            ASSERT_TRUE(connection.send_text(test_case.sent[piece_idx]));
            // The body is held back until the interim answer has come, as a client that sends
            // "Expect: 100-continue" does.
            if (piece_idx == 0 && test_case.continues) {
                EXPECT_TRUE(connection.read_answer(false).head.starts_with("HTTP/1.1 100 Continue"));
            }
            // The short pause makes it likely that the pieces reach the server in separate reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto answer = connection.read_answer(true);
        // Just the status line is compared, without its line break.
        EXPECT_EQ(answer.head.substr(0, answer.head.find("\r\n")), test_case.first_line);
        // Parsing with exceptions turned off gives a discarded value for a bad body. That fails
        // the comparison and does not end the test with an exception.
        if (std::string_view(test_case.first_line) == "HTTP/1.1 200 OK")
            EXPECT_EQ(nlohmann::json::parse(answer.body, nullptr, false), echoed) << answer.body;
        else
            EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << answer.head;
    }
}

TEST_F(BridgeServerTest, DeliversEventsAsServerSentEvents)
{
    std::string received;
    std::atomic<bool> opened{false};
    httplib::Client stream_client("127.0.0.1", server->port());
    // The stream stays open while events come, so it is read on a second thread while this one
    // delivers.
    std::thread reader([&] {
        stream_client.Get("/events?token=" + token, [&](const char* data, size_t length) {
            received.append(data, length);
            opened = true;
            // Returning false ends the request, so the thread finishes as soon as the event has
            // arrived.
            return received.find("fs:changes") == std::string::npos;
        });
    });
    // The first bytes show that the stream is open. Delivering before that could miss it, so the
    // wait lasts up to 100 times 20 ms.
    for (int attempt = 0; attempt < 100 && !opened; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server->deliver("fs:changes", nlohmann::json::array({{{"path", "/a.md"}}}));
    // After the join, `received` belongs to this thread alone and can be read without a lock.
    reader.join();
    EXPECT_NE(received.find(R"(data: {"event":"fs:changes","payload":[{"path":"/a.md"}]})"), std::string::npos)
        << received;
}

TEST_F(BridgeServerTest, ASecondPageSessionIsToldTheFirstIsOpen)
{
    // The client and the text are captured by reference, so they must outlive the returned thread.
    // The marker is copied, since the caller passes a temporary string.
    auto read_until = [this](httplib::Client& stream_client, std::string& received, const std::string& marker) {
        return std::thread([&stream_client, &received, marker, this] {
            stream_client.Get("/events?token=" + token, [&](const char* data, size_t length) {
                received.append(data, length);
                return received.find(marker) == std::string::npos;
            });
        });
    };
    std::string first_text;
    std::string second_text;
    httplib::Client first("127.0.0.1", server->port());
    httplib::Client second("127.0.0.1", server->port());
    auto first_reader = read_until(first, first_text, "done");
    for (int attempt = 0; attempt < 100 && first_text.empty(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Started after the wait for the first stream, because which one counts as second depends on
    // the order of opening.
    auto second_reader = read_until(second, second_text, "bridge:open-elsewhere");
    second_reader.join();
    // Gives the first reader its marker, without which its join would not return.
    server->deliver("done", nullptr);
    first_reader.join();
    EXPECT_NE(second_text.find("bridge:open-elsewhere"), std::string::npos);
    EXPECT_EQ(first_text.find("bridge:open-elsewhere"), std::string::npos) << "the first session is not told";
}

// A page's event stream read on a thread of its own until the test ends it.
class EventStream {
public:
    EventStream(int port, const std::string& token, const std::string& page) : m_client("127.0.0.1", port)
    {
        // Started in the body and not in the initialiser list, because the thread uses the mutex
        // and the text, which are declared after it and must exist by then.
        m_reader = std::thread([this, token, page] {
            m_client.Get("/events?token=" + token + "&page=" + page, [this](const char* data, size_t length) {
                std::lock_guard lock(m_mutex);
                m_received.append(data, length);
                // Once the stream is ended, the next bytes to arrive make the request stop.
                return !m_ended;
            });
        });
        // Returns when the first bytes are there, or after about five seconds, so an event sent
        // after the constructor normally finds the stream open.
        for (int attempt = 0; attempt < 500 && received().empty(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A std::thread destroyed while still joinable ends the process, so the reader is joined here
    // at the latest.
    ~EventStream() { end(); }

    // Gives a copy made under the lock, as the reader may be adding to the text at the same
    // moment.
    std::string received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Waits (a hang's bound) until `text` has come.
    bool wait_for(const std::string& text)
    {
        // 3000 waits of 10 ms make a bound of about thirty seconds.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            if (received().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Closes the stream, as a page that goes away does.
    void end()
    {
        {
            // The lock is dropped before the join below. The reader takes the same mutex for
            // arriving bytes, and the two would otherwise wait for each other.
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        // Closes the socket, which wakes a reader that is waiting for bytes that may not come.
        m_client.stop();
        // After a first end() the thread is no longer joinable, so the destructor may call it
        // again without harm.
        if (m_reader.joinable())
            m_reader.join();
    }

private:
    httplib::Client m_client;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_received;
    bool m_ended = false;
};

// A long call of the page holds no connection: it is taken at once (202), its answer kept until the
// page asks for it once its event stream tells it is there; only that page's session has it, and
// once taken it is gone.
TEST_F(BridgeServerTest, ALongCallIsAnsweredByWayOfThePagesEventStream)
{
    const std::string page = "page-0001";
    const std::string call = "call-0001";
    EventStream stream(server->port(), token, page);
    auto taken = post_long_call(call, page);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 202) << taken->body;
    // Takes the token as an argument, so the same page and call can be asked for from another
    // session.
    const auto ask = [&](const std::string& with_token) {
        auto answer = client->Post("/calls/answer", {{"x-ostrel-token", with_token}, {"x-ostrel-page", page}},
                                   nlohmann::json{{"call", call}}.dump(), "application/json");
        return answer ? std::pair{answer->status, answer->body} : std::pair{0, std::string()};
    };
    // The same status as when the call was taken, so a page that asks too early can tell "not yet"
    // from a refusal.
    EXPECT_EQ(ask(token).first, 202) << "still running";

    std::shared_ptr<Responder> responder;
    {
        // The responder is copied under the lock and used after it, so that resolving does not run
        // while the mutex is held.
        std::lock_guard lock(held_mutex);
        responder = held;
    }
    ASSERT_TRUE(responder);
    responder->resolve(nlohmann::ordered_json{{"markdown", "# A"}});
    // The event names the call and leaves out its answer, which the page then fetches with its
    // token.
    EXPECT_TRUE(stream.wait_for(R"(data: {"event":"bridge:answered","payload":{"call":"call-0001"}})")) << stream.received();

    // Another session (a page of another tab) cannot take it.
    auto minted = client->Post("/session/code", good_headers(), "{}", "application/json");
    ASSERT_TRUE(minted);
    auto other = open_session(nlohmann::json::parse(minted->body).at("code").get<std::string>());
    ASSERT_EQ(other.first, 200);
    const auto other_token = nlohmann::json::parse(other.second).at("token").get<std::string>();
    // The refused request must not use the answer up either: the owner's request below still gets
    // it.
    EXPECT_EQ(ask(other_token).first, 400);

    const auto answered = ask(token);
    EXPECT_EQ(answered.first, 200);
    EXPECT_EQ(nlohmann::json::parse(answered.second), (nlohmann::json{{"markdown", "# A"}}));
    const auto again = ask(token);
    // The first fetch removed the answer, so asking again is treated like asking for a call that
    // was stopped.
    EXPECT_EQ(again.first, 400);
    EXPECT_EQ(nlohmann::json::parse(again.second), "Ostrel stopped this before it finished. Try again.");
}

// A long call whose page gave it up, or whose page is gone (its event stream closed and not
// opened again), stops: what watches its caller is told.
TEST_F(BridgeServerTest, ALongCallNobodyWaitsForStops)
{
    const struct {
        const char* name;
        bool drops; // the page drops the call; else its event stream goes
    } cases[] = {{"dropped by its page", true}, {"its page gone", false}};
    // Gives each case its own page and call ids, so the second does not meet what the first left
    // in the bridge.
    int case_idx = 0;
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const std::string page = "page-000" + std::to_string(case_idx);
        const std::string call = "call-000" + std::to_string(case_idx++);
        EventStream stream(server->port(), token, page);
        auto taken = post_long_call(call, page);
        ASSERT_TRUE(taken);
        ASSERT_EQ(taken->status, 202);
        std::stop_token watch;
        // A default token cannot be stopped, so stop_possible() turns true only when the
        // dispatcher has stored the caller's token.
        for (int attempt = 0; attempt < 500 && !watch.stop_possible(); ++attempt) {
            {
                std::lock_guard lock(held_mutex);
                watch = held_watch;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(watch.stop_possible());
        // While the stream is open and the call is not dropped, the import is left to run.
        EXPECT_FALSE(watch.stop_requested());
        if (test_case.drops)
            client->Post("/calls/drop", {{"x-ostrel-token", token}, {"x-ostrel-page", page}},
                         nlohmann::json{{"call", call}}.dump(), "application/json");
        else
            stream.end();
        // Bounded only against a hang: the page counts as gone a few seconds after its stream.
        for (int attempt = 0; attempt < 3000 && !watch.stop_requested(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(watch.stop_requested());
        std::lock_guard lock(held_mutex);
        held->reject("stopped");
        // Cleared with the token below, so the next case waits for its own import and does not
        // take this one's for it.
        held.reset();
        held_watch = std::stop_token();
    }
}

TEST_F(BridgeServerTest, ALongCallWithoutItsIdsIsRefused)
{
    // The rows break one id each: an empty call id, a page id of a single character, and a call id
    // with a slash.
    const std::pair<const char*, const char*> cases[] = {{"", "page-0001"}, {"call-0001", "x"}, {"call/0001", "page-0001"}};
    for (const auto& [call, page] : cases) {
        auto refused = post_long_call(call, page);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << call << " " << page;
    }
}

// A bridge that stops tells its long calls still running that nobody waits for them: the one on a
// connection of its own and the one answered by way of the event stream.
TEST_F(BridgeServerTest, AStopStopsTheLongCallsStillRunning)
{
    // This request carries no call or page id, so it is not taken with a 202 but holds its
    // connection until the import answers.
    RawConnection held_on_its_connection(server->port());
    const std::string body = R"({"path":"/a.pdf"})";
    ASSERT_TRUE(held_on_its_connection.send_text(str_cat(
        "POST /ipc/convert_for_import HTTP/1.1\r\nHost: 127.0.0.1:", server->port(), "\r\nx-ostrel-token: ", token,
        "\r\nContent-Type: application/json\r\nContent-Length: ", body.size(), "\r\n\r\n", body)));
    // The second import carries both ids, so its connection is free again at once while the
    // command goes on.
    auto taken = post_long_call("call-0001", "page-0001");
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->status, 202);
    // Copies the list under the lock, as the dispatcher may still be adding to it.
    const auto watches = [this] {
        std::lock_guard lock(held_mutex);
        return held_watches;
    };
    // The first request was only sent, not waited for, so the stop must not come before both
    // imports have reached the dispatcher.
    for (int attempt = 0; attempt < 1000 && watches().size() < 2; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(watches().size(), 2u);

    // The callbacks set up in the dispatcher reject both imports when their tokens are stopped, so
    // the call that holds its connection is answered.
    server->stop();
    // Each token is checked, since the two calls wait in different ways and must both be told.
    for (const std::stop_token& watch : watches())
        EXPECT_TRUE(watch.stop_requested());
}

} // namespace
} // namespace ostrel
