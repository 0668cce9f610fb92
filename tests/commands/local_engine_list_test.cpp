// list_curated_models through the dispatcher on the built-in catalogue: the recommendation and the
// badges at several memory sizes (given to the chat engine, whose figures the list reads), the
// keys an entry writes and leaves out, and installed sidecars counting only for their own pair.

#include <atomic>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/local_engine.hpp"
#include "engine/chat_engine.hpp"
#include "models/model_metadata.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// Asks for the curated model list on a machine whose memory the test chooses. The fixture gives
// the chat engine a memory query that reads total_bytes, so storing a new figure before list() is
// enough to change the machine. entry() and quant() then pick parts out of the answer, and
// install() puts sidecars where the next list() finds them.
constexpr std::uint64_t kGiB = 1ULL << 30;
// 0 stands for a failed memory query.
constexpr std::uint64_t kQueryFails = 0;

class CuratedListTest : public ::testing::Test {
protected:
    CuratedListTest()
    {
        AppPaths paths;
        // install() writes below "data/models/" in the same home, so the two paths have to stay in
        // step.
        paths.data_dir = home / "data";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        // Reads total_bytes at each query and not once at construction, so a test can change the
        // memory between two lists. The lambda captures this, so the fixture must outlive the
        // engine.
        auto memory = [this]() -> Result<platform::SystemMemory> {
            if (total_bytes.load() == kQueryFails)
                return fail("reading /proc/meminfo: no such file");
            // The second figure is half the total, but the list goes by the total: 16 GiB is
            // expected as available_gb 16.0, not 8.0.
            return platform::SystemMemory{total_bytes.load(), total_bytes.load() / 2};
        };
        app->services().manage(std::make_shared<engine::ChatEngineHandle>(*app, engine::ChatEngineTimings{}, memory));
        CommandHandlers handlers;
        bind_local_engine_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }
    ~CuratedListTest() override
    {
        // The dispatcher was built on *app, so it goes first; the app goes before the temporary
        // folder it works in.
        dispatcher.reset();
        app.reset();
    }

    nlohmann::json list()
    {
        auto answer = dispatch_and_wait(*dispatcher, "list_curated_models", nlohmann::json::object());
        EXPECT_TRUE(answer.ok) << answer.refusal();
        return answer.value;
    }
    // Returns a reference into `list`, so the caller has to keep the answer in a variable for as
    // long as the entry is used.
    static const nlohmann::json& entry(const nlohmann::json& list, const std::string& id)
    {
        for (const auto& model : list["models"])
            if (model["id"] == id)
                return model;
        // Static, so that the reference returned for a missing entry stays valid after the call;
        // the failure is recorded next to it.
        static const nlohmann::json none;
        ADD_FAILURE() << "no entry " << id;
        return none;
    }
    // Like entry(), this refers into `list`, and the name has to match exactly.
    static const nlohmann::json& quant(const nlohmann::json& list, const std::string& id, const std::string& name)
    {
        for (const auto& q : entry(list, id)["quants"])
            if (q["quant"] == name)
                return q;
        static const nlohmann::json none;
        ADD_FAILURE() << "no quant " << id << " " << name;
        return none;
    }
    // The folder is free to differ from the id. Without a kv_bytes_per_token the sidecar carries
    // no KV figure of its own.
    void install(const std::string& folder, const std::string& id, const std::string& quant,
                 std::optional<std::uint64_t> kv_bytes_per_token)
    {
        models::ModelMetadata metadata;
        metadata.id = id;
        metadata.display_name = id;
        metadata.quant = quant;
        metadata.kv_bytes_per_token = kv_bytes_per_token;
        metadata.sha256 = "00";
        metadata.downloaded_at = "2026-01-01T00:00:00Z";
        auto sidecar = home / ("data/models/" + folder + "/" + quant + ".json");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(models::write_model_metadata(sidecar, metadata));
        home.write("data/models/" + folder + "/" + quant + ".gguf", "GGUF");
    }

    TempDir home;
    // Tests that set nothing run with these 16 GiB.
    std::atomic<std::uint64_t> total_bytes{16 * kGiB};
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(CuratedListTest, RecommendationAndBadgesFollowTheMachinesMemory)
{
    // qwen3.5-9b Q4_K_M: 9 x 4.5 / 8 + 32768 x 8192 / 2^30 + 1.5 = 6.8125 GB.
    struct Case {
        std::uint64_t total_bytes;
        // Null stands for no recommendation at all.
        nlohmann::json recommended;
        const char* qwen_badge;
        double available_gb;
    };
    // An exact fit still counts: 6 + 13/16 = 6.8125 GiB gives orange and a recommendation, while 1
    // MiB less gives red and none. Both are shown as 6.8, so the badge is worked out from the
    // unrounded figures.
    const Case cases[] = {
        {16 * kGiB, "qwen3.5-9b", "green", 16.0},
        {8 * kGiB, "qwen3.5-9b", "yellow", 8.0},
        {6 * kGiB + 13 * kGiB / 16, "qwen3.5-9b", "orange", 6.8}, // exactly the estimate
        {6 * kGiB + 13 * kGiB / 16 - (1ULL << 20), nullptr, "red", 6.8},
        {24 * kGiB, "gpt-oss-20b", "green", 24.0},
        {128 * kGiB, "gpt-oss-120b", "green", 128.0},
        {kQueryFails, nullptr, "red", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total_bytes);
        // Has to be stored before list(), which runs the memory query.
        total_bytes = c.total_bytes;
        auto answer = list();
        EXPECT_EQ(answer["recommended_model_id"], c.recommended);
        const auto& qwen = quant(answer, "qwen3.5-9b", "Q4_K_M");
        EXPECT_EQ(qwen["compat"]["badge"], c.qwen_badge);
        // The need does not depend on the machine: 6.8125 is rounded to 6.8 in every row, also
        // when the query fails.
        EXPECT_EQ(qwen["compat"]["required_gb"], 6.8);
        EXPECT_EQ(qwen["compat"]["available_gb"], c.available_gb);
        // Only the row with the failed query goes on, to check that every quantisation of every
        // model is red.
        if (c.total_bytes != kQueryFails)
            continue;
        for (const auto& model : answer["models"])
            for (const auto& q : model["quants"])
                EXPECT_EQ(q["compat"]["badge"], "red") << model["id"];
    }
}

TEST_F(CuratedListTest, EntriesLeaveOutWhatTheCatalogueDoesNotKnow)
{
    auto answer = list();
    EXPECT_EQ(answer["models"].size(), 9u);
    const auto& gpt = entry(answer, "gpt-oss-20b");
    EXPECT_EQ(gpt["output_capabilities"], nlohmann::json::array()) << "measured, and nothing was reliable";
    EXPECT_EQ(gpt["playbook_check"], "unsupported");
    EXPECT_EQ(gpt["active_param_billions"], 3.6);
    EXPECT_EQ(gpt["param_billions"], 20.9);
    EXPECT_EQ(entry(answer, "qwen3.5-35b-a3b")["playbook_check"], "supported");
    const auto& mistral = entry(answer, "mistral-small-3.2-24b");
    // What is not known is left out altogether, while the empty array above is a known result. The
    // page can tell the two apart only by the key's presence.
    for (const char* absent : {"active_param_billions", "output_capabilities", "playbook_check"})
        EXPECT_FALSE(mistral.contains(absent)) << absent;
    // The exact number of keys also catches one that is added without a check of its own.
    EXPECT_EQ(mistral.size(), 13u);
    EXPECT_EQ(entry(answer, "bge-m3")["role"], "embedding");
    EXPECT_EQ(quant(answer, "mistral-small-3.2-24b", "Q4_K_M").size(), 5u);
}

TEST_F(CuratedListTest, AnInstalledSidecarCountsOnlyForItsOwnModelAndQuantisation)
{
    // Taken before any sidecar exists, as the measure for what must stay the same.
    auto before = list();
    // A KV figure of 2 MiB per token makes the recommended quantisation red on 16 GiB ...
    install("a", "qwen3.5-9b", "Q4_K_M", 2ULL << 20);
    // Marks Q8_0 as downloaded but brings no KV figure, so its compat must not move.
    install("b", "qwen3.5-9b", "Q8_0", std::nullopt);
    install("c", "Granite-4.1-8B", "Q4_K_M", 1); // another id, by its letter case
    // The same app and dispatcher are used, so the sidecars are picked up without a restart.
    auto after = list();

    const auto& q4 = quant(after, "qwen3.5-9b", "Q4_K_M");
    EXPECT_TRUE(q4["downloaded"]);
    // The 16 is the sidecar's figure over the context: 2 MiB x 8192 tokens = 16 GiB. The sum of
    // 22.5625 is rounded to 22.6 and exceeds the 16 GiB of the machine.
    EXPECT_EQ(q4["compat"]["required_gb"], 22.6); // 5.0625 + 16 + 1.5
    EXPECT_EQ(q4["compat"]["badge"], "red");
    const auto& q8 = quant(after, "qwen3.5-9b", "Q8_0");
    EXPECT_TRUE(q8["downloaded"]);
    EXPECT_EQ(q8["compat"], quant(before, "qwen3.5-9b", "Q8_0")["compat"]) << "no KV figure: the catalogue's";
    // Ids are compared with their letter case, so the whole entry, KV figure and downloaded flag
    // included, stays as it was.
    EXPECT_EQ(quant(after, "granite-4.1-8b", "Q4_K_M"), quant(before, "granite-4.1-8b", "Q4_K_M"));
    EXPECT_FALSE(quant(after, "granite-4.1-8b", "Q4_K_M")["downloaded"]);
    // ... while the recommendation reads the catalogue's figure only.
    EXPECT_EQ(after["recommended_model_id"], "qwen3.5-9b");
}

} // namespace
} // namespace ostrel::testing
