// The outline and section commands through the dispatcher on real files: the outline of the body
// after the front matter, every way of naming a section, what a section spans, and the refusals,
// among them the rule that only documents are read and never the system's own files.

#include <gmock/gmock.h>

#include "documents/commands_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDocument = "---\n"
                                  "title: Contract\n"
                                  "notes: |\n"
                                  "  # Not a heading\n"
                                  "---\n"
                                  "\n"
                                  "# 1. Scope\n"
                                  "scope text\n"
                                  "## Terms\n"
                                  "terms text\n"
                                  "### Terms detail\n"
                                  "detail\n"
                                  "## Terms\n"
                                  "second terms\n"
                                  "# Annex\n"
                                  "annex text\n";

class OutlineCommandsTest : public CommandsFixture {
protected:
    OutlineCommandsTest() { file = home.write("workspace/contract.md", kDocument); }

    std::string section(const std::string& reference)
    {
        return answer("get_document_section", {{"path", file.string()}, {"section", reference}}).get<std::string>();
    }

    fs::path file;
};

TEST_F(OutlineCommandsTest, TheOutlineListsTheBodysHeadings)
{
    const auto outline = answer("get_document_outline", {{"path", file.string()}});
    ASSERT_EQ(outline.size(), 5u) << outline.dump();
    EXPECT_EQ(outline[0], nlohmann::json({{"anchor", outline[0]["anchor"]}, {"doc_number", "1"}, {"level", 1},
                                          {"title", "1. Scope"}}));
    EXPECT_EQ(outline[1]["title"], "Terms");
    EXPECT_TRUE(outline[1]["doc_number"].is_null());
    EXPECT_NE(outline[1]["anchor"], outline[3]["anchor"]); // two headings "Terms", two anchors
    EXPECT_EQ(outline[2]["level"], 3);

    home.write("workspace/only-front.md", "---\ntitle: x\n---\n\nplain text\n");
    EXPECT_EQ(answer("get_document_outline", {{"path", (workspace() / "only-front.md").string()}}),
              nlohmann::json::array());
}

TEST_F(OutlineCommandsTest, ASectionIsFoundByAnchorOrTitleAndSpansItsSubsections)
{
    const auto outline = answer("get_document_outline", {{"path", file.string()}});
    const std::string terms_anchor = outline[1]["anchor"];
    const std::string second_terms_anchor = outline[3]["anchor"];
    const std::string expected_terms = "## Terms\nterms text\n### Terms detail\ndetail\n";

    for (const std::string& reference : {terms_anchor, "#" + terms_anchor, "  ##" + terms_anchor + " ",
                                        std::string("TERMS"), std::string("  terms  ")}) {
        EXPECT_EQ(section(reference), expected_terms) << reference;
    }
    EXPECT_EQ(section(second_terms_anchor), "## Terms\nsecond terms\n");
    EXPECT_EQ(section("Annex"), "# Annex\nannex text\n"); // the last section runs to the end
    EXPECT_EQ(section(outline[0]["anchor"]).substr(0, 11), "# 1. Scope\n");
}

TEST_F(OutlineCommandsTest, Refusals)
{
    EXPECT_EQ(refusal("get_document_section", {{"path", file.string()}, {"section", "  Missing part "}}),
              "Section Missing part is no longer in that document");
    EXPECT_EQ(refusal("get_document_section", {{"path", file.string()}, {"section", " ## "}}),
              "Section ## is no longer in that document");
    EXPECT_EQ(refusal("get_document_section", {{"path", file.string()}}),
              "invalid args `section` for command `get_document_section`: command get_document_section missing "
              "required key section");

    for (const std::string path : {"virtual://1700000000-1", "ostrel://legacy", "docs://manual"})
        EXPECT_EQ(refusal("get_document_outline", {{"path", path}}), "This document has no file on disk");
    EXPECT_EQ(refusal("get_document_outline", {{"path", (workspace() / "missing.md").string()}}),
              "Could not read that document");
    home.write("workspace/binary.md", std::string("\xff\xfe\x00", 3));
    EXPECT_EQ(refusal("get_document_outline", {{"path", (workspace() / "binary.md").string()}}),
              "Could not read that document");
}

TEST_F(OutlineCommandsTest, OnlyDocumentsAreReadAndNeverTheSystemsOwnFiles)
{
    // A readable file that is no document (a key, a configuration file), directly or behind a
    // link named like a document.
    const fs::path secret = home.write("credentials", "# token=hunter2\n");
    fs::create_symlink(secret, workspace() / "innocent.md");
    for (const fs::path& path : {secret, workspace() / "innocent.md"}) {
        EXPECT_EQ(refusal("get_document_outline", {{"path", path.string()}}), "Could not read that document");
        EXPECT_EQ(refusal("get_document_section", {{"path", path.string()}, {"section", "token=hunter2"}}),
                  "Could not read that document");
    }
    // The system's own files, even under a document's name.
    home.write("data/prompts.yaml.md", "# Internal\n");
    EXPECT_EQ(refusal("get_document_outline", {{"path", (data_dir() / "prompts.yaml.md").string()}}), kReadRefusal);
    // A plain text document is a document.
    home.write("workspace/notes.txt", "# Notes\n");
    EXPECT_EQ(answer("get_document_outline", {{"path", (workspace() / "notes.txt").string()}}).size(), 1u);
}

} // namespace
} // namespace ostrel::testing
