#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "documents/document_details.hpp"
#include "documents/documents_test_support.hpp"
#include "documents/property_values.hpp"
#include "documents/workspace_root_operations.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/log_capture.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::documents {
namespace {

namespace fs = std::filesystem;

// An installation whose workspace folder is a root, so its files may be written.
class DetailsTest : public ::testing::Test {
protected:
    DetailsTest()
    {
        auto added = add_root_to_config(install.config(), nullptr, install.workspace().string());
        EXPECT_TRUE(added) << added.error().message();
    }

    fs::path write(const std::string& name, const std::string& text)
    {
        return install.dir().write("workspace/" + name, text);
    }

    DocumentFrontmatter frontmatter_of(const fs::path& path)
    {
        auto parsed = parse_frontmatter(testing::read_text(path));
        EXPECT_TRUE(parsed) << parsed.error().message();
        return parsed ? parsed->frontmatter : DocumentFrontmatter{};
    }

    Result<std::string> update(const fs::path& path, const nlohmann::json& updates)
    {
        auto decoded = decode_document_details_update(updates);
        EXPECT_TRUE(decoded) << decoded.error().message();
        return update_document_details(path.string(), *decoded, install.guard(), &install.database());
    }

    testing::Installation install;
};

// "int 3", "float 3.0", "text '03'", "null", "bool true" for a custom key's value in the file.
std::string typed(const DocumentFrontmatter& record, std::string_view key)
{
    const yaml::Node* node = record.find_extra(key);
    if (!node)
        return "absent";
    if (!node->is_scalar())
        return node->is_sequence() ? "sequence" : "mapping";
    const auto value = yaml::resolve(*node);
    switch (value->type) {
    case yaml::ScalarType::Null: return "null";
    case yaml::ScalarType::Bool: return std::string("bool ") + (value->boolean ? "true" : "false");
    case yaml::ScalarType::Int: return "int " + value->integer_text();
    case yaml::ScalarType::Float: return "float " + node->text();
    case yaml::ScalarType::String: return "text '" + node->text() + "'";
    }
    return "?";
}

TEST_F(DetailsTest, FileWithoutFrontMatter)
{
    const fs::path path = write("plain.md", "Three\u00A0words here\u3000and\tmore\n");
    const auto details = get_document_details(path.string());
    ASSERT_TRUE(details) << details.error().message();
    EXPECT_EQ(details->id, "");
    EXPECT_EQ(details->status, "draft");
    EXPECT_EQ(details->word_count, 5u);
    EXPECT_EQ(details->memory, std::nullopt);
    EXPECT_TRUE(details->properties.empty());
    EXPECT_EQ(details->modified, format_rfc3339(*file_modified_time(path), UtcSuffix::PlusZero));
    EXPECT_TRUE(details->modified.ends_with("+00:00"));
    EXPECT_TRUE(details->created.empty() || details->created.ends_with("+00:00"));

    for (const std::string text : {"---\ntitle: never closed\n", "---\ntitle: [broken\n---\nbody\n"}) {
        const fs::path odd = write("odd.md", text);
        const auto odd_details = get_document_details(odd.string());
        ASSERT_TRUE(odd_details);
        EXPECT_EQ(odd_details->id, "") << text;
        EXPECT_EQ(odd_details->status, "draft");
    }

    const auto missing = get_document_details((install.workspace() / "missing.md").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Failed to read file: No such file or directory (os error 2)");
    const fs::path latin1 = write("latin1.md", "caf\xE9");
    EXPECT_EQ(get_document_details(latin1.string()).error().message(),
              "Failed to read file: stream did not contain valid UTF-8");
}

TEST_F(DetailsTest, FrontMatterDetailsAndProperties)
{
    const fs::path path = write("full.md",
                                "---\n"
                                "id: doc_0123456789ab\n"
                                "title: Lease\n"
                                "created: 2025-03-14T09:26:53.120Z\n"
                                "modified: 2025-03-15T10:00:00Z\n"
                                "tags: [contract, draft]\n"
                                "status: active\n"
                                "ostrel:\n"
                                "  document_type: lease\n"
                                "  constraints: [keep it short]\n"
                                "count: 3\n"
                                "ratio: 1.50\n"
                                "flag: True\n"
                                "nothing: ~\n"
                                "zip: '01234'\n"
                                "numbers: [1, 2]\n"
                                "empty: []\n"
                                "nested: {a: 1}\n"
                                "mixed: [1, {a: 2}]\n"
                                "Title: custom title key\n"
                                "---\n"
                                "One two three.\n");
    const auto details = get_document_details(path.string());
    ASSERT_TRUE(details) << details.error().message();
    EXPECT_EQ(details->id, "doc_0123456789ab");
    EXPECT_EQ(details->title, "Lease");
    EXPECT_EQ(details->tags, (std::vector<std::string>{"contract", "draft"}));
    EXPECT_EQ(details->created, "2025-03-14T09:26:53.120+00:00");
    EXPECT_EQ(details->modified, "2025-03-15T10:00:00+00:00");
    EXPECT_EQ(details->status, "active");
    EXPECT_EQ(details->word_count, 3u);
    ASSERT_TRUE(details->memory);
    EXPECT_EQ(details->memory->document_type, "lease");
    EXPECT_EQ(details->memory->constraints, (std::vector<std::string>{"keep it short"}));
    const std::vector<DocumentProperty> expected = {
        {"count", "3"},
        {"ratio", "1.5"},
        {"flag", "true"},
        {"nothing", ""},
        {"zip", "01234"},
        {"numbers", std::vector<std::string>{"1", "2"}},
        {"empty", std::vector<std::string>{}},
        {"Title", "custom title key"},
    };
    EXPECT_EQ(details->properties, expected);

    const std::string json = to_json(*details).dump();
    EXPECT_TRUE(json.starts_with(R"({"id":"doc_0123456789ab","title":"Lease","summary":null,"tags":["contract","draft"],)"
                                 R"("category":null,"source":null,"created":"2025-03-14T09:26:53.120+00:00",)"))
        << json;
    EXPECT_NE(json.find(R"("memory":{"documentType":"lease","language":null,"tone":null,)"
                        R"("constraints":["keep it short"],"focus":null},"properties":[{"key":"count","value":"3"},)"),
              std::string::npos)
        << json;
}

TEST_F(DetailsTest, MissingIdIsFreshOnEveryReadAndWrittenByAnUpdate)
{
    const std::string text = "---\ntitle: No id\n---\nbody\n";
    const fs::path path = write("noid.md", text);
    const auto first = get_document_details(path.string());
    const auto second = get_document_details(path.string());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(testing::read_text(path), text);

    ASSERT_TRUE(update(path, nlohmann::json::object()));
    const auto record = frontmatter_of(path);
    EXPECT_EQ(record.id.size(), 16u);
    EXPECT_EQ(get_document_details(path.string())->id, record.id);
}

TEST_F(DetailsTest, UpdateWithoutOrWithUnclosedFrontMatterPutsANewOneInFront)
{
    const fs::path plain = write("plain.md", "# Body\ntext\n");
    ASSERT_TRUE(update(plain, {{"summary", "S"}}));
    auto parsed = parse_frontmatter(testing::read_text(plain));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->body, "# Body\ntext\n");
    EXPECT_EQ(parsed->frontmatter.status, DocumentStatus::Active);
    EXPECT_EQ(parsed->frontmatter.summary, "S");

    const fs::path unclosed = write("unclosed.md", "---\ntitle: open\nbody\n");
    ASSERT_TRUE(update(unclosed, {{"category", "c"}}));
    parsed = parse_frontmatter(testing::read_text(unclosed));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->body, "---\ntitle: open\nbody\n");
}

TEST_F(DetailsTest, BrokenYamlIsRefusedAndTheFileLeftAlone)
{
    const std::string text = "---\ntitle: [broken\n---\nbody\n";
    const fs::path path = write("broken.md", text);
    const auto updated = update(path, {{"title", "New"}});
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().message(), "The document's properties could not be read. Fix them in another editor first.");
    EXPECT_EQ(testing::read_text(path), text);
    EXPECT_EQ(load_or_create_frontmatter(text, path.string()).error().message(), std::string(kUnreadableProperties));
}

TEST_F(DetailsTest, WriteGuardRefusesPathsOutsideTheRoots)
{
    const fs::path outside = install.dir().write("elsewhere/doc.md", "text\n");
    const auto updated = update(outside, {{"title", "x"}});
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().message(),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    EXPECT_EQ(testing::read_text(outside), "text\n");
}

TEST_F(DetailsTest, EmptyUpdateOnlyBumpsModified)
{
    const fs::path path = write("doc.md",
                                "---\nid: doc_0123456789ab\ntitle: T\ncreated: 2025-01-01T00:00:00Z\n"
                                "modified: 2025-01-01T00:00:00Z\nostrel:\n  tone: formal\nextra: 1\n---\n\nbody\n");
    const auto before = frontmatter_of(path);
    const auto updated = update(path, nlohmann::json::object());
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, path.string());
    auto after = frontmatter_of(path);
    EXPECT_GT(after.modified, before.modified);
    after.modified = before.modified;
    EXPECT_EQ(after, before);
}

TEST_F(DetailsTest, TitlesAndRenames)
{
    const fs::path path = write("2025-01-01-old-name.md", "---\nid: doc_0123456789ab\ntitle: Old name\n---\nbody\n");
    install.add_indexed_document("doc_0123456789ab", path.string());

    // Two spaces remove the title and rename nothing; the same title renames nothing.
    ASSERT_EQ(update(path, {{"title", "  "}}).value(), path.string());
    EXPECT_EQ(frontmatter_of(path).title, std::nullopt);
    ASSERT_TRUE(update(path, {{"title", "Old name"}}));
    ASSERT_EQ(update(path, {{"title", "Old name"}}).value(), path.string());

    // A new title renames the file; the index row and the write guard follow it.
    const auto renamed = update(path, {{"title", "  Brand New Title  "}});
    ASSERT_TRUE(renamed) << renamed.error().message();
    EXPECT_NE(*renamed, path.string());
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(fs::exists(*renamed));
    EXPECT_EQ(frontmatter_of(*renamed).title, "Brand New Title");
    EXPECT_EQ(install.column("SELECT file_path || '|' || file_name || '|' || title FROM document_index"),
              (std::vector<std::string>{*renamed + "|" + fs::path(*renamed).filename().string() + "|" +
                                        fs::path(*renamed).filename().string()}));
    EXPECT_TRUE(install.guard().is_write_allowed(*renamed));
}

TEST_F(DetailsTest, RenamedFileOutsideTheRootsStaysWritable)
{
    const fs::path path = install.dir().write("opened/2025-02-02-draft.md", "---\nid: doc_0123456789ac\n---\nbody\n");
    install.guard().record_open_gesture(path);
    const auto renamed = update(path, {{"title", "Final"}});
    ASSERT_TRUE(renamed) << renamed.error().message();
    ASSERT_NE(*renamed, path.string());
    EXPECT_TRUE(install.guard().is_write_allowed(*renamed));
    EXPECT_TRUE(update(*renamed, {{"summary", "still writable"}}));
}

TEST_F(DetailsTest, TagsSummaryAndCategory)
{
    const fs::path path = write("doc.md", "---\nid: doc_0123456789ab\nsummary: old\ncategory: c\n---\nbody\n");
    ASSERT_TRUE(update(path, {{"tags", {" Foo", "foo", "", "BAR ", "\u00C4rger"}}, {"summary", " kept as is "}}));
    auto record = frontmatter_of(path);
    EXPECT_EQ(record.tags, (std::vector<std::string>{"foo", "bar", "\u00E4rger"}));
    EXPECT_EQ(record.summary, " kept as is ");
    EXPECT_EQ(record.category, "c");
    ASSERT_TRUE(update(path, {{"tags", nlohmann::json::array()}, {"summary", ""}, {"category", ""}}));
    record = frontmatter_of(path);
    EXPECT_TRUE(record.tags.empty());
    EXPECT_EQ(record.summary, std::nullopt);
    EXPECT_EQ(record.category, std::nullopt);
}

TEST_F(DetailsTest, PropertyValuesKeepTheirForm)
{
    const fs::path path = write("doc.md",
                                "---\nid: doc_0123456789ab\nn3: 3\nn03: 3\nf3: 3\nbig: 3\nlist: [1, 2]\n"
                                "shifted: [1, 2]\nflag: false\n---\nbody\n");
    const nlohmann::json properties = nlohmann::json::array({
        {{"key", "n3"}, {"value", "3"}},
        {{"key", "n03"}, {"value", "03"}},
        {{"key", "f3"}, {"value", "3.0"}},
        {{"key", "big"}, {"value", "1e999"}},
        {{"key", "list"}, {"value", {"1", "2"}}},
        {{"key", "shifted"}, {"value", {"2", "1", "x"}}},
        {{"key", "flag"}, {"value", "false"}},
        {{"key", "new_true"}, {"value", "true"}},
        {{"key", "new_empty"}, {"value", ""}},
        {{"key", "new_space"}, {"value", " 5"}},
        {{"key", "new_plus"}, {"value", "+5"}},
        {{"key", "zip"}, {"value", "01234"}},
        {{"key", "version"}, {"value", "1.10"}},
        {{"key", "negative"}, {"value", "-42"}},
    });
    ASSERT_TRUE(update(path, {{"properties", properties}}));
    const auto record = frontmatter_of(path);
    struct Case {
        std::string key;
        std::string stored;
    };
    const Case cases[] = {
        {"n3", "int 3"},
        {"n03", "text '03'"},
        {"f3", "float 3.0"},
        {"big", "text '1e999'"},
        {"flag", "bool false"},
        {"new_true", "bool true"},
        {"new_empty", "null"},
        {"new_space", "text ' 5'"},
        {"new_plus", "text '+5'"},
        {"zip", "text '01234'"},
        {"version", "text '1.10'"},
        {"negative", "int -42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(record, c.key), c.stored) << c.key;

    // A list sent back as shown keeps its numbers; changed items become texts.
    const yaml::Node* list = record.find_extra("list");
    ASSERT_TRUE(list && list->is_sequence());
    EXPECT_EQ(yaml::resolve(list->items()[0])->type, yaml::ScalarType::Int);
    const yaml::Node* shifted = record.find_extra("shifted");
    ASSERT_TRUE(shifted && shifted->items().size() == 3);
    EXPECT_EQ(yaml::resolve(shifted->items()[0])->type, yaml::ScalarType::String);

    // Read back, every value shows the text that was sent.
    const auto details = get_document_details(path.string());
    ASSERT_TRUE(details);
    for (const DocumentProperty& property : details->properties) {
        for (const auto& sent : properties) {
            if (sent["key"] != property.key)
                continue;
            EXPECT_EQ(to_json(property.value).dump(), sent["value"].dump()) << property.key;
        }
    }
}

TEST_F(DetailsTest, PropertyMergeRules)
{
    testing::LogCapture logs;
    const fs::path path = write("doc.md",
                                "---\nid: doc_0123456789ab\ntitle: T\nfirst: 1\nmapped: {a: 1}\nsecond: two\n"
                                "listed: [a]\n---\nbody\n");
    const nlohmann::json properties = nlohmann::json::array({
        {{"key", "second"}, {"value", "2nd"}},
        {{"key", "title"}, {"value", "hijacked"}},
        {{"key", "Title"}, {"value", "custom"}},
        {{"key", "mapped"}, {"value", "ignored"}},
        {{"key", "9lives"}, {"value", "x"}},
        {{"key", "has space"}, {"value", "x"}},
        {{"key", "caf\u00E9"}, {"value", "x"}},
        {{"key", std::string(65, 'k')}, {"value", "x"}},
        {{"key", std::string(64, 'k')}, {"value", "ok"}},
        {{"key", "_under-score9"}, {"value", "ok"}},
        {{"key", "dup"}, {"value", "early"}},
        {{"key", "later"}, {"value", "l"}},
        {{"key", "dup"}, {"value", "late"}},
    });
    ASSERT_TRUE(update(path, {{"properties", properties}}));
    const auto record = frontmatter_of(path);
    EXPECT_EQ(record.title, "T");
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.extra)
        keys.push_back(key);
    // "first" and "listed" were not named and are gone; the mapping stays in place; new keys
    // follow in the order of their first appearance.
    EXPECT_EQ(keys, (std::vector<std::string>{"mapped", "second", "Title", std::string(64, 'k'), "_under-score9", "dup",
                                              "later"}));
    EXPECT_EQ(typed(record, "mapped"), "mapping");
    EXPECT_EQ(typed(record, "dup"), "text 'late'");
    EXPECT_TRUE(logs.contains("[update_document_details] dropped reserved property key: title"));
    EXPECT_TRUE(logs.contains("[update_document_details] dropped invalid property key: 9lives"));
    EXPECT_TRUE(logs.contains("[update_document_details] dropped invalid property key: has space"));
    EXPECT_TRUE(logs.contains("[update_document_details] dropped invalid property key: " + std::string(65, 'k')));
    EXPECT_FALSE(logs.contains("mapped"));

    // An empty list keeps only the complex values; no list at all keeps everything.
    ASSERT_TRUE(update(path, {{"properties", nlohmann::json::array()}}));
    auto emptied = frontmatter_of(path);
    ASSERT_EQ(emptied.extra.size(), 1u);
    EXPECT_EQ(emptied.extra[0].first, "mapped");
    ASSERT_TRUE(update(path, {{"summary", "s"}}));
    EXPECT_EQ(frontmatter_of(path).extra.size(), 1u);
}

TEST_F(DetailsTest, MemoryUpdates)
{
    const fs::path path = write("doc.md", "---\nid: doc_0123456789ab\nostrel:\n  document_type: nda\n---\nbody\n");
    ASSERT_TRUE(update(path, {{"memory", {{"documentType", ""}}}}));
    EXPECT_EQ(frontmatter_of(path).ostrel, std::nullopt);
    EXPECT_EQ(testing::read_text(path).find("ostrel"), std::string::npos);

    ASSERT_TRUE(update(path, {{"memory", {{"documentType", ""}, {"tone", ""}}}}));
    EXPECT_EQ(frontmatter_of(path).ostrel, std::nullopt);

    nlohmann::json twelve = nlohmann::json::array();
    for (int index = 1; index <= 12; ++index)
        twelve.push_back("rule " + std::to_string(index));
    ASSERT_TRUE(update(path, {{"memory", {{"constraints", twelve}, {"language", "de"}, {"focus", " f "}}}}));
    auto block = frontmatter_of(path).ostrel;
    ASSERT_TRUE(block);
    ASSERT_EQ(block->constraints.size(), 10u);
    EXPECT_EQ(block->constraints.front(), "rule 3");
    EXPECT_EQ(block->language, "de");
    EXPECT_EQ(block->focus, " f ");

    const fs::path eleven = write("eleven.md", "---\nid: doc_0123456789ad\nostrel:\n  constraints: [a, b, c, d, e, f, g, h, i, j, k]\n---\n");
    ASSERT_TRUE(update(eleven, {{"memory", nlohmann::json::object()}}));
    block = frontmatter_of(eleven).ostrel;
    ASSERT_TRUE(block);
    EXPECT_EQ(block->constraints.front(), "b");
    EXPECT_EQ(block->constraints.size(), 10u);
}

TEST(LoadOrCreateFrontmatter, TitleFromTheFileName)
{
    auto created = load_or_create_frontmatter("Just text\n", "/docs/Lease terms.md");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->frontmatter.title, "Lease terms");
    EXPECT_EQ(created->frontmatter.source, "create");
    EXPECT_EQ(created->body, "Just text\n");
    EXPECT_EQ(load_or_create_frontmatter("x", "/docs/").value().frontmatter.title, "Untitled");
    EXPECT_EQ(load_or_create_frontmatter("x", "").value().frontmatter.title, "Untitled");
    EXPECT_EQ(load_or_create_frontmatter("x", "/docs/archive.tar.gz").value().frontmatter.title, "archive.tar");

    auto existing = load_or_create_frontmatter("---\nid: doc_0123456789ab\ntitle: Kept\n---\nbody\n", "/x/y.md");
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->frontmatter.title, "Kept");
    EXPECT_EQ(existing->body, "body\n");
}

TEST(ClassificationReply, AppliesNormalisedValues)
{
    DocumentMemoryBlock block;
    block.language = "en";
    block.constraints = {"old"};

    nlohmann::json reply = {{"type", "Service Agreement"}, {"language", "DE"}, {"tone", "Very Formal"},
                            {"constraints", nlohmann::json::array()}, {"summary", "  A   short\nsummary  "}};
    auto kept = apply_classification_reply(reply, block, true);
    EXPECT_EQ(kept.block.document_type, "service_agreement");
    EXPECT_EQ(kept.block.language, "en"); // kept
    EXPECT_EQ(kept.block.tone, "very_formal");
    EXPECT_EQ(kept.block.constraints, (std::vector<std::string>{"old"}));
    EXPECT_EQ(kept.summary, "A short summary");

    auto replaced = apply_classification_reply(reply, block, false);
    EXPECT_EQ(replaced.block.language, "de");
    EXPECT_TRUE(replaced.block.constraints.empty());

    nlohmann::json many = nlohmann::json::array();
    many.push_back(5);
    many.push_back("   ");
    for (int index = 0; index < 15; ++index)
        many.push_back(index == 0 ? std::string(250, 'x') : "c" + std::to_string(index));
    const auto clipped = apply_classification_reply({{"constraints", many}}, DocumentMemoryBlock{}, false);
    ASSERT_EQ(clipped.block.constraints.size(), 10u);
    EXPECT_EQ(clipped.block.constraints[0], std::string(199, 'x') + "\u2026");
    EXPECT_EQ(clipped.block.constraints[1], "c1");

    struct LanguageCase {
        std::string given;
        std::optional<std::string> stored;
    };
    const LanguageCase languages[] = {
        {"pt_BR", "pt-BR"}, {"EN", "en"}, {"eng", "eng"}, {" de-1996 ", "de-1996"}, {"English", std::nullopt},
        {"e", std::nullopt}, {"de-", std::nullopt}, {"zh-Hant-TW", std::nullopt},
    };
    for (const LanguageCase& c : languages)
        EXPECT_EQ(apply_classification_reply({{"language", c.given}}, DocumentMemoryBlock{}, false).block.language, c.stored)
            << c.given;

    // Values of the wrong type, and replies that are no object, change nothing.
    const auto ignored = apply_classification_reply({{"type", 5}, {"constraints", "x"}, {"summary", 3}}, block, false);
    EXPECT_EQ(ignored.block, block);
    EXPECT_EQ(ignored.summary, std::nullopt);
    EXPECT_EQ(apply_classification_reply(nlohmann::json::array(), block, false).block, block);
    EXPECT_EQ(apply_classification_reply({{"type", std::string(33, 'a')}}, block, false).block.document_type, std::nullopt);
    EXPECT_EQ(apply_classification_reply({{"type", "bad!type"}}, block, false).block.document_type, std::nullopt);
    EXPECT_EQ(apply_classification_reply({{"summary", "<document> x"}}, block, false).summary, "\u2039document> x");
}

TEST(CountWords, UnicodeWhiteSpace)
{
    EXPECT_EQ(count_words(""), 0u);
    EXPECT_EQ(count_words("  \n\t "), 0u);
    EXPECT_EQ(count_words("one"), 1u);
    EXPECT_EQ(count_words("a\u00A0b\u2003c\u3000d\u200Be"), 4u); // U+200B is no white space
}

} // namespace
} // namespace ostrel::documents
