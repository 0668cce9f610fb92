// The whole program behind its bridge: only the test flavour takes the loopback update feed and the
// test's key from its environment. `ostrel-testing` finds the offer there and downloads and verifies
// it; the shipped `ostrel`, given the same environment, never asks the loopback feed. A program
// without an update key asks no host at all.

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/served_program.hpp"
#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

using Json = nlohmann::ordered_json;

// Percent-encodes each byte that is not alphanumeric, '_' or '-', so an operation name fits into
// one URL path segment. ':' is 0x3A: its high four bits give '3' and its low four 'A', so
// "plugin:updater|check" becomes "plugin%3Aupdater%7Ccheck".
std::string url_encoded(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // isalnum is undefined for negative values other than EOF, hence the cast. Below, the
        // shift may carry the sign into the upper bits, and the mask with 15 keeps the table index
        // within 0 to 15.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
            out += c;
        else
            out += str_cat("%", std::string(1, "0123456789ABCDEF"[(c >> 4) & 15]), std::string(1, "0123456789ABCDEF"[c & 15]));
    }
    return out;
}

testing::BridgeAnswer operation(const testing::ServedProgram& program, const std::string& name, const Json& args)
{
    return program.post(url_encoded(name), args.dump());
}

// Runs `body` with OSTREL_BINARY naming `binary`, then puts the variable back.
template <class Body>
void with_binary(const std::string& binary, Body body)
{
    // Copied into a string because the setenv that follows may invalidate the pointer getenv
    // returned. An unset variable is saved as empty text.
    const std::string saved = std::getenv("OSTREL_BINARY") ? std::getenv("OSTREL_BINARY") : "";
    ::setenv("OSTREL_BINARY", binary.c_str(), 1);
    // A failed ASSERT inside the body returns from the lambda alone, so the variable is still put
    // back and the calling test goes on.
    body();
    ::setenv("OSTREL_BINARY", saved.c_str(), 1);
}

TEST(UpdaterProgramTest, OnlyTheTestFlavourReadsTheLoopbackFeedAndKey)
{
    fakes::FakeUpdateFeed feed;
    fakes::MinisignTestSigner signer;
    const std::string package = testing::zip_of({{"ostrel-testing", "new program"}});
    feed.set_package(package);
    // Only the static manifest gets an answer here, so the offer has to come from the second place
    // the program asks. The signature covers the same bytes that set_package serves; if the two
    // differed, the download could not verify.
    feed.answer("/latest.json", 200,
                feed.static_manifest("1.7.0", "linux-" + updater::machine_arch(), signer.sign(package)));
    // Both comma-separated entries name the one feed, so a request to either is counted in the
    // same list of paths.
    const std::map<std::string, std::string> env = {{"OSTREL_TEST_UPDATE_ORIGINS", feed.origin() + "," + feed.origin()},
                                                    {"OSTREL_TEST_UPDATE_PUBKEY", signer.public_key()}};

    testing::TempDir home;
    testing::ServedProgram testing_program(home.path(), env);
    ASSERT_TRUE(testing_program.ready());
    auto check = operation(testing_program, "plugin:updater|check", {{"timeout", 10000}});
    ASSERT_EQ(check.status, 200) << check.body;
    auto handle = Json::parse(check.body);
    // An offer is a JSON object carrying the rid that the download needs; an answer of another
    // type means nothing was offered.
    ASSERT_TRUE(handle.is_object()) << check.body;
    EXPECT_EQ(handle["version"], "1.7.0");
    auto download = operation(testing_program, "plugin:updater|download", {{"rid", handle["rid"]}});
    EXPECT_EQ(download.status, 200) << download.body;
    // Counted after the download and before the shipped program starts, so any growth by the end
    // of the test can only come from the shipped one.
    const auto asked = feed.requested_paths().size();
    EXPECT_GE(asked, 3u) << "the API endpoint, the static manifest and the package";

    // The shipped program is expected in the same folder as the test flavour's binary; both must
    // be built before this test runs.
    const std::string shipped = (std::filesystem::path(testing::ostrel_binary()).parent_path() / "ostrel").string();
    with_binary(shipped, [&] {
        testing::TempDir other_home;
        testing::ServedProgram shipped_program(other_home.path(), env);
        ASSERT_TRUE(shipped_program.ready());
        auto shipped_check = operation(shipped_program, "plugin:updater|check", {{"timeout", 3000}});
        // The status is left open: a refusal passes as well as an answer without an offer, as long
        // as the body is JSON and not an object.
        EXPECT_EQ(Json::parse(shipped_check.body).is_object(), false) << shipped_check.body;
    });
    EXPECT_EQ(feed.requested_paths().size(), asked) << "the shipped program asked the loopback feed";
}

TEST(UpdaterProgramTest, AProgramWithoutAKeyAsksNoHost)
{
    fakes::FakeUpdateFeed feed;
    // The origin is given but the key is left out, so the missing key is the one thing that keeps
    // the test flavour from asking this feed.
    const std::map<std::string, std::string> env = {{"OSTREL_TEST_UPDATE_ORIGINS", feed.origin()}};
    const std::string shipped = (std::filesystem::path(testing::ostrel_binary()).parent_path() / "ostrel").string();
    for (const std::string& binary : {testing::ostrel_binary(), shipped}) {
        SCOPED_TRACE(binary);
        with_binary(binary, [&] {
            testing::TempDir home;
            testing::ServedProgram program(home.path(), env);
            ASSERT_TRUE(program.ready());
            auto can_update = operation(program, "plugin:updater|can_update", Json::object());
            ASSERT_EQ(can_update.status, 200) << can_update.body;
            EXPECT_EQ(Json::parse(can_update.body), false);
            auto check = operation(program, "plugin:updater|check", {{"timeout", 3000}});
            // Without a key the check has to fail with an error that names the endpoints; an
            // ordinary "no update" answer would not pass.
            EXPECT_NE(check.status, 200);
            EXPECT_NE(check.body.find("no update endpoints"), std::string::npos) << check.body;
        });
    }
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(feed.requested_paths().empty()) << feed.requested_paths().front();
}

// The counterpart of the test above: adding the key alone turns can_update to true. The feed has
// no manifest set, so the answer cannot rest on an offer.
TEST(UpdaterProgramTest, TheTestFlavourWithItsKeyCanUpdate)
{
    fakes::FakeUpdateFeed feed;
    fakes::MinisignTestSigner signer;
    testing::TempDir home;
    testing::ServedProgram program(home.path(), {{"OSTREL_TEST_UPDATE_ORIGINS", feed.origin()},
                                                 {"OSTREL_TEST_UPDATE_PUBKEY", signer.public_key()}});
    ASSERT_TRUE(program.ready());
    auto can_update = operation(program, "plugin:updater|can_update", Json::object());
    ASSERT_EQ(can_update.status, 200) << can_update.body;
    EXPECT_EQ(Json::parse(can_update.body), true);
}

} // namespace
} // namespace ostrel
