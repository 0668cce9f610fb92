// The metadata sidecar: its exact text, reading back what was written, the strict reader's refusals,
// and the durable replacement of the file.

#include <map>

#include <gtest/gtest.h>

#include "models/model_metadata.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::models {
namespace {

using testing::read_text;
using testing::TempDir;

// Gives a value to each optional member and turns both flags away from their defaults, so a member
// lost in writing or reading shows up in the comparison.
ModelMetadata embedding_model()
{
    ModelMetadata metadata;
    metadata.id = "nomic-embed-text-v1.5";
    metadata.display_name = "Nomic \"Embed\"\n\\ v1.5\x01";
    metadata.role = ModelRole::Embedding;
    metadata.quant = "F16";
    metadata.size_bytes = 274'000'000;
    metadata.context_length = 8192;
    // A whole number, to pin that it is written as 7.0 and not as 7.
    metadata.param_billions = 7.0f;
    // Must come out as 0.137, the short text of the float; widened to double first, it would print
    // with extra digits.
    metadata.active_param_billions = 0.137f;
    metadata.kv_bytes_per_token = 163'840;
    metadata.supports_tools = false;
    metadata.supports_thinking = true;
    metadata.pooling = "mean";
    metadata.dimensions = 768;
    metadata.query_prefix = "search_query: ";
    metadata.document_prefix = "search_document: ";
    metadata.sha256 = "ab12";
    metadata.source_url = "https://example.test/f16.gguf";
    metadata.license = "apache-2.0";
    metadata.downloaded_at = "2026-01-02T03:04:05Z";
    return metadata;
}

// Leaves role, both flags and the optional members alone, so the text written from it also pins
// the defaults: a chat role, tools on, thinking off.
ModelMetadata chat_model()
{
    ModelMetadata metadata;
    metadata.id = "m";
    metadata.display_name = "Zażółć";
    metadata.quant = "Q4_K_M";
    metadata.size_bytes = 5;
    metadata.context_length = 4096;
    metadata.sha256 = "00";
    metadata.source_url = "u";
    metadata.license = "mit";
    metadata.downloaded_at = "2026-01-02T03:04:05Z";
    return metadata;
}

TEST(ModelMetadata, WrittenLayoutAndReadBack)
{
    TempDir dir;
    const auto path = dir / "models/nomic/sub/F16.json"; // folders that do not exist yet
    ASSERT_TRUE(write_model_metadata(path, embedding_model()));
    const std::string text = read_text(path);
    // The whole text is compared, so the order of the keys, the indent of two spaces and the lack
    // of a final line feed are part of the format. A new member has to be added here at its place.
    EXPECT_EQ(text, "{\n"
                    "  \"id\": \"nomic-embed-text-v1.5\",\n"
                    "  \"display_name\": \"Nomic \\\"Embed\\\"\\n\\\\ v1.5\\u0001\",\n"
                    "  \"role\": \"embedding\",\n"
                    "  \"quant\": \"F16\",\n"
                    "  \"size_bytes\": 274000000,\n"
                    "  \"context_length\": 8192,\n"
                    "  \"param_billions\": 7.0,\n"
                    "  \"active_param_billions\": 0.137,\n"
                    "  \"kv_bytes_per_token\": 163840,\n"
                    "  \"supports_tools\": false,\n"
                    "  \"supports_thinking\": true,\n"
                    "  \"pooling\": \"mean\",\n"
                    "  \"dimensions\": 768,\n"
                    "  \"query_prefix\": \"search_query: \",\n"
                    "  \"document_prefix\": \"search_document: \",\n"
                    "  \"sha256\": \"ab12\",\n"
                    "  \"source_url\": \"https://example.test/f16.gguf\",\n"
                    "  \"license\": \"apache-2.0\",\n"
                    "  \"downloaded_at\": \"2026-01-02T03:04:05Z\"\n"
                    "}");
    auto read = parse_model_metadata(text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, embedding_model());
    // A successful write renames its temporary file into place, so none may be left beside the
    // sidecar.
    EXPECT_FALSE(std::filesystem::exists(dir / "models/nomic/sub/F16.json.tmp"));

    // Absent optionals: null for param_billions, left out otherwise; text as UTF-8.
    ASSERT_TRUE(write_model_metadata(path, chat_model()));
    // This second write goes to the same path, so it also shows that an existing sidecar is
    // replaced as a whole: no key of the longer embedding text survives.
    EXPECT_EQ(read_text(path), "{\n"
                               "  \"id\": \"m\",\n"
                               "  \"display_name\": \"Zażółć\",\n"
                               "  \"role\": \"chat\",\n"
                               "  \"quant\": \"Q4_K_M\",\n"
                               "  \"size_bytes\": 5,\n"
                               "  \"context_length\": 4096,\n"
                               "  \"param_billions\": null,\n"
                               "  \"supports_tools\": true,\n"
                               "  \"supports_thinking\": false,\n"
                               "  \"sha256\": \"00\",\n"
                               "  \"source_url\": \"u\",\n"
                               "  \"license\": \"mit\",\n"
                               "  \"downloaded_at\": \"2026-01-02T03:04:05Z\"\n"
                               "}");
    EXPECT_EQ(*parse_model_metadata(read_text(path)), chat_model());

    // JSON has no infinity. It is written as null, the same text as for an absent value, so it
    // reads back as absent.
    ModelMetadata infinite = chat_model();
    infinite.param_billions = std::numeric_limits<float>::infinity();
    EXPECT_NE(render_model_metadata(infinite).find("\"param_billions\": null,"), std::string::npos);
}

TEST(ModelMetadata, ReadingDefaultsAndExtraKeys)
{
    // Holds each required member plus three special cases: 4294967295 is the largest value that
    // fits 32 bits, null for an optional member means absent, and the unknown `extra` is skipped
    // with all that is nested in it.
    auto read = parse_model_metadata(R"({"id":"m","display_name":"M","role":"chat","quant":"Q","size_bytes":1,
        "context_length":4294967295,"sha256":"s","source_url":"u","license":"l","downloaded_at":"d",
        "param_billions":null,"pooling":null,"extra":{"nested":[1,2]}})");
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read->supports_tools);
    EXPECT_FALSE(read->supports_thinking);
    EXPECT_EQ(read->param_billions, std::nullopt);
    EXPECT_EQ(read->kv_bytes_per_token, std::nullopt);
    EXPECT_EQ(read->context_length, 4294967295u);
    // Unknown members are not kept, so reading a sidecar and writing it again drops them.
    EXPECT_EQ(render_model_metadata(*read).find("extra"), std::string::npos);
}

// A valid sidecar's text with some members' JSON changed (an empty text leaves the member out) and
// `extra` members appended as written.
std::string sidecar_text(const std::map<std::string, std::string>& changes, const std::string& extra = "")
{
    // Only the required members, each with its value as raw JSON, quotes included. A key in
    // `changes` that is not listed here has no effect; optional members have to come through
    // `extra`.
    const std::pair<std::string, std::string> members[] = {
        {"id", "\"m\""},         {"display_name", "\"M\""}, {"role", "\"chat\""},   {"quant", "\"Q\""},
        {"size_bytes", "1"},     {"context_length", "1"},   {"sha256", "\"s\""},     {"source_url", "\"u\""},
        {"license", "\"l\""},    {"downloaded_at", "\"d\""},
    };
    std::string text = "{";
    for (const auto& [key, value] : members) {
        auto changed = changes.find(key);
        // Both choices are const strings that outlive the loop step, so this binds to one of them
        // without a copy.
        const std::string& json = changed == changes.end() ? value : changed->second;
        if (json.empty())
            continue;
        // The text is longer than the opening brace once a member has been added, so the first one
        // written gets no comma, even when `id` is left out. The brackets round the right side
        // make it a std::string before the comma is put in front; plain literals cannot be added.
        text += (text.size() > 1 ? "," : "") + ("\"" + key + "\":" + json);
    }
    // `extra` goes in as it is, so it has to bring its own leading comma, as in ,"id":"m".
    return text + extra + "}";
}

TEST(ModelMetadata, Refusals)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // A repeated key is refused even if both values are null. Role names are matched by case. 1e3
    // is a whole number but is written as a floating point one, so it does not pass for an
    // integer, and 4294967296 is one more than 32 bits hold. Null is fine for an optional member,
    // but not for a flag that merely has a default.
    const Case cases[] = {
        {sidecar_text({}, R"(,"id":"m")"), "duplicate field `id`"},
        {sidecar_text({}, R"(,"pooling":null,"pooling":null)"), "duplicate field `pooling`"},
        {sidecar_text({{"role", R"("Chat")"}}), "unknown variant `Chat`, expected `chat` or `embedding`"},
        {sidecar_text({{"size_bytes", "-1"}}), "invalid value: integer `-1`, expected u64"},
        {sidecar_text({{"size_bytes", "1.5"}}), "invalid type: floating point `1.5`, expected u64"},
        {sidecar_text({{"size_bytes", "1e3"}}), "invalid type: floating point `1000.0`, expected u64"},
        {sidecar_text({{"context_length", "4294967296"}}), "invalid value: integer `4294967296`, expected u32"},
        {sidecar_text({}, R"(,"supports_tools":null)"), "invalid type: null, expected a boolean"},
        {sidecar_text({{"id", "null"}}), "invalid type: null, expected a string"},
        {sidecar_text({}, R"(,"kv_bytes_per_token":"5")"), "invalid type: string \"5\", expected u64"},
        {sidecar_text({{"id", ""}}), "missing field `id`"},
        {sidecar_text({{"downloaded_at", ""}}), "missing field `downloaded_at`"},
        {"[1]", "invalid type: sequence, expected struct ModelMetadata"},
        {sidecar_text({}) + " x", "trailing characters"},
    };
    // Shows first that the unchanged text is accepted, so each refusal below comes from its own
    // change. White space after the object is allowed; other text is not.
    ASSERT_TRUE(parse_model_metadata(sidecar_text({}) + "\n\t "));
    for (const Case& test : cases) {
        auto read = parse_model_metadata(test.text);
        ASSERT_FALSE(read) << test.text;
        // Looks for the reason anywhere in the message, so that text round it, such as a position,
        // is left open.
        EXPECT_NE(read.error().message().find(test.error), std::string::npos) << read.error().message();
    }
}

TEST(ModelMetadata, WriteFailuresLeaveTheOldSidecar)
{
    TempDir dir;
    const auto path = dir / "m/Q4_K_M.json";
    ASSERT_TRUE(write_model_metadata(path, chat_model()));
    // Kept to show that a failed write leaves the old file as it was, byte for byte.
    const std::string before = read_text(path);

    // A folder where the temporary file belongs: the write fails.
    std::filesystem::create_directory(dir / "m/Q4_K_M.json.tmp");
    // Writes a different model from the one on disk; with the same one an unwanted replacement
    // would go unnoticed.
    auto written = write_model_metadata(path, embedding_model());
    ASSERT_FALSE(written);
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the colon is left open, as the wording of a system error can vary.
    EXPECT_EQ(written.error().message().rfind("writing metadata " + (dir / "m/Q4_K_M.json.tmp").string() + ": ", 0), 0u)
        << written.error().message();
    EXPECT_EQ(read_text(path), before);
    std::filesystem::remove(dir / "m/Q4_K_M.json.tmp");

    // A folder that is not empty where the sidecar belongs: the rename fails and the temporary
    // file stays.
    const auto blocked = dir / "m/Q8_0.json";
    // Creating the inner folder also creates `blocked` itself, so a folder stands under the
    // sidecar's own name while the name of the temporary file is free.
    std::filesystem::create_directories(blocked / "inside");
    written = write_model_metadata(blocked, chat_model());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message().rfind("finalizing metadata " + blocked.string() + ": ", 0), 0u)
        << written.error().message();
    // The temporary file holds the complete new text, so the write was finished before the rename
    // was tried.
    EXPECT_EQ(read_text(dir / "m/Q8_0.json.tmp"), render_model_metadata(chat_model()));

    // A file where the model's folder belongs.
    dir.write("file", "x");
    // `file` is a regular file, so no folder can be made below it, and the call fails at its first
    // step, before a temporary file exists.
    written = write_model_metadata(dir / "file/sub/Q.json", chat_model());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message().rfind("creating model dir " + (dir / "file/sub").string() + ": ", 0), 0u)
        << written.error().message();
}

} // namespace
} // namespace ostrel::models
