/*
 * Passes literal YAML texts through deserialize_document_frontmatter and
 * serialize_document_frontmatter and compares the records, the exact output and the error
 * messages. Three helpers unwrap the results, so a test body works with a plain record, text or
 * message, and several tests chain them as read, write and read again to show that the written
 * form is stable. Keys the record does not declare travel in `extra`, and declared keys whose
 * value has the wrong shape travel in `unread`; both have to come back when the record is written.
 * Many expected strings are literal output, so they fix key order, quoting and list layout as well
 * as meaning.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/document_frontmatter.hpp"
#include "filesystem/document_id.hpp"
#include "support/log_capture.hpp"
#include "util/str_cat.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. A failed read is recorded with its YAML and an empty record is returned, so
// the calling test carries on. The streamed operands are evaluated only when the check fails, so
// error() is not called on a good result.
DocumentFrontmatter read_ok(std::string_view yaml)
{
    auto record = deserialize_document_frontmatter(yaml);
    EXPECT_TRUE(record) << yaml << "\n-> " << record.error().message();
    return record ? *record : DocumentFrontmatter{};
}

// A failed write gives an empty string, which the caller's own text comparison then reports a
// second time.
std::string write_ok(const DocumentFrontmatter& record)
{
    auto text = serialize_document_frontmatter(record);
    EXPECT_TRUE(text) << text.error().message();
    return text ? *text : std::string();
}

// Expects the read to fail. If it succeeds after all, the empty result cannot contain a caller's
// non-empty message either.
std::string error_of(std::string_view yaml)
{
    auto record = deserialize_document_frontmatter(yaml);
    EXPECT_FALSE(record) << yaml;
    return record ? std::string() : record.error().message();
}

TEST(DocumentFrontmatter, WritesDeclaredKeysInOrderThenOtherKeysInFirstOrder)
{
    // `zeta` stands twice and `Title` differs from the declared `title` only in case, so the input
    // covers both a repeated undeclared key and a near miss of a declared one.
    const std::string yaml = "zeta: 1\n"
                             "status: draft\n"
                             "Title: Other key\n"
                             "title: Real title\n"
                             "modified: 2025-03-14T09:26:53.120Z\n"
                             "alpha: [1, 2]\n"
                             "id: doc_0123456789ab\n"
                             "zeta: 2\n"
                             "created: 2024-01-15 10:00:00+02:00\n"
                             "tags: [a, '5']\n";
    const DocumentFrontmatter record = read_ok(yaml);
    EXPECT_EQ(record.title, "Real title");
    ASSERT_EQ(record.extra.size(), 3u);
    EXPECT_EQ(record.extra[0].first, "zeta");
    EXPECT_EQ(record.extra[0].second.text(), "2"); // the later value, in the first place
    EXPECT_EQ(record.extra[1].first, "Title");
    EXPECT_EQ(record.extra[2].first, "alpha");
    // 10:00 at +02:00 is 08:00 in UTC, so `created` comes out with a Z, while the milliseconds of
    // `modified` stay. '5' keeps its quotes because a plain 5 would be a number, and the flow list
    // of `alpha` becomes a block list.
    EXPECT_EQ(write_ok(record), "id: doc_0123456789ab\n"
                                "title: Real title\n"
                                "created: 2024-01-15T08:00:00Z\n"
                                "modified: 2025-03-14T09:26:53.120Z\n"
                                "tags:\n"
                                "- a\n"
                                "- '5'\n"
                                "status: draft\n"
                                "zeta: 2\n"
                                "Title: Other key\n"
                                "alpha:\n"
                                "- 1\n"
                                "- 2\n");
    EXPECT_EQ(read_ok(write_ok(record)), record);
}

TEST(DocumentFrontmatter, MissingKeysTakeTheValuesOfANewRecord)
{
    // The same text is read twice, so a difference between the two records can come only from what
    // the reader fills in.
    const DocumentFrontmatter first = read_ok("title: A\n");
    const DocumentFrontmatter second = read_ok("title: A\n");
    EXPECT_TRUE(is_valid_document_id(first.id));
    EXPECT_NE(first.id, second.id);
    // Both missing times get the same value, so a note without dates does not look modified after
    // its creation.
    EXPECT_EQ(first.created, first.modified);
    EXPECT_EQ(first.status, DocumentStatus::Active);
    EXPECT_EQ(read_ok("id:\n").id, ""); // an empty id is read as the empty text, not minted
    // The plain number is taken as the text of the id here, whereas frontmatter_id_from_yaml finds
    // no id in `id: 42`.
    EXPECT_EQ(read_ok("title: 'x'\nid: 42\n").id, "42");
}

TEST(DocumentFrontmatter, UntitledAndEmptyTitlesReadAsNone)
{
    // Surrounding spaces and letter case do not matter for the placeholder: '  UNTITLED ' counts
    // as no title, just like a null or blank one.
    for (const char* yaml : {"title: Untitled\n", "title: '  UNTITLED '\n", "title: ''\n", "title: '   '\n", "title:\n", "title: ~\n"})
        EXPECT_FALSE(read_ok(yaml).title) << yaml;
    EXPECT_EQ(read_ok("title: Untitled notes\n").title, "Untitled notes");
    // Trimming serves the comparison alone; a real title keeps its spaces.
    EXPECT_EQ(read_ok("title: '  word  '\n").title, "  word  ");
    EXPECT_EQ(read_ok("title: 123\n").title, "123");
    // The placeholder title is gone after a rewrite, and the default status is written out
    // although the input had none.
    EXPECT_EQ(write_ok(read_ok("id: x\ncreated: 2024-01-01T00:00:00Z\nmodified: 2024-01-01T00:00:00Z\ntitle: untitled\n")),
              "id: x\ncreated: 2024-01-01T00:00:00Z\nmodified: 2024-01-01T00:00:00Z\nstatus: active\n");
}

TEST(DocumentFrontmatter, RefusalsNameTheKeyAndThePlace)
{
    struct Case {
        const char* yaml;
        const char* message;
    };
    // These inputs fail the whole read. A repeated declared key such as `tags` is an error placed
    // at its second occurrence, unlike a repeated undeclared key, where the later value wins.
    // Unknown tags are refused at the top of an undeclared value and inside it alike.
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {"# only a comment\n", "EOF while parsing a value"},
        {"a: 1\n---\nb: 2\n", "deserializing from YAML containing more than one document is not supported"},
        {"- a\n- b\n", "invalid type: sequence, expected struct DocumentFrontmatter"},
        {"just text\n", "invalid type: string \"just text\", expected struct DocumentFrontmatter"},
        {"tags: [a]\ntags: [b]\n", "duplicate field `tags` at line 2 column 1"},
        // The note's identity: a fresh one at every reading would make it another note each time.
        {"id: [a]\nsummary: s\n", "id: invalid type: sequence, expected a string"},
        {"custom: !thing value\n", "custom: untagged and internally tagged enums do not support enum input"},
        {"custom:\n  deep: [1, !thing x]\n", "untagged and internally tagged enums do not support enum input"},
        {"a: [unclosed\n", "line"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(error_of(c.yaml), HasSubstr(c.message)) << c.yaml;
}

// One field of another shape costs the note none of the others: it is left out, with a warning
// naming it, the other fields are read as written, and a rewrite writes the field back as it stood.
TEST(DocumentFrontmatter, AFieldOfAnotherShapeIsLeftOutAndKept)
{
    struct Case {
        const char* field; // as it stands in the front matter
        const char* key;
        const char* reason; // in the warning
    };
    // Variant names are case-sensitive, so `Draft` does not match. `tags: ~` is a misfit, although
    // `tags:` with nothing after it reads as an empty list. The quoted '0.9' is a text and not a
    // number, and one bad item sets aside the whole `entities` field.
    const Case cases[] = {
        {"status: Draft\n", "status", "unknown variant `Draft`, expected `draft` or `active`"},
        {"status: [x]\n", "status", "status"},
        {"tags: contract\n", "tags", "invalid type: string \"contract\", expected a sequence"},
        {"tags: ~\n", "tags", "invalid type"},
        {"title: [a]\n", "title", "invalid type: sequence, expected a string"},
        {"entities:\n- type: party\n", "entities", "entities[0]: missing field `value`"},
        {"entities:\n- type: party\n  value: ACME\n  confidence: '0.9'\n", "entities", "expected f32"},
        {"workflow:\n  id: w\n", "workflow", "workflow: missing field `status`"},
        {"created: yesterday\n", "created", "input contains invalid characters"},
        {"converted: 2024-13-45\n", "converted", "converted"},
    };
    // Shares no key with the cases. If it did, appending a field would make a duplicate key, and
    // that refuses the whole text instead of leaving one field out.
    const std::string others = "id: doc_0123456789ab\nsummary: The summary.\ncategory: notes\nmodified: 2025-01-02T03:04:05Z\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Has to exist before read_ok runs, because the warning is logged during the read.
        testing::LogCapture log;
        const DocumentFrontmatter record = read_ok(others + c.field);
        EXPECT_EQ(record.id, "doc_0123456789ab");
        EXPECT_EQ(record.summary, "The summary.");
        EXPECT_EQ(record.category, "notes");
        EXPECT_EQ(format_rfc3339(record.modified, UtcSuffix::Z), "2025-01-02T03:04:05Z");
        ASSERT_EQ(record.unread.size(), 1u);
        EXPECT_EQ(record.unread[0].first, c.key);
        EXPECT_TRUE(log.contains(str_cat("ostrel_lib::services::document_parser: Front matter field `", c.key, "` left out")))
            << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains(c.reason)) << ::testing::PrintToString(log.lines());
        // Written, read and written again: the field as it stood, the others unchanged.
        const std::string written = write_ok(record);
        EXPECT_THAT(written, HasSubstr(str_cat(c.key, ":")));
        // The comparison starts from the written text and not from the input: most cases have no
        // `created`, which the first read fills in and the first write makes explicit. From then
        // on nothing may change, so the misfit has to be set aside and written back in the same
        // way again.
        EXPECT_EQ(write_ok(read_ok(written)), written);
    }
}

TEST(DocumentFrontmatter, ADateAloneIsItsMidnightInUtc)
{
    const DocumentFrontmatter record = read_ok("id: x\ncreated: 2025-09-04\nmodified: 2025-09-05\nconverted: 2025-09-06\ntitle: Notes\n");
    // Shows that the bare dates were really read; a refused date would be listed here and its
    // field would hold some other value.
    EXPECT_TRUE(record.unread.empty());
    EXPECT_EQ(format_rfc3339(record.created, UtcSuffix::Z), "2025-09-04T00:00:00Z");
    EXPECT_EQ(format_rfc3339(record.modified, UtcSuffix::Z), "2025-09-05T00:00:00Z");
    ASSERT_TRUE(record.converted);
    EXPECT_EQ(format_rfc3339(*record.converted, UtcSuffix::Z), "2025-09-06T00:00:00Z");
    EXPECT_EQ(record.title, "Notes");
}

TEST(DocumentFrontmatter, NestingBeyondTheLimitIsRefused)
{
    // The brackets are balanced, so depth is the one thing wrong with this text: 200 nested lists
    // must trip the limit and not a complaint about an unclosed list.
    std::string deep = "custom: ";
    for (int level = 0; level < 200; ++level)
        deep += "[";
    for (int level = 0; level < 200; ++level)
        deep += "]";
    EXPECT_THAT(error_of(deep + "\n"), HasSubstr("recursion limit exceeded"));
}

TEST(DocumentFrontmatter, StatusVariantsAndTags)
{
    // A tag without a value names the variant just as the plain word does, although tags on
    // undeclared keys are refused.
    EXPECT_EQ(read_ok("status: !draft\n").status, DocumentStatus::Draft);
    EXPECT_EQ(read_ok("status: active\n").status, DocumentStatus::Active);
    EXPECT_TRUE(read_ok("tags:\n").tags.empty());
    // Plain scalars in the list are taken by their written form, so `~` becomes a one-character
    // text and not a null.
    EXPECT_EQ(read_ok("tags: [1, true, ~]\n").tags, (std::vector<std::string>{"1", "true", "~"}));
}

TEST(DocumentFrontmatter, EntitiesWorkflowAndOutput)
{
    // The id and both times are given so that the reader makes up nothing and the whole output can
    // be compared.
    const DocumentFrontmatter record = read_ok("id: x\n"
                                               "created: 2024-01-01T00:00:00Z\n"
                                               "modified: 2024-01-01T00:00:00Z\n"
                                               "entities:\n"
                                               "- type: party\n"
                                               "  value: ACME\n"
                                               "  confidence: 1\n"
                                               "  source: dropped\n"
                                               "workflow:\n"
                                               "  id: w1\n"
                                               "  status: done\n"
                                               "  output: {b: 1, a: .inf, c: [x, 2.5]}\n");
    ASSERT_TRUE(record.entities);
    ASSERT_EQ(record.entities->size(), 1u);
    EXPECT_EQ((*record.entities)[0].confidence, 1.0f);
    // The undeclared `source` of an entity is dropped, unlike undeclared keys at the top level.
    // The confidence 1 is a float and comes out as 1.0. Keys of `output` are sorted, b, a, c
    // becoming a, b, c, and the infinity is written as null.
    EXPECT_EQ(write_ok(record), "id: x\n"
                                "created: 2024-01-01T00:00:00Z\n"
                                "modified: 2024-01-01T00:00:00Z\n"
                                "status: active\n"
                                "entities:\n"
                                "- type: party\n"
                                "  value: ACME\n"
                                "  confidence: 1.0\n"
                                "workflow:\n"
                                "  id: w1\n"
                                "  status: done\n"
                                "  output:\n"
                                "    a: null\n"
                                "    b: 1\n"
                                "    c:\n"
                                "    - x\n"
                                "    - 2.5\n");
    // An empty list and a null are different states: the first is present and written as [], the
    // second leaves the optional unset.
    const DocumentFrontmatter empty_list = read_ok("entities: []\n");
    ASSERT_TRUE(empty_list.entities);
    EXPECT_THAT(write_ok(empty_list), HasSubstr("entities: []\n"));
    EXPECT_FALSE(read_ok("entities: ~\n").entities);
}

TEST(DocumentFrontmatter, MemoryBlockKeepsItsOtherKeysSorted)
{
    const DocumentFrontmatter record = read_ok("ostrel:\n"
                                               "  zed: 1\n"
                                               "  owner: me\n"
                                               "  language: en\n"
                                               "  constraints: [short]\n");
    ASSERT_TRUE(record.ostrel);
    // Declared keys lead in their own order, `language` before `constraints`; the others follow by
    // name, so `owner` comes before `zed` although it was read after it. At the top level such
    // keys keep their order of first appearance instead.
    EXPECT_THAT(write_ok(record), HasSubstr("ostrel:\n  language: en\n  constraints:\n  - short\n  owner: me\n  zed: 1\n"));
    // An empty mapping still counts as a block and survives a rewrite, whereas a null gives no
    // block.
    const DocumentFrontmatter empty_block = read_ok("ostrel: {}\n");
    ASSERT_TRUE(empty_block.ostrel);
    EXPECT_THAT(write_ok(empty_block), HasSubstr("ostrel: {}\n"));
    EXPECT_FALSE(read_ok("ostrel:\n").ostrel);
}

TEST(DocumentFrontmatter, PlaybookExceptionsKeepWhatDoesNotRead)
{
    // Three items of different kinds: a text that is no exception, a full mapping with one
    // undeclared key, and a null.
    const DocumentFrontmatter record = read_ok("ostrel:\n"
                                               "  playbook_exceptions:\n"
                                               "  - plain text\n"
                                               "  - note: fine\n"
                                               "    document: d.md\n"
                                               "    playbook: p\n"
                                               "    position: '3'\n"
                                               "    date: '2024-05-01'\n"
                                               "    extra_key: kept\n"
                                               "  - ~\n");
    ASSERT_TRUE(record.ostrel);
    const PlaybookExceptionList& list = record.ostrel->playbook_exceptions;
    // The null item reads as an exception with default fields, so two entries and one unreadable
    // item result.
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].note, "fine");
    EXPECT_EQ(list.entries[1], PlaybookException{});
    ASSERT_EQ(list.unreadable.size(), 1u);
    // Unreadable items are written after the entries, so `plain text` moves from first place to
    // last. The default entry still writes its four empty keys but no `note`, and the date loses
    // the quotes it had in the input.
    EXPECT_THAT(write_ok(record), HasSubstr("  playbook_exceptions:\n"
                                            "  - document: d.md\n"
                                            "    playbook: p\n"
                                            "    position: '3'\n"
                                            "    note: fine\n"
                                            "    date: 2024-05-01\n"
                                            "    extra_key: kept\n"
                                            "  - document: ''\n"
                                            "    playbook: ''\n"
                                            "    position: ''\n"
                                            "    date: ''\n"
                                            "  - plain text\n"));

    // A value that is no list at all is kept whole, while a null leaves the key out and an
    // otherwise empty block behind.
    const DocumentFrontmatter raw = read_ok("ostrel:\n  playbook_exceptions: not a list\n");
    EXPECT_THAT(write_ok(raw), HasSubstr("playbook_exceptions: not a list\n"));
    const DocumentFrontmatter none = read_ok("ostrel:\n  playbook_exceptions: ~\n");
    EXPECT_THAT(write_ok(none), HasSubstr("ostrel: {}\n"));
}

TEST(DocumentFrontmatter, OtherValuesKeepTheirMeaning)
{
    const DocumentFrontmatter record = read_ok("price: 1.50\nday: 2024-05-01\nflag: yes\nquoted: '5'\n# gone\n");
    // Scalars come back in their source spelling, so `yes` is not turned into `true`. Comments are
    // not part of the record and are lost.
    const std::string written = write_ok(record);
    EXPECT_THAT(written, HasSubstr("day: 2024-05-01\n"));
    EXPECT_THAT(written, HasSubstr("quoted: '5'\n"));
    EXPECT_THAT(written, HasSubstr("flag: yes\n"));
    EXPECT_EQ(written.find("gone"), std::string::npos);
    auto reread = yaml::parse(written);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->find("price")->text(), "1.50"); // the number 1.5, as written
    EXPECT_EQ(read_ok(written), record);
}

TEST(DocumentFrontmatter, TextsThatLookLikeOtherValuesAreQuoted)
{
    DocumentFrontmatter record = read_ok("id: x\n");
    // Each of these texts would mean something else if written plain: `true` and `null` are YAML's
    // own words, 1e3 is a number, `- dash` looks like a list item and `a: b` like a mapping.
    record.title = "true";
    record.summary = "line one\nline two";
    record.category = "";
    record.tags = {"null", "1e3", "- dash", "a: b"};
    const std::string written = write_ok(record);
    EXPECT_THAT(written, HasSubstr("title: 'true'\n"));
    // The `|-` form drops the final line break on reading, which matches a summary that does not
    // end in one.
    EXPECT_THAT(written, HasSubstr("summary: |-\n  line one\n  line two\n"));
    EXPECT_THAT(written, HasSubstr("category: ''\n"));
    EXPECT_EQ(read_ok(written), record);
}

TEST(DocumentFrontmatter, ExtraRefusesDeclaredKeys)
{
    DocumentFrontmatter record;
    // A declared key held in `extra` could end up twice in the written text, and the reader
    // refuses a duplicate declared key.
    EXPECT_FALSE(record.set_extra("title", yaml::plain("x")));
    EXPECT_TRUE(record.set_extra("mine", yaml::plain("1")));
    // Setting the same key again succeeds and replaces the value in place, so the size stays 1.
    EXPECT_TRUE(record.set_extra("mine", yaml::plain("2")));
    ASSERT_EQ(record.extra.size(), 1u);
    EXPECT_EQ(record.find_extra("mine")->text(), "2");
}

} // namespace
} // namespace ostrel
