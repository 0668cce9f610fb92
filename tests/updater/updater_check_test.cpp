// The update check through the dispatcher, across the feed's answers: an offer from the API
// endpoint, no update (204, or a version not newer), the static manifest when the API endpoint
// fails or answers nonsense, an unreachable first endpoint, and every endpoint failing.

#include <gtest/gtest.h>

#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

using testing::UpdaterRig;

// One row pairs the answers of two endpoints with the result they should lead to. The API's answer
// may be left unset, while the static manifest is set up for every row.
struct CheckCase {
    const char* name;
    int api_status;          // 0: not set (404)
    const char* api_body;    // "{offer}" for a manifest offering 1.7.0; "{same}" offering 1.6.1
    int static_status;
    // When false, a manifest is still served, but its package is listed under "other-arch", so a
    // 200 answer holds nothing for this machine.
    bool static_offer;
    // What the check answers: the offered version, "" for no update, "!" for a refusal.
    const char* expected;
};

TEST(UpdaterCheckTest, ChecksAcrossTheFeedsAnswers)
{
    // A clear "no update" from the API is final: rows two and three have a static manifest
    // offering 1.8.0, yet expect "". Only a failed or unusable API answer lets the 1.8.0 offer
    // through.
    const CheckCase cases[] = {
        {"the API offers a newer version", 200, "{offer}", 0, false, "1.7.0"},
        {"the API has no update", 204, "", 200, true, ""},
        {"the API offers the running version", 200, "{same}", 200, true, ""},
        {"the API fails, the static manifest offers", 500, "", 200, true, "1.8.0"},
        {"the API answers a broken manifest", 200, "{\"version\": ", 200, true, "1.8.0"},
        {"the API's manifest has no package address", 200, "{\"version\":\"1.7.0\",\"signature\":\"x\"}", 200, true, "1.8.0"},
        {"every endpoint fails", 500, "", 404, false, "!"},
        {"the static manifest has no package for this platform", 0, "", 200, false, "!"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // A new rig for each row keeps one row's answers and recorded requests out of the next.
        UpdaterRig rig;
        std::string api_body = test_case.api_body;
        // The table is written before any feed exists, so these markers are swapped here for
        // manifests the row's own feed builds. Other bodies are served as written.
        if (api_body == "{offer}")
            api_body = rig.feed.api_manifest("1.7.0", "c2ln");
        else if (api_body == "{same}")
            api_body = rig.feed.api_manifest("1.6.1", "c2ln");
        if (test_case.api_status != 0)
            rig.feed.answer(rig.api_path(), test_case.api_status, api_body);
        const std::string platform = "linux-" + rig.config().arch;
        rig.feed.answer("/latest.json", test_case.static_status,
                        test_case.static_offer ? rig.feed.static_manifest("1.8.0", platform, "c2ln")
                                               : rig.feed.static_manifest("1.8.0", "other-arch", "c2ln"));

        auto answer = rig.call("check", {{"timeout", 10000}});
        const std::string expected = test_case.expected;
        if (expected == "!") {
            ASSERT_FALSE(answer.ok) << answer.value.dump();
            EXPECT_NE(answer.refusal().find("The update check failed"), std::string::npos) << answer.refusal();
        } else if (expected.empty()) {
            // No update is a successful call with a null value, which keeps it apart from a
            // refusal.
            ASSERT_TRUE(answer.ok) << answer.refusal();
            EXPECT_TRUE(answer.value.is_null()) << answer.value.dump();
        } else {
            ASSERT_TRUE(answer.ok) << answer.refusal();
            ASSERT_TRUE(answer.value.is_object()) << answer.value.dump();
            std::vector<std::string> keys;
            for (const auto& item : answer.value.items())
                keys.push_back(item.key());
            // Comparing vectors checks the order of the keys as well as their names, and an extra
            // key fails too.
            EXPECT_EQ(keys, (std::vector<std::string>{"rid", "version", "currentVersion", "date", "body"}));
            EXPECT_EQ(answer.value["version"], expected);
            EXPECT_EQ(answer.value["currentVersion"], "1.6.1");
            EXPECT_EQ(answer.value["date"], "2026-12-01T10:00:00Z");
            EXPECT_EQ(answer.value["body"], "Fixes and improvements in " + expected);
        }
        // The API endpoint is asked first, for this platform and the running version.
        auto paths = rig.feed.requested_paths();
        // Stops the test here if nothing was requested, since front() on an empty vector is
        // undefined.
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(paths.front(), rig.api_path());
    }
}

TEST(UpdaterCheckTest, AnUnreachableFirstEndpointIsPassedOver)
{
    // A port nothing listens on: a feed started and stopped again.
    std::string closed_origin;
    {
        // The inner block ends the feed's life before the check runs; only its address, copied
        // into the string outside, remains.
        fakes::FakeUpdateFeed gone;
        closed_origin = gone.origin();
    }
    UpdaterRig probe;
    // The closed address comes first, so an offer can only arrive if the check moves on to the
    // second endpoint, served by the other rig's feed.
    UpdaterRig rig({closed_origin + "/updates/{{target}}/{{arch}}/{{current_version}}", probe.feed.origin() + "/latest.json"});
    probe.feed.answer("/latest.json", 200, probe.feed.static_manifest("2.0.0", "linux-" + rig.config().arch, "c2ln"));
    auto answer = rig.call("check", {{"timeout", 10000}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["version"], "2.0.0");
}

TEST(UpdaterCheckTest, OnlyHttpsEndpointsOutsideATestBuild)
{
    UpdaterRig rig;
    // A copy, so switching the flag below leaves the rig's own configuration alone.
    auto config = rig.config();
    config.allow_loopback_http = false;
    EXPECT_FALSE(updater::update_url_allowed(rig.feed.origin() + "/latest.json", config));
    EXPECT_TRUE(updater::update_url_allowed("https://example.com/latest.json", config));
    config.allow_loopback_http = true;
    EXPECT_TRUE(updater::update_url_allowed(rig.feed.origin() + "/latest.json", config));
    // The flag opens plain http for loopback addresses only; another host still needs https.
    EXPECT_FALSE(updater::update_url_allowed("http://example.com/latest.json", config));
}

TEST(UpdaterCheckTest, VersionsCompareAsSemanticVersions)
{
    struct VersionCase {
        const char* a;
        const char* b;
        // The sign of a against b: 1 when a is newer, 0 when equal, -1 when older.
        int order;
    };
    // Numeric parts compare as numbers: 1.10.0 is above 1.9.9, and beta.2 is below beta.10, though
    // as text both would turn round. A pre-release is below its release, a word such as alpha is
    // above a number, and a leading v or a +build part changes nothing.
    const VersionCase cases[] = {
        {"1.7.0", "1.6.1", 1},         {"1.6.1", "1.6.1", 0},     {"v1.10.0", "1.9.9", 1},
        {"2.0.0-beta.1", "2.0.0", -1}, {"2.0.0-beta.2", "2.0.0-beta.10", -1},
        {"2.0.0-alpha", "2.0.0-1", 1}, {"1.6.1+build.5", "1.6.1", 0},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(updater::compare_versions(test_case.a, test_case.b), test_case.order) << test_case.a << " " << test_case.b;
    // Two numbers instead of three, or words for numbers, give a result that tests false.
    EXPECT_FALSE(updater::compare_versions("1.6", "1.6.1"));
    EXPECT_FALSE(updater::compare_versions("one.two.three", "1.6.1"));
}

} // namespace
} // namespace ostrel
