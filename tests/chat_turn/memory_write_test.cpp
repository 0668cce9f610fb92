// The memory block written into a real document file: what changes, and a save by the user that
// lands between the read and the write, which must survive.

#include <fstream>

#include <gtest/gtest.h>

#include "chat_turn/answer_memory.hpp"
#include "filesystem/write_guard.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_turn {
namespace {

// Runs the memory code against a real Markdown file in a temporary directory and then reads that
// file back from disk, so the checks cover the bytes written as well as the returned values. The
// fixture supplies one write guard and one document path, and each test chooses the front matter.
// The tests follow the layers: persisting a list of rules, applying the tags found in an answer,
// and the underlying read, update and write when another save interferes.
class MemoryWriteTest : public ::testing::Test {
protected:
    // canonical() resolves symbolic links in the temporary path, so the guard's root and the paths
    // from document() share one spelling. The directory must exist already, or it throws.
    MemoryWriteTest()
    {
        root = std::filesystem::canonical(home.path());
        guard = load_write_guard(root / "gesture-opens.json",
                                 WriteGuardConfig{root / "app-data", std::nullopt,
                                                  [this] { return std::vector<std::string>{root.string()}; }});
    }

    // The file name is fixed, so each call replaces the previous document. The stream is a
    // temporary that closes at the end of its statement, which puts the text on disk before the
    // path is returned.
    std::filesystem::path document(const std::string& text) const
    {
        auto path = root / "doc.md";
        std::ofstream(path) << text;
        return path;
    }

    ::ostrel::testing::TempDir home;
    std::filesystem::path root;
    // Declared after root because the guard's callback reads root through this; members are
    // destroyed in reverse order, so the guard goes first.
    std::unique_ptr<WriteGuard> guard;
};

// Front matter left open on purpose: a test may append an "ostrel:" block before it adds the
// closing "---".
const std::string kHead = "---\nid: d1\ncreated: 2026-01-01T00:00:00Z\nmodified: 2026-01-01T00:00:00Z\n";

TEST_F(MemoryWriteTest, TheRulesOfTheBlock)
{
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::vector<std::string> tags;
        std::optional<std::vector<std::string>> added; // none: no change reported
        std::size_t kept;
    };
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("rule " + std::to_string(i));
    // In the last row ten stored rules and one new one make eleven, and ten remain, while the
    // reported change still names only "new".
    const Case cases[] = {
        {"new and known", {"A"}, {"A", "B"}, std::vector<std::string>{"B"}, 2},
        {"all known: no rewrite", {"A"}, {"A"}, std::nullopt, 1},
        {"the oldest goes beyond ten", ten, {"new"}, std::vector<std::string>{"new"}, 10},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::string yaml = kHead + "ostrel:\n  constraints:\n";
        for (const auto& rule : each.existing)
            yaml += "  - " + rule + "\n";
        const auto path = document(yaml + "---\n\nBody.\n");
        const std::string before = ostrel::testing::read_text(path);
        auto written = persist_memory_constraints(*guard, path, each.tags);
        // Without a new rule the file must stay byte for byte as it was, and there is no result to
        // dereference below.
        if (!each.added) {
            EXPECT_FALSE(written);
            EXPECT_EQ(ostrel::testing::read_text(path), before);
            continue;
        }
        ASSERT_TRUE(written);
        EXPECT_EQ(written->second.constraints.size(), each.kept);
        // The pair holds the block before and after the write; comparing the two yields the rules
        // to report.
        auto change = new_memory_rules(each.tags, written->first.constraints, written->second.constraints);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->added_rules, *each.added);
        EXPECT_EQ(change->rules_before, each.existing);
        EXPECT_TRUE(ostrel::testing::read_text(path).ends_with("---\n\nBody.\n"));
    }
}

TEST_F(MemoryWriteTest, AnswerTagsFillOnlyWhatIsMissingAndCutAnswersGetTheNote)
{
    const auto path = document(kHead + "ostrel:\n  tone: casual\n---\n\nBody.\n");
    const std::string file = path.string();
    // The stored tone is casual and the tag says formal, so only type and language may be filled
    // in. The true argument marks the answer as cut off, which adds the note after both tags are
    // removed.
    auto answered = apply_answer_memory_tags("Sure.\n[CONSTRAINT: Be brief]\n[MEMORY: type=contract, lang=pl, tone=formal]",
                                             file, true, *guard);
    EXPECT_EQ(answered.answer,
              "Sure.\n\n_The answer was cut off at the length limit. Ask to continue, or narrow the question._");
    ASSERT_TRUE(answered.memory_change);
    EXPECT_EQ(answered.memory_change->added_rules, std::vector<std::string>{"Be brief"});
    const std::string text = ostrel::testing::read_text(path);
    EXPECT_NE(text.find("document_type: contract"), std::string::npos) << text;
    EXPECT_NE(text.find("language: pl"), std::string::npos) << text;
    EXPECT_NE(text.find("tone: casual"), std::string::npos) << text;

    ostrel::testing::LogCapture log;
    // The note is a debug record, below the default level.
    log::get("ostrel_lib::services::chat")->set_level(spdlog::level::debug);
    // With no file the tags are still stripped from the answer, but no change is reported.
    auto without_file = apply_answer_memory_tags("Ok.\n[CONSTRAINT: X]", std::nullopt, false, *guard);
    EXPECT_EQ(without_file.answer, "Ok.");
    EXPECT_FALSE(without_file.memory_change);
    EXPECT_TRUE(log.contains("No file_path — memory block not persisted"));
}

TEST_F(MemoryWriteTest, ASaveBetweenTheReadAndTheWriteSurvives)
{
    const auto path = document(kHead + "---\n\nBody.\n");
    const std::string users_save = kHead + "---\n\nThe user's newer body.\n";
    ostrel::testing::LogCapture log;
    // The update runs after the read and before the write: the user's save lands right there.
    auto written = update_memory_block(*guard, path, [&](DocumentMemoryBlock& block) {
        block.constraints.push_back("Rule");
        // Writing back the text read earlier would now replace the user's newer body with the old
        // one.
        std::ofstream(path) << users_save;
    });
    EXPECT_FALSE(written);
    // Equality with the whole save also shows that "Rule" was not merged into it.
    EXPECT_EQ(ostrel::testing::read_text(path), users_save);
    EXPECT_TRUE(log.contains("[Chat] Failed to write memory block to file: "));
}

} // namespace
} // namespace ostrel::chat_turn
