// The JSON form of playbooks: exact bytes written, and the strict snapshot reader.

#include <string>

#include <gtest/gtest.h>

#include "playbook/playbook_json.hpp"

namespace ostrel::playbook {
namespace {

// Checks how playbook content is written to JSON and read back. The sample content feeds the first
// two tests: one pins its written form to literal bytes, the other reads that form and writes it
// again. The last test starts from a document the reader accepts and varies single parts of it, so
// that a refusal can be put down to the part that changed.
PlaybookContent sample()
{
    PlaybookContent content;
    content.name = "Supply";
    content.description = "line\nnext";
    content.header.our_side = "Buyer";
    Position position;
    position.id = "cap";
    position.title = "Say \"cap\"\there: ł / \x01\x7F";
    position.required = true;
    position.priority = Priority::Low;
    position.preferred = "a\\b";
    position.acceptable = {"x", "y"};
    position.note = "n";
    content.positions.push_back(position);
    return content;
}

TEST(PlaybookJson, WritesCompactBytesWithEveryKeyAndOnlyTheStandardEscapes)
{
    // The unset optional fields are expected as null, so a key is written even where the content
    // has no value for it.
    EXPECT_EQ(playbook_content_json(sample()),
              "{\"name\":\"Supply\",\"description\":\"line\\nnext\",\"header\":{\"agreement_type\":null,\"our_side\":\"Buyer\","
              "\"governing_law\":null},\"positions\":[{\"id\":\"cap\",\"title\":\"Say \\\"cap\\\"\\there: ł / \\u0001\x7F\","
              "\"required\":true,\"priority\":\"low\",\"preferred\":\"a\\\\b\",\"acceptable\":[\"x\",\"y\"],"
              "\"unacceptable\":null,\"model_wording\":null,\"note\":\"n\",\"source\":null}]}");
}

TEST(PlaybookJson, ReadingBackGivesTheSameBytes)
{
    const std::string written = playbook_content_json(sample());
    auto read = read_playbook_content(written);
    ASSERT_TRUE(read) << read.error().message();
    // Comparing the rewritten bytes covers the fields that are written without needing an equality
    // operator on the content.
    EXPECT_EQ(playbook_content_json(*read), written);

    // Another key order, white space around, unknown keys, and the optional keys left out.
    auto relaxed = read_playbook_content(
        "\n {\"positions\":[{\"extra\":[1,{\"a\":2}],\"acceptable\":[],\"preferred\":\"p\",\"priority\":\"high\","
        "\"required\":false,\"title\":\"T\",\"id\":\"t\"}],\"header\":{},\"description\":\"\",\"name\":\"N\"}\r\n");
    ASSERT_TRUE(relaxed) << relaxed.error().message();
    // The keys are back in the writer's own order, the nested `extra` is gone, and optional keys
    // that were left out appear as null.
    EXPECT_EQ(playbook_content_json(*relaxed),
              "{\"name\":\"N\",\"description\":\"\",\"header\":{\"agreement_type\":null,\"our_side\":null,\"governing_law\":null},"
              "\"positions\":[{\"id\":\"t\",\"title\":\"T\",\"required\":false,\"priority\":\"high\",\"preferred\":\"p\","
              "\"acceptable\":[],\"unacceptable\":null,\"model_wording\":null,\"note\":null,\"source\":null}]}");
}

TEST(PlaybookJson, TheReaderRefuses)
{
    const std::string position = R"({"id":"t","title":"T","required":false,"priority":"high","preferred":"p","acceptable":[]})";
    // An empty header object is enough, since its three keys are all optional.
    const auto content = [](const std::string& positions, const std::string& header = "{}") {
        return R"({"name":"N","description":"","header":)" + header + R"(,"positions":[)" + positions + "]}";
    };
    // Only the first match is replaced, and `from` must occur in `position` literally: otherwise
    // find returns npos and replace throws std::out_of_range.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = position;
        changed.replace(changed.find(from), from.size(), to);
        return content(changed);
    };
    // The unchanged document has to be accepted first, or the refusals below might come from
    // something the cases share.
    ASSERT_TRUE(read_playbook_content(content(position)));
    const std::string refused[] = {
        R"({"name":"N","description":"","positions":[]})",                     // no header
        content(position) + " {}",                                             // a second value
        content(position) + "x",                                               // trailing text
        with(R"("priority":"high")", R"("priority":"High")"),                  // the word's case
        with(R"("priority":"high")", R"("priority":"urgent")"),
        with(R"("required":false)", R"("required":"no")"),
        with(R"("acceptable":[])", R"("acceptable":[1])"),
        with(R"("acceptable":[])", R"("acceptable":null)"),
        with(R"("title":"T")", R"("title":"T","title":"U")"),                 // a key given twice
        with(R"("id":"t",)", ""),                                              // a required key missing
        with(R"("preferred":"p")", R"("preferred":null)"),                     // null where none is allowed
        content(position, R"({"our_side":5})"),
        content(position, "[]"),
        "[]",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(read_playbook_content(text)) << text;
}

} // namespace
} // namespace ostrel::playbook
