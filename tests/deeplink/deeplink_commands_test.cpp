// The deep-link commands through the whole program behind its bridge (`ostrel serve <links>`):
// the links it was launched with drained once into confirmation records, declined and approved
// requests, a download from the loopback web host the test flavour maps its test host name to,
// and start-up setting a broken trust file aside.

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "fakes/fake_web_host.hpp"
#include "support/child_process.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// The fake host answers to this name, and the same name is passed to the program in
// OSTREL_TEST_DEEPLINK_HOST, so the two sides must agree on it.
constexpr const char* kWebHost = "files.example.test";

// Every start of the program wipes the download root in its temporary folder, so each test's
// program gets a temporary folder of its own: another program starting meanwhile cannot remove
// a file this test has yet to read.
std::map<std::string, std::string> own_temp(const TempDir& home, std::map<std::string, std::string> env = {})
{
    // Succeeds when the folder is already there, so a test may call this twice for the same home.
    std::filesystem::create_directories(home / "tmp");
    // Replaces a TMPDIR the caller may have put in the map; the other entries are passed on
    // unchanged.
    env["TMPDIR"] = (home / "tmp").string();
    return env;
}

// Parsing is told not to throw: a malformed body gives a discarded value, which then fails the
// caller's comparison. A status other than 200 is recorded as a failure with the body, but the
// test goes on.
json answer_json(const BridgeAnswer& answer)
{
    EXPECT_EQ(answer.status, 200) << answer.body;
    return json::parse(answer.body, nullptr, false);
}

TEST(DeeplinkCommands, LaunchLinksAreDrainedOnceDeclinedOrDownloaded)
{
    TempDir home;
    fakes::FakeWebHost web({kWebHost});
    // The certificate file is written before the program starts, because the program is given its
    // path in the environment.
    web.write_ca_file((home / "ca.pem").string());
    // The path is scripted in its escaped and its decoded spelling, so the reply is found
    // whichever of the two the fake looks up.
    web.script("/notes/Meeting%20notes.md", {fakes::WebReply::file("# Meeting\n", "text/markdown")});
    web.script("/notes/Meeting notes.md", {fakes::WebReply::file("# Meeting\n", "text/markdown")});
    const std::string served_url = web.origin(kWebHost) + "/notes/Meeting%20notes.md";
    // The address becomes a query value, so its colons, slashes and percent signs are escaped. The
    // percent sign matters most: `%20` becomes `%2520`, which decodes back to `%20`; left alone it
    // would decode to a plain space.
    std::string encoded;
    for (char c : served_url)
        encoded += c == ':' ? std::string("%3A") : c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);

    // Of the three launch links, the `open` one is refused, since imports alone are handled. The
    // drain therefore returns two records, in the order of the links.
    ServedProgram program(home.path(),
                          own_temp(home, {{"OSTREL_TEST_DEEPLINK_HOST", kWebHost}, {"OSTREL_TEST_DEEPLINK_CA_FILE", (home / "ca.pem").string()}}),
                          {"OSTREL://IMPORT?url=https%3A%2F%2Fexample.com%2Fa%20b.pdf", "ostrel://open?x=1",
                           "ostrel://import?url=" + encoded + "&workflow=w"});
    ASSERT_TRUE(program.ready());

    const auto first_drain = program.call("drain_pending_deeplink_imports", json::object());
    const json drained = answer_json(first_drain);
    ASSERT_EQ(drained.size(), 2u) << drained;
    // The order is checked in the raw body because parsing into this JSON type sorts the keys and
    // would lose it.
    EXPECT_LT(first_drain.body.find("\"request_id\""), first_drain.body.find("\"display_url\"")); // snake_case, in this order
    EXPECT_EQ(drained[0]["display_url"], "example.com/a%20b.pdf");
    EXPECT_EQ(drained[1]["display_url"], std::string(kWebHost) + ":" + std::to_string(web.port()) + "/notes/Meeting%20notes.md");
    // The first drain emptied the queue, so a second one returns an empty array and not the same
    // records again.
    EXPECT_EQ(answer_json(program.call("drain_pending_deeplink_imports", json::object())), json::array());

    // Declined: null, and the id is gone for good.
    const std::string declined = drained[0]["request_id"];
    // `json()` is null. A declined id, an id already answered and an id that was never issued all
    // give the same null, not an error.
    EXPECT_EQ(answer_json(program.call("confirm_deeplink_import", {{"requestId", declined}, {"approved", false}})), json());
    EXPECT_EQ(answer_json(program.call("confirm_deeplink_import", {{"requestId", declined}, {"approved", true}})), json());
    EXPECT_EQ(answer_json(program.call("confirm_deeplink_import", {{"requestId", "imp_never"}, {"approved", true}})), json());

    // Approved: the file downloaded from the test host, granted for the run.
    const json path = answer_json(program.call("confirm_deeplink_import", {{"requestId", drained[1]["request_id"]}, {"approved", true}}));
    ASSERT_TRUE(path.is_string()) << path;
    // The file name is the decoded last part of the path, with a space in place of `%20`.
    EXPECT_TRUE(path.get<std::string>().ends_with("/Meeting notes.md")) << path;
    EXPECT_TRUE(path.get<std::string>().starts_with((home / "tmp/ostrel-deeplink-imports-").string())) << path;
    EXPECT_EQ(read_text(path.get<std::string>()), "# Meeting\n");
    // One request in all: the approval led to a single fetch, without a separate probe before it.
    EXPECT_EQ(web.requests().size(), 1u);

    // Missing and mistyped arguments are refused by the dispatcher, naming the key.
    const auto missing = program.call("confirm_deeplink_import", {{"approved", true}});
    EXPECT_NE(missing.status, 200);
    EXPECT_NE(missing.body.find("requestId"), std::string::npos) << missing.body;
    // The text "yes" is not converted to a boolean; the argument must have the right JSON type.
    const auto mistyped = program.call("confirm_deeplink_import", {{"requestId", "imp_x"}, {"approved", "yes"}});
    EXPECT_NE(mistyped.status, 200);
    EXPECT_NE(mistyped.body.find("approved"), std::string::npos) << mistyped.body;
}

// Both links pass the drain, because it does not look at where an address leads. The refusal comes
// on approval, with one message for a literal address and another for a name that resolves to a
// local one.
TEST(DeeplinkCommands, AnOffLimitsAddressIsRefusedWithTheDownloadsMessage)
{
    TempDir home;
    ServedProgram program(home.path(), own_temp(home), {"ostrel://import?url=https%3A%2F%2F127.0.0.1%2Fa.pdf",
                                            "ostrel://import?url=https%3A%2F%2Flocalhost%2Fa.pdf"});
    ASSERT_TRUE(program.ready());
    const json drained = answer_json(program.call("drain_pending_deeplink_imports", json::object()));
    ASSERT_EQ(drained.size(), 2u);
    const auto literal = program.call("confirm_deeplink_import", {{"requestId", drained[0]["request_id"]}, {"approved", true}});
    EXPECT_NE(literal.body.find("Import blocked: the URL points to a private or local address"), std::string::npos) << literal.body;
    const auto name = program.call("confirm_deeplink_import", {{"requestId", drained[1]["request_id"]}, {"approved", true}});
    EXPECT_NE(name.body.find("Import blocked: localhost resolves to a private or local address"), std::string::npos) << name.body;
}

// The environment is the same as in the download test, but the shipped program must ignore it: the
// approval fails and the fake host, though running and scripted, sees no request.
TEST(DeeplinkCommands, TheShippedProgramReadsNoTestHost)
{
    TempDir home;
    fakes::FakeWebHost web({kWebHost});
    web.write_ca_file((home / "ca.pem").string());
    web.script("/a.md", {fakes::WebReply::file("# A\n", "text/markdown")});
    const std::string link = "ostrel://import?url=https%3A%2F%2F" + std::string(kWebHost) + "%3A" + std::to_string(web.port()) + "%2Fa.md";

    // ServedProgram starts whatever OSTREL_BINARY names: here the shipped program, for this test only.
    const std::string testing_binary = ostrel_binary();
    ::setenv("OSTREL_BINARY", OSTREL_TEST_BUILD_DIR "/ostrel", 1);
    // The program is started while OSTREL_BINARY names the shipped build, and the variable is put
    // back straight afterwards.
    ServedProgram program(home.path(),
                          own_temp(home, {{"OSTREL_TEST_DEEPLINK_HOST", kWebHost}, {"OSTREL_TEST_DEEPLINK_CA_FILE", (home / "ca.pem").string()}}),
                          {link});
    ::setenv("OSTREL_BINARY", testing_binary.c_str(), 1);
    // This check comes after the variable is restored, since a failed assertion leaves the test at
    // once and would otherwise pass the changed value on to later tests.
    ASSERT_TRUE(program.ready());
    const json drained = answer_json(program.call("drain_pending_deeplink_imports", json::object()));
    ASSERT_EQ(drained.size(), 1u);
    const auto answer = program.call("confirm_deeplink_import", {{"requestId", drained[0]["request_id"]}, {"approved", true}});
    EXPECT_NE(answer.status, 200) << answer.body;
    EXPECT_TRUE(web.requests().empty());
}

TEST(DeeplinkCommands, TheWebHostProgramServesTheTestFlavour)
{
    // The fake as the browser tests run it: a program of its own, scripted from a file.
    TempDir home;
    // `/r` answers with a redirect to `/doc.html`, so the download has to follow one hop before it
    // gets a body.
    const auto script = home.write("web.json", R"({"routes": [{"path": "/r", "replies": [{"status": 302, "headers": {"Location": "/doc.html"}}]},
        {"path": "/doc.html", "replies": [{"body": "<h1>Hi</h1>", "headers": {"Content-Type": "text/html; charset=utf-8"}}]}]})");
    BackgroundProcess web({OSTREL_TEST_BUILD_DIR "/tests/fakes/ostrel_fake_web_host", "--script", script.string(), "--ca",
                           (home / "ca.pem").string(), "--host", kWebHost, "--record", (home / "requests.jsonl").string()});
    // The host prints its origin once it runs. The test waits for that line because the link needs
    // the port, which is not known beforehand.
    auto origin = web.wait_for_output("https://", std::chrono::seconds(20));
    ASSERT_TRUE(origin);
    // The captured line can end in a line break, which would otherwise become part of the address.
    while (!origin->empty() && (origin->back() == '\n' || origin->back() == '\r'))
        origin->pop_back();
    // This address contains no percent sign, so escaping colons and slashes is enough here.
    std::string encoded;
    for (char c : *origin + "/r")
        encoded += c == ':' ? std::string("%3A") : c == '/' ? std::string("%2F") : std::string(1, c);

    ServedProgram program(home.path(),
                          own_temp(home, {{"OSTREL_TEST_DEEPLINK_HOST", kWebHost}, {"OSTREL_TEST_DEEPLINK_CA_FILE", (home / "ca.pem").string()}}),
                          {"ostrel://import?url=" + encoded});
    ASSERT_TRUE(program.ready());
    const json drained = answer_json(program.call("drain_pending_deeplink_imports", json::object()));
    ASSERT_EQ(drained.size(), 1u);
    const json path = answer_json(program.call("confirm_deeplink_import", {{"requestId", drained[0]["request_id"]}, {"approved", true}}));
    ASSERT_TRUE(path.is_string()) << path;
    // The file is named after the address the redirect led to, not after `/r`.
    EXPECT_TRUE(path.get<std::string>().ends_with("/doc.html")) << path;
    EXPECT_EQ(read_text(path.get<std::string>()), "<h1>Hi</h1>");
    // The host is stopped before its record is read, so the file is no longer being written. It
    // must also end with code 0 on SIGTERM.
    EXPECT_EQ(web.stop(SIGTERM), 0);
    const std::string recorded = read_text(home / "requests.jsonl");
    EXPECT_NE(recorded.find("\"path\":\"/doc.html\""), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"user_agent\":\"Quorvane/1.6.1\""), std::string::npos) << recorded;
}

TEST(DeeplinkCommands, StartUpSetsABrokenTrustFileAsideAndStartsWithDefaults)
{
    TempDir home;
    // The list is never closed, so this is not valid YAML.
    home.write("config/ostrel/deeplink-security.yaml", "default_trust: [always_ask\n");
    const auto broken = invoke(home.path().string(), "get_supported_extensions", json::object(), own_temp(home));
    // A damaged trust file must not keep the program from starting: the command still succeeds,
    // and the file is moved to `.backup` with its content unchanged.
    EXPECT_EQ(broken.exit_code, 0) << broken.err;
    EXPECT_FALSE(std::filesystem::exists(home / "config/ostrel/deeplink-security.yaml"));
    EXPECT_EQ(read_text(home / "config/ostrel/deeplink-security.yaml.backup"), "default_trust: [always_ask\n");

    // An empty YAML document is acceptable and names no settings, so this run must leave the file
    // in place. The backup from the first run is still there and does not get in the way.
    home.write("config/ostrel/deeplink-security.yaml", "---\n");
    const auto defaults = invoke(home.path().string(), "get_supported_extensions", json::object(), own_temp(home));
    EXPECT_EQ(defaults.exit_code, 0) << defaults.err;
    EXPECT_TRUE(std::filesystem::exists(home / "config/ostrel/deeplink-security.yaml")) << "a good file stays";
}

} // namespace
} // namespace ostrel::testing
