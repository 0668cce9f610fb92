// The whole test flavour against the fake hub's own program: the hub's origin and CA reach the
// program only through OSTREL_TEST_HUB_ORIGIN and OSTREL_TEST_HUB_CA_FILE.

#include <csignal>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::hub {
namespace {

using namespace std::chrono_literals;

// Starts the fake hub as a separate process, waits for the origin it prints and then runs the test
// program three times, each with different environment variables. The first run has both origin
// and CA and must find the model, the second lacks the CA, and the third names a plain http
// origin. The hub writes its CA and a record of requests into the temporary folder. That record is
// read last, after the hub has stopped.
TEST(HubProgram, SearchesTheFakeHubNamedByTheTestVariables)
{
    testing::TempDir home;
    // The model has no downloads, pipeline tag or date, so the expected output shows how they are
    // filled in: 0 and null.
    const auto script = home.write("hub.json", R"({"routes": [{"path": "/api/models", "replies": [
        {"status": 200, "json": [{"id": "o/m", "likes": 4, "gated": false}]}]}]})");
    const auto ca = home / "ca.pem";
    const auto record = home / "requests.jsonl";
    testing::BackgroundProcess hub({OSTREL_TEST_BUILD_DIR "/tests/fakes/ostrel_fake_hub", "--script", script.string(), "--ca",
                                    ca.string(), "--record", record.string()});
    // The port is known only from this output. The runs below also rely on the CA file being there
    // by then.
    auto origin = hub.wait_for_output("https://127.0.0.1:", 10s);
    ASSERT_TRUE(origin) << hub.stderr_text();

    const std::map<std::string, std::string> env = {{"OSTREL_TEST_HUB_ORIGIN", *origin}, {"OSTREL_TEST_HUB_CA_FILE", ca.string()}};
    auto found = testing::invoke(home.path().string(), "hf_search_models", {{"query", "tiny model"}}, env);
    ASSERT_EQ(found.exit_code, 0) << found.err;
    EXPECT_NE(found.out.find(R"({"models":[{"id":"o/m","downloads":0,"likes":4,"pipeline_tag":null,"gated":"no",)"
                             R"("last_modified":null}],"next_cursor":null})"),
              std::string::npos)
        << found.out;

    // Without the CA the certificate check fails: nothing is trusted by default.
    auto untrusted = testing::invoke(home.path().string(), "hf_search_models", {{"query", "q"}}, {{"OSTREL_TEST_HUB_ORIGIN", *origin}});
    EXPECT_NE(untrusted.exit_code, 0);
    // Only the start of the address is compared; it shows that the request was meant for the fake
    // hub and failed on the way.
    EXPECT_NE(untrusted.err.find("requesting " + *origin + "/api/models?filter=gguf&search=q&sort=downloads"), std::string::npos)
        << untrusted.out << untrusted.err;

    // The hub is https only, even for the test flavour.
    auto plain = testing::invoke(home.path().string(), "hf_search_models", {{"query", "q"}}, {{"OSTREL_TEST_HUB_ORIGIN", "http://127.0.0.1:9"}});
    // A bad setting has its own exit code, 2, while the failed request above only has to be
    // nonzero.
    EXPECT_EQ(plain.exit_code, 2);
    EXPECT_NE(plain.err.find("OSTREL_TEST_HUB_ORIGIN: the hub is reached over https only"), std::string::npos) << plain.err;

    // Stopped before the record is read, so no line is still to be written.
    EXPECT_EQ(hub.stop(SIGTERM), 0);
    const auto lines = testing::read_text(record);
    // The call gave only a query, so sort, direction and limit here are the defaults.
    EXPECT_NE(lines.find(R"("target":"/api/models?filter=gguf&search=tiny%20model&sort=downloads&direction=-1&limit=30")"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(R"("user_agent":"Quorvane/1.6.1")"), std::string::npos) << lines;
}

} // namespace
} // namespace ostrel::hub
