// Which ids name a template of the library and which files can be read, through
// doc_templates_get with JSON arguments: one table of ids and files with the answer each gives.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_templates/library_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;


class TemplateIdTest : public TemplateLibraryTest {};

TEST_F(TemplateIdTest, IdsAndFilesAnswerByTheRules)
{
    put("letter.md", "# Letter\n");
    put(".hidden.md", "# Hidden\n");
    put("notes.txt", "# Notes\n");
    put("a:b.md", "# Colon\n");
    put("Back\\slash.md", "# Backslash\n");
    put("Shouting.MD", "# Upper-case ending\n");
    put("exact.md", std::string(1'048'576 - 3, 'x') + "\n\n\n");
    put("over.md", std::string(1'048'577, 'x'));
    put("latin1.md", "# Caf\xe9\n");
    fs::create_directories(file("drafts.md"));
    write_bytes(home / "outside.md", "# Outside\n");
    fs::create_symlink(home / "outside.md", file("link-out.md"));
    fs::create_symlink(file("letter.md"), file("link-in.md"));
    const std::string long_id = std::string(253, 'n') + ".md";
    put(long_id.substr(1), "# 255 bytes\n");

    struct Case {
        std::string id;
        std::string refusal; // empty: the template is read
    };
    const std::vector<Case> cases = {
        {"letter.md", ""},
        {"Shouting.MD", ""},                          // the ending's case does not matter
        {"link-in.md", ""},                           // a link to a file of the folder
        {"exact.md", ""},                             // exactly 1 MiB
        {long_id.substr(1), ""},                      // 255 bytes
        {"LETTER.md", kNotInLibrary},                 // another file on this platform
        {"Letter.md", kNotInLibrary},
        {".hidden.md", kNotInLibrary},                // hidden files are not templates
        {"notes.txt", kNotInLibrary},                 // not Markdown
        {"a:b.md", kNotInLibrary},                    // refused characters
        {"Back\\slash.md", kNotInLibrary},
        {"a/b.md", kNotInLibrary},
        {"../settings.yaml", kNotInLibrary},
        {"../outside.md", kNotInLibrary},
        {long_id, kNotInLibrary},                     // 256 bytes
        {".md", kNotInLibrary},
        {"missing.md", kNotInLibrary},
        {"drafts.md", kNotInLibrary},                 // a folder
        {"link-out.md", kNotInLibrary},               // a link that leads out of the folder
        {"over.md", "This template is larger than 1 MB."},
        {"latin1.md", "The template is not UTF-8 text."},
    };
    for (const auto& [id, refusal] : cases) {
        SCOPED_TRACE(id);
        auto answer = call("doc_templates_get", {{"id", id}});
        if (refusal.empty()) {
            ASSERT_TRUE(answer.ok) << answer.value;
            EXPECT_EQ(answer.value["id"], id);
            EXPECT_EQ(answer.value["body"].get<std::string>().size(), fs::file_size(file(id)));
        } else {
            EXPECT_FALSE(answer.ok) << answer.value;
            EXPECT_EQ(answer.refusal(), refusal);
        }
    }
}

TEST_F(TemplateIdTest, AMissingLibraryHoldsNothing)
{
    EXPECT_EQ(refused("doc_templates_get", {{"id", "letter.md"}}), kNotInLibrary);
    EXPECT_EQ(refused("doc_templates_instantiate", {{"id", "letter.md"}}), kNotInLibrary);
    EXPECT_FALSE(fs::exists(library()));
}

TEST_F(TemplateIdTest, ArgumentsAreRefusedByKey)
{
    put("letter.md", "# Letter\n");
    EXPECT_NE(refused("doc_templates_get", nlohmann::json::object()).find("id"), std::string::npos);
    EXPECT_NE(refused("doc_templates_get", {{"id", 5}}).find("invalid type: integer `5`, expected a string"),
              std::string::npos);
}

} // namespace
} // namespace ostrel::testing
