// The hub's records and name helpers: references, gating, search results, the next-page link,
// split model names, the progress payload and the path-component rule.

#include <gtest/gtest.h>

#include "hub/download_progress.hpp"
#include "hub/hub_records.hpp"
#include "hub/hub_reference.hpp"
#include "hub/hub_search.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel::hub {
namespace {

// Calls the hub's helper functions directly, without a server or fixture, mostly with tables of
// inputs and expected results. The record tests follow the path of a hub answer: strict JSON is
// read into a raw record, which is then summarised and written out as the JSON for the page. They
// compare dumped text, so the order of the keys is checked as well as the values. The other tests
// cover values that go into addresses, file names and folders, where one wrongly accepted
// character matters.
TEST(HubReference, ChecksRunInOrderWithTheirTexts)
{
    struct Case {
        const char* repo;
        const char* revision;
        const char* file;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"owner/model..v2", "main", "model.gguf", ""},
        {"o-1/m_2.x", "refs/pr/1", "sub/dir/Model-Q4_K_M.GGUF", ""},
        {"o/m", "0123456789abcdef0123456789abcdef01234567", "m.gguf", ""},
        {".o/m", "main", "m.gguf", "invalid repo id: .o/m"},
        {"o/.m", "main", "m.gguf", "invalid repo id: o/.m"},
        {"o/m/x", "main", "m.gguf", "invalid repo id: o/m/x"},
        {"/m", "main", "m.gguf", "invalid repo id: /m"},
        {"om", "main", "m.gguf", "invalid repo id: om"},
        {"o/m", "", "m.gguf", "invalid revision: "},
        {"o/m", "a..b", "m.gguf", "invalid revision: a..b"},
        {"o/m", "main ", "m.gguf", "invalid revision: main "},
        {"o/m", "main", "/m.gguf", "invalid GGUF filename: /m.gguf"},
        {"o/m", "main", "a/../m.gguf", "invalid GGUF filename: a/../m.gguf"},
        {"o/m", "main", "m.gguf.part", "invalid GGUF filename: m.gguf.part"},
        {"o/m", "main", "my model.gguf", "invalid GGUF filename: my model.gguf"},
        {"bad", "a..b", "/x", "invalid repo id: bad"}, // the first failure wins
    };
    for (const auto& c : cases) {
        const auto checked = check_hub_reference(c.repo, c.revision, std::string_view(c.file));
        if (*c.refusal == '\0')
            EXPECT_TRUE(checked) << c.repo << " " << c.revision << " " << c.file << ": " << checked.error().message();
        else
            EXPECT_EQ(checked ? std::string("accepted") : checked.error().message(), c.refusal);
    }
    EXPECT_TRUE(check_hub_reference("o/m", "main")); // no file: two checks only
}

TEST(HubRecords, SearchModelsAndGating)
{
    // Dereferences the parse result, so the texts passed in must be valid JSON; what is tested is
    // the reading of the record.
    auto read = [](const char* text) { return read_raw_search_model(*json::parse_strict(text)); };

    // Only `id` is needed. An unknown key such as `private` is ignored, missing counts become 0
    // and missing gating becomes "no".
    const auto bare = read(R"({"id":"o/m","private":false})");
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_EQ(summarize(*bare).to_json().dump(),
              R"({"id":"o/m","downloads":0,"likes":0,"pipeline_tag":null,"gated":"no","last_modified":null})");

    // The keys come in another order than the output's, which shows that the summary sets its own
    // order. `lastModified` becomes `last_modified`.
    const auto full = read(R"({"lastModified":"2025-01-02T03:04:05.000Z","gated":"auto","downloads":7,"likes":3,
                               "pipeline_tag":"text-generation","id":"o/m"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(summarize(*full).to_json().dump(),
              R"({"id":"o/m","downloads":7,"likes":3,"pipeline_tag":"text-generation","gated":"auto",)"
              R"("last_modified":"2025-01-02T03:04:05.000Z"})");

    // Only the exact string "auto" gives auto. Another string, even "Auto", counts as manual, so
    // an unknown kind of gating is never shown as open.
    const std::pair<const char*, const char*> gating[] = {
        {"null", "no"}, {"false", "no"}, {"true", "manual"}, {"\"auto\"", "auto"}, {"\"Auto\"", "manual"}, {"\"manual\"", "manual"},
    };
    for (const auto& [value, shown] : gating) {
        const auto model = read((std::string(R"({"id":"o/m","gated":)") + value + "}").c_str());
        ASSERT_TRUE(model) << value;
        EXPECT_EQ(serialize_gated_status(gated_status(model->gated)), shown) << value;
    }

    // A number is neither a flag nor a name, so the record is refused instead of being read as not
    // gated.
    EXPECT_EQ(read(R"({"id":"o/m","gated":1})").error().message(), kRawGatedMismatch);
    EXPECT_EQ(read(R"({"likes":1})").error().message(), "missing field `id`");
    // Counts must be whole and not negative. A missing count is 0, but an explicit null is
    // refused.
    EXPECT_FALSE(read(R"({"id":"o/m","likes":-1})"));
    EXPECT_FALSE(read(R"({"id":"o/m","downloads":1.5})"));
    EXPECT_FALSE(read(R"({"id":"o/m","likes":null})"));

    // Model information needs no `id`, and unknown card keys such as `tags` are skipped; a licence
    // that is not a string fails the whole record.
    const auto info = read_raw_model_info(*json::parse_strict(R"({"cardData":{"license":"apache-2.0","tags":[]},"gated":true})"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->card_data->license, "apache-2.0");
    EXPECT_EQ(gated_status(info->gated), GatedStatus::Manual);
    EXPECT_FALSE(read_raw_model_info(*json::parse_strict(R"({"cardData":{"license":5}})")));
}

TEST(HubRecords, NextLinkUrl)
{
    // The entry marked next is taken wherever it stands in the list. The parser is strict: rel
    // without quotes or a missing ">" gives nothing, and a malformed first entry hides the good
    // one after it.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"(<https://h/api/models?cursor=abc>; rel="next")", "https://h/api/models?cursor=abc"},
        {R"(<https://h/p1>; rel="prev", <https://h/p3>; rel="next")", "https://h/p3"},
        {R"(<https://h/p1>; rel="prev")", std::nullopt},
        {R"(rel="first", <https://h/p3>; rel="next")", std::nullopt},
        {R"(<https://h/p3>; rel=next)", std::nullopt},
        {R"(<https://h/p3; rel="next")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, next] : cases)
        EXPECT_EQ(next_link_url(header), next) << header;
}

TEST(HubRecords, SplitModelNames)
{
    using Parts = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // Both numbers need the same width, so 001 with 0003 is no split name. Letter case does not
    // matter and folders are ignored. A total of 0 is refused, yet an index of 0 is accepted as
    // {0, 2}. The eleven-digit numbers do not fit the 32-bit parts.
    const std::pair<const char*, Parts> cases[] = {
        {"Model-Q4_K_M-00001-of-00003.gguf", Parts({1, 3})},
        {"dir/sub/MODEL-00003-OF-00003.GGUF", Parts({3, 3})},
        {"m-00000-of-00002.gguf", Parts({0, 2})},
        {"m-1-of-3.gguf", std::nullopt},
        {"m-001-of-0003.gguf", std::nullopt},
        {"m-0a-of-03.gguf", std::nullopt},
        {"m-00001-of-00000.gguf", std::nullopt},
        {"m-00001-of-00003.bin", std::nullopt},
        {"m00001-of-00003.gguf", std::nullopt},
        {"m-99999999999-of-99999999999.gguf", std::nullopt},
        {"model.gguf", std::nullopt},
    };
    for (const auto& [name, parts] : cases)
        EXPECT_EQ(parse_split_gguf_name(name), parts) << name;
}

TEST(HubRecords, QueryEncodingAndSearchAddress)
{
    // A space becomes %20 and not "+", and a real "+" is escaped as %2B, so the two cannot be
    // confused. The characters ~ . _ - stay as they are.
    EXPECT_EQ(percent_encode_query("a b+c/d~e.f_g-h"), "a%20b%2Bc%2Fd~e.f_g-h");
    // Escaping works on bytes: one accented letter in UTF-8 is two bytes and gives two escapes.
    EXPECT_EQ(percent_encode_query("\xC3\xA9"), "%C3%A9");
    HubSite site{"https://hub.test", "hub.test", ""};
    // An empty query keeps its `search=` key.
    EXPECT_EQ(search_address(site, "", "likes", 30),
              "https://hub.test/api/models?filter=gguf&search=&sort=likes&direction=-1&limit=30");
    // An unknown sort falls back to downloads, and a limit of 0 is raised to 1.
    EXPECT_EQ(search_address(site, "q", "trending", 0), "https://hub.test/api/models?filter=gguf&search=q&sort=downloads&direction=-1&limit=1");
    // Sort names are case-sensitive, so "Likes" also falls back to downloads; 500 is cut to the
    // upper limit of 100.
    EXPECT_EQ(search_address(site, "q", "Likes", 500), "https://hub.test/api/models?filter=gguf&search=q&sort=downloads&direction=-1&limit=100");
}

TEST(DownloadProgress, ErrorKeyIsLastAndOnlyWithError)
{
    EXPECT_EQ((DownloadProgress{"m", "Q4", 5, 10, "downloading", std::nullopt}).to_json().dump(),
              R"({"model_id":"m","quant":"Q4","downloaded":5,"total":10,"status":"downloading"})");
    EXPECT_EQ((DownloadProgress{"m", "Q4", 0, 0, "error", "disk full"}).to_json().dump(),
              R"({"model_id":"m","quant":"Q4","downloaded":0,"total":0,"status":"error","error":"disk full"})");
    // The status decides: an error text left on a cancelled download is dropped from the payload.
    EXPECT_EQ((DownloadProgress{"m", "Q4", 0, 0, "cancelled", "stray"}).to_json().dump(),
              R"({"model_id":"m","quant":"Q4","downloaded":0,"total":0,"status":"cancelled"})");
}

TEST(DownloadProgress, SafePathComponents)
{
    // A single dot is allowed anywhere, even in front; only "." alone and two dots in a row are
    // refused below.
    for (const char* good : {"qwen3.5-9b", "Q4_K_M", "a.b", ".hidden"})
        EXPECT_TRUE(is_safe_path_component(good)) << good;
    // Views rather than C strings, because "a\0b" needs its length of 3: as a C string it would
    // end at the NUL and pass as "a".
    for (std::string_view bad : {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("a/b"),
                                 std::string_view("a\\b"), std::string_view("a..b"), std::string_view("a\0b", 3)})
        EXPECT_FALSE(is_safe_path_component(bad)) << bad;
}

} // namespace
} // namespace ostrel::hub
