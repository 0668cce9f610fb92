// The memory and constraint tags in the answers real models gave in the lane of real models
// (bench/real_models, captured into tests/fixtures/real_models): wherever a model put its tag, on a
// line of its own, none stays in the text, and a tag with values gives them.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document_memory/memory_markers.hpp"

namespace ostrel::document_memory {
namespace {

TEST(RealRepliesMarkers, NoTagStaysWhereverTheModelPutIt)
{
    std::size_t tagged = 0;
    for (const char* fixture : {"SmolLM3-3B.json", "granite-3.3-2b-instruct.json"}) {
        const auto path = std::filesystem::path(OSTREL_TEST_SOURCE_DIR) / "tests" / "fixtures" / "real_models" / fixture;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no replies of " << fixture << " captured yet: bench/real_models/capture-replies writes them";
        std::ifstream in(path);
        const auto captured = nlohmann::ordered_json::parse(in);
        for (const auto& turn : captured["turns"])
            for (const auto& recorded : turn["replies"]) {
                const auto& content = recorded["reply"]["choices"][0]["message"]["content"];
                if (!content.is_string())
                    continue;
                std::string answer = content.get<std::string>();
                SCOPED_TRACE(std::string(fixture) + ": " + answer);
                // Only tags on a line of their own (or ending the answer) are the model's own.
                if (answer.find("[MEMORY:") == std::string::npos)
                    continue;
                ++tagged;
                const auto marker = extract_memory_markers(answer);
                ASSERT_TRUE(marker);
                EXPECT_EQ(marker->answer.find("[MEMORY:"), std::string::npos);
                EXPECT_TRUE(marker->block.document_type || marker->block.language || marker->block.tone);
                EXPECT_EQ(extract_constraint_markers(marker->answer).answer.find("[CONSTRAINT:"), std::string::npos);
            }
    }
    EXPECT_GT(tagged, 0u) << "the models wrote memory tags in these answers";
}

} // namespace
} // namespace ostrel::document_memory
