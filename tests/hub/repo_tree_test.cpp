// fetch_repo_tree against the fake hub: which entry gives the checksum, the listing's decoding,
// and the failure texts.

#include <gtest/gtest.h>

#include "hub/hub_clients.hpp"
#include "hub/repo_tree.hpp"
#include "hub_fixture.hpp"

namespace ostrel::hub {
namespace {

using fakes::ScriptedReply;
using nlohmann::json;

class RepoTreeTest : public testing::HubTest {
protected:
    static constexpr const char* kTree = "/api/models/o/r/tree/main";

    Result<std::optional<std::string>> fetch(const std::string& file, const std::optional<std::string>& token = std::nullopt)
    {
        return fetch_repo_tree(*build_download_client(site), site, "o/r", "main", file, token);
    }
};

TEST_F(RepoTreeTest, PicksTheExactPathBeforeASuffixMatch)
{
    const json lfs_a = {{"oid", "aaa"}, {"size", 1}};
    struct Case {
        json listing;
        std::string file;
        std::optional<std::string> checksum;
        std::string refusal;
    } cases[] = {
        {json::array({{{"path", "sub/model.gguf"}, {"lfs", lfs_a}}}), "model.gguf", "aaa", ""},
        {json::array({{{"path", "old/model.gguf"}, {"lfs", {{"oid", "old"}}}}, {{"path", "model.gguf"}, {"lfs", {{"oid", "new"}}}}}),
         "model.gguf", "new", ""},
        {json::array({{{"path", "a/model.gguf"}, {"lfs", {{"oid", "a"}}}}, {{"path", "b/model.gguf"}, {"lfs", {{"oid", "b"}}}}}),
         "model.gguf", "a", ""},
        {json::array({{{"path", "m.gguf"}, {"lfs", nullptr}}}), "m.gguf", std::nullopt, ""},
        {json::array({{{"path", "m.gguf"}, {"type", "file"}, {"oid", "top"}, {"size", 5}}}), "m.gguf", std::nullopt, ""},
        {json::array({{{"path", "xmodel.gguf"}, {"lfs", lfs_a}}}), "model.gguf", std::nullopt,
         "file 'model.gguf' not found in repo 'o/r' \u2014 check the catalogue"},
        {json::array({{{"type", "file"}}}), "m.gguf", std::nullopt, "parsing HF tree"},
        {json::array({{{"path", "m.gguf"}, {"lfs", {{"size", 1}}}}}), "m.gguf", std::nullopt, "parsing HF tree"},
        {json::object({{"path", "m.gguf"}}), "m.gguf", std::nullopt, "parsing HF tree"},
    };
    for (const auto& c : cases) {
        hub.script(kTree, {ScriptedReply::json(200, c.listing)});
        const auto got = fetch(c.file);
        if (c.refusal.empty()) {
            ASSERT_TRUE(got) << c.listing << ": " << got.error().message();
            EXPECT_EQ(*got, c.checksum) << c.listing;
        } else {
            EXPECT_EQ(got ? std::string("found") : got.error().message(), c.refusal) << c.listing;
        }
    }
    EXPECT_EQ(hub.requests().back().target, "/api/models/o/r/tree/main?recursive=true");
}

TEST_F(RepoTreeTest, StatusTokenAndRawEntries)
{
    hub.script(kTree, {ScriptedReply::json(500, {}), ScriptedReply::json(404, {}), ScriptedReply::json(200, json::array())});
    EXPECT_EQ(fetch("m.gguf").error().message(),
              "the file listing of o/r at main failed: the hub is unavailable \u2014 try again later (HTTP 500 Internal Server Error)");
    EXPECT_EQ(fetch("m.gguf").error().message(), "the file listing of o/r at main failed: not found (HTTP 404 Not Found)");
    hub.clear_requests();
    EXPECT_FALSE(fetch("m.gguf", std::string("")));
    EXPECT_FALSE(hub.requests().back().authorization);
    EXPECT_FALSE(fetch("m.gguf", std::string("tok")));
    EXPECT_EQ(hub.requests().back().authorization, "Bearer tok");

    const auto raw = read_raw_tree_entries(R"([{"path":"a.gguf"},{"path":"b.gguf","size":9,"lfs":{"oid":"x"}}])");
    ASSERT_TRUE(raw) << raw.error().message();
    EXPECT_EQ((*raw)[0].size, 0u);
    EXPECT_FALSE((*raw)[0].lfs);
    EXPECT_EQ((*raw)[1].size, 9u);
    EXPECT_EQ((*raw)[1].lfs->size, 0u);
    EXPECT_FALSE(read_raw_tree_entries(R"([{"path":"a","size":-1}])"));
    EXPECT_FALSE(read_raw_tree_entries(R"([{"path":"a","size":1.5}])"));

    // No reply at all.
    HubSite closed = site;
    closed.origin = "https://127.0.0.1:1";
    EXPECT_EQ(fetch_repo_tree(*build_download_client(closed), closed, "o/r", "main", "m.gguf", std::nullopt).error().message(),
              "fetching tree for o/r");
}

} // namespace
} // namespace ostrel::hub
