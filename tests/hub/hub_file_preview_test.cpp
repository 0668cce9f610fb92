// hf_preview_file through the dispatcher against the fake hub: the ten keys for a chat, an
// embedding and an unusable embedding file, the memory fit from the listing's size (none without
// it), the revision's default, and the fetch's failure texts reaching the page.

#include "hub/hub_fixture.hpp"
#include "engine/chat_engine.hpp"
#include "models/gguf_classification.hpp"
#include "support/gguf_writer.hpp"

namespace ostrel::testing {
namespace {

// Builds small GGUF files in memory, stores them in the fake hub and compares what hf_preview_file
// makes of their headers. The constructor sets up the dispatcher and a chat engine with a fixed
// amount of memory, so the fit figures do not depend on the machine. Each test then calls the
// command by name and checks either the answer's JSON or its refusal text.
class HubPreviewTest : public HubTest {
protected:
    HubPreviewTest()
    {
        // Must come first: it creates `app`, which the next statement dereferences to register the
        // chat engine.
        start_commands();
        // 16 GiB of memory, as the chat engine reports it.
        app->services().manage(std::make_shared<engine::ChatEngineHandle>(*app, engine::ChatEngineTimings{}, [] {
            // The first figure is the one that comes back as available_gb 16.0; the 8 GiB shows in
            // no expected answer.
            return Result<platform::SystemMemory>(platform::SystemMemory{16ULL << 30, 8ULL << 30});
        }));
    }
    nlohmann::json preview(const nlohmann::json& args)
    {
        auto answer = call("hf_preview_file", args);
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value.
        // After a refusal the caller still goes on with `answer.value`.
        EXPECT_TRUE(answer.ok) << answer.refusal();
        return answer.value;
    }
};

TEST_F(HubPreviewTest, KindsNamesAndMemoryFit)
{
    hub.add_file("org/Chat-GGUF", "main", "sub/Chat-Q4_K_M.gguf",
                 fakes::HubFile{GgufWriter()
                                    .add("general.architecture", gguf_string("LLaMA"))
                                    .add("LLaMA.context_length", gguf_u32(8192))
                                    .bytes()});
    // Stored under v2 only, so the preview fails if the revision is not passed on. Pooling type 1
    // must come back as "mean".
    hub.add_file("org/nomic-embed-text-GGUF", "v2", "nomic-F16.gguf",
                 fakes::HubFile{GgufWriter()
                                    .add("general.architecture", gguf_string("nomic-bert"))
                                    .add("general.name", gguf_string("Nomic Embed"))
                                    .add("nomic-bert.embedding_length", gguf_u32(768))
                                    .add("nomic-bert.pooling_type", gguf_u32(1))
                                    .bytes()});
    // No pooling type in the header: that alone makes the file unusable, and its length of 384 is
    // then reported as null.
    hub.add_file("org/bert-GGUF", "main", "bert-Q8_0.gguf",
                 fakes::HubFile{GgufWriter()
                                    .add("general.architecture", gguf_string("bert"))
                                    .add("bert.embedding_length", gguf_u32(384))
                                    .bytes()});

    // 4.92 GB at 4.5 bits: 8.747 billion parameters, 4.92 + 4.998 + 1.5 = 11.4 GB of 16: yellow.
    EXPECT_EQ(preview({{"repo", "org/Chat-GGUF"}, {"file", "sub/Chat-Q4_K_M.gguf"}, {"sizeBytes", 4920000000ULL}}),
              nlohmann::json::parse(R"({"kind":"chat","display_name":"Chat","architecture":"LLaMA","quant":"Q4_K_M",
                  "context_length":8192,"dimensions":null,"pooling":null,"prefixes_known":null,"reason":null,
                  "compat":{"required_gb":11.4,"available_gb":16.0,"badge":"yellow"}})"));
    EXPECT_EQ(preview({{"repo", "org/nomic-embed-text-GGUF"}, {"revision", "v2"}, {"file", "nomic-F16.gguf"}}),
              nlohmann::json::parse(R"({"kind":"embedding","display_name":"Nomic Embed","architecture":"nomic-bert",
                  "quant":"F16","context_length":null,"dimensions":768,"pooling":"mean","prefixes_known":true,
                  "reason":null,"compat":null})"));
    // A null revision means main, like a missing one. A size of 0 still gives a memory fit, unlike
    // a missing size.
    auto unusable = preview({{"repo", "org/bert-GGUF"}, {"revision", nullptr}, {"file", "bert-Q8_0.gguf"}, {"sizeBytes", 0}});
    EXPECT_EQ(unusable["kind"], "embedding_unusable");
    EXPECT_EQ(unusable["reason"], std::string(models::kUnusablePoolingReason));
    EXPECT_EQ(unusable["dimensions"], nullptr);
    EXPECT_EQ(unusable["display_name"], "bert");
    // At about one byte per parameter: 0.1 + 0.057 + 1.5 = 1.66, shown as 1.7.
    EXPECT_EQ(unusable["compat"]["required_gb"], 1.7) << "a tiny file counts as 0.1 billion parameters";
}

TEST_F(HubPreviewTest, TheFetchsFailuresReachThePage)
{
    struct Case {
        nlohmann::json args;
        std::string text;
    };
    // The hub holds no files here. Only the first case gets as far as a request, and its address
    // shows the default main; an empty revision is refused, not replaced by the default.
    const Case cases[] = {
        {{{"repo", "org/m"}, {"file", "missing.gguf"}}, "the GGUF header of missing.gguf in org/m failed: not found (HTTP 404 Not Found: the fake hub has no reply for "
                                                           "/org/m/resolve/main/missing.gguf)"},
        {{{"repo", "org/m"}, {"revision", ""}, {"file", "m.gguf"}}, "invalid revision: "},
        {{{"repo", "org/m"}, {"file", "readme.md"}}, "invalid GGUF filename: readme.md"},
    };
    for (const auto& c : cases) {
        auto answer = call("hf_preview_file", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.refusal(), c.text) << c.args.dump();
    }
}

} // namespace
} // namespace ostrel::testing
