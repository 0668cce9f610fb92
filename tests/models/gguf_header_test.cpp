// The GGUF header reader on generated headers: prefixes and refusals as one table, the filing and
// choice of the architecture's keys, and the file reader's windows on real files.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "models/gguf_header.hpp"
#include "support/gguf_writer.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::models {
namespace {

using namespace ostrel::testing;

// "needs N", "error: <message>" or "complete".
std::string outcome(const GgufParse& parsed)
{
    // The number is the total length the parser wants, counted from the start of the header, not
    // the number of bytes still lacking: three bytes of input give "needs 4".
    if (const auto* more = std::get_if<GgufNeedsMore>(&parsed))
        return "needs " + std::to_string(more->bytes);
    if (const auto* error = std::get_if<Error>(&parsed))
        return "error: " + error->message();
    return "complete";
}

// Uses EXPECT because the fatal ASSERT macros of GoogleTest need a function that returns void.
// After a failed parse the caller gets an empty header, so its own checks fail as well but nothing
// is dereferenced that is not there.
GgufHeaderInfo complete(const std::string& bytes)
{
    GgufParse parsed = parse_gguf_header(bytes);
    EXPECT_EQ(outcome(parsed), "complete");
    if (auto* info = std::get_if<GgufHeaderInfo>(&parsed))
        return *info;
    return {};
}

// Builds the fixed 24-byte start: 4 bytes of magic, 4 of version, 8 of tensor count (zero here)
// and 8 of entry count. The entry count is only declared; the caller appends the entries or leaves
// them out on purpose.
std::string header_start(std::uint32_t version, std::uint64_t kv_count)
{
    return "GGUF" + gguf_le32(version) + gguf_le64(0) + gguf_le64(kv_count);
}

// Starting point for tests that need a valid architecture. Its entry takes 8 + 20 + 4 + 8 + 5 = 45
// bytes (key length, key, type, string length, text), so the next entry added begins at byte 69.
GgufWriter llama() { return std::move(GgufWriter().add("general.architecture", gguf_string("llama"))); }

TEST(GgufHeader, PrefixesAndRefusals)
{
    // Declares one entry but holds none, so it serves both as a base for broken entries and, cut
    // at 8 or 16 bytes, as an incomplete start.
    const std::string v3 = header_start(3, 1);
    // A length field with no characters behind it. The rows using it expect an error and not
    // "needs N", so the declared length must be refused before its bytes are asked for.
    const std::string too_long = gguf_le64(kGgufMaxStringLength + 1);
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The needed sizes follow from the layout. Cut inside a key: 24 bytes of start, 8 of key
    // length and the 20 declared characters make 52, although 7 are present. For the array of 1000
    // u64 values, the first entry ends at 69, the array entry adds 8 + 1 + 4 + 12 + 8000 and ends
    // at 8094, and the key length of the next entry brings the total to 8102. Without that next
    // entry the same missing elements do not matter and the parse is complete.
    const Case cases[] = {
        {"empty", "", "needs 4"},
        {"three bytes", "GGU", "needs 4"},
        {"magic only", "GGUF", "needs 8"},
        {"bad magic", "GGML" + gguf_le32(3), "error: not a GGUF file (bad magic)"},
        {"version 1", "GGUF" + gguf_le32(1), "error: unsupported GGUF version 1 (expected 2 or 3)"},
        {"version 4", "GGUF" + gguf_le32(4), "error: unsupported GGUF version 4 (expected 2 or 3)"},
        {"cut after the version", v3.substr(0, 8), "needs 16"},
        {"cut after the tensor count", v3.substr(0, 16), "needs 24"},
        {"a million entries are allowed", header_start(2, 1'000'000), "needs 32"},
        {"one more is not", header_start(3, 1'000'001), "error: implausible metadata_kv_count 1000001"},
        {"cut inside a key", v3 + gguf_le64(20) + "general", "needs 52"},
        {"key too long", v3 + too_long, "error: string length 268435457 too large"},
        {"value string too long", GgufWriter().add_raw("k", gguf_le32(kGgufString) + too_long).bytes(),
         "error: string length 268435457 too large"},
        {"unknown value type", GgufWriter().add_raw("k", gguf_le32(13)).bytes(), "error: unknown value type 13"},
        {"array too long", GgufWriter().add("k", gguf_array_declared(kGgufU8, kGgufMaxArrayLength + 1)).bytes(),
         "error: array length 268435457 too large"},
        {"array element type unknown", GgufWriter().add("k", gguf_array_declared(13, 1)).bytes(),
         "error: unknown array element type 13"},
        {"nested array element type unknown",
         GgufWriter().add("k", gguf_array_declared(kGgufArray, 1, gguf_le32(99) + gguf_le64(0))).bytes(),
         "error: unknown array element type 99"},
        {"array string too long", GgufWriter().add("k", gguf_array_declared(kGgufString, 1, too_long)).bytes(),
         "error: array string too large"},
        {"head-count list too long for any array",
         GgufWriter().add("llama.attention.head_count", gguf_array_declared(kGgufF32, kGgufMaxArrayLength + 1)).bytes(),
         "error: array length 268435457 too large"},
        {"no architecture", GgufWriter().add("general.name", gguf_string("x")).bytes(),
         "error: GGUF header has no general.architecture"},
        {"architecture is a number", GgufWriter().add("general.architecture", gguf_u32(1)).bytes(),
         "error: GGUF header has no general.architecture"},
        {"architecture is empty", GgufWriter().add("general.architecture", gguf_string("")).bytes(),
         "error: GGUF header has no general.architecture"},
        // A skipped array only moves the position; the entry after it asks for its bytes.
        {"numeric array past the prefix, then more", llama().add("v", gguf_array_declared(kGgufU64, 1000)).add("w", gguf_u8(1)).bytes(),
         "needs " + std::to_string(24 + (8 + 20 + 4 + 8 + 5) + (8 + 1 + 4 + 12 + 8000) + 8)},
        {"numeric array past the prefix at the end", llama().add("v", gguf_array_declared(kGgufU64, 1000)).bytes(), "complete"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(outcome(parse_gguf_header(test.bytes)), test.expected) << test.name;
}

TEST(GgufHeader, EveryValueTypeAndNestedArraysAreSteppedOver)
{
    // The entries that are checked come after the ones to be skipped, so a wrong size for a value
    // type or a nested array would put the parser out of step and spoil them. The token \xff\xfe
    // is not valid UTF-8 and must not make the skipped array fail.
    const std::string bytes =
        GgufWriter(2)
            .add("a.u8", gguf_u8(1)).add("a.i8", gguf_i8(-1)).add("a.u16", gguf_u16(2)).add("a.i16", gguf_i16(-2))
            .add("a.u32", gguf_u32(3)).add("a.i32", gguf_i32(-3)).add("a.f32", gguf_f32(1.5f)).add("a.bool", gguf_bool(true))
            .add("a.u64", gguf_u64(4)).add("a.i64", gguf_i64(-4)).add("a.f64", gguf_f64(2.5))
            .add("tokenizer.ggml.tokens", gguf_string_array({"<s>", "</s>", "\xff\xfe"}))
            .add("nested", gguf_array(kGgufArray, {gguf_string_array({"x", "yz"}), gguf_u32_array({1, 2, 3}),
                                                  gguf_array(kGgufArray, {gguf_array(kGgufF64, {gguf_f64(1)})})}))
            .add("general.architecture", gguf_string("qwen3"))
            .add("tokenizer.ggml.model", gguf_string("gpt2"))
            .add("qwen3.context_length", gguf_u64(40960))
            .bytes();
    GgufHeaderInfo info = complete(bytes);
    EXPECT_EQ(info.architecture, "qwen3");
    EXPECT_EQ(info.tokenizer_model, "gpt2");
    EXPECT_EQ(info.context_length, 40960u);
    EXPECT_EQ(info.name, std::nullopt);
}

TEST(GgufHeader, DeepNestingNeitherRecursesNorFails)
{
    // 200,000 arrays each holding the next: 2.4 MB of input, far deeper than any call stack allows.
    const std::size_t depth = 200'000;
    std::string nested;
    // One level takes 12 bytes: 4 for the element type and 8 for the count.
    nested.reserve(depth * 12);
    for (std::size_t level = 0; level < depth; ++level)
        nested += gguf_le32(kGgufArray) + gguf_le64(1);
    // The innermost array has no elements, so its count is the last field of the input.
    nested += gguf_le32(kGgufU8) + gguf_le64(0);
    const std::string bytes = llama().add("deep", gguf_array_declared(kGgufArray, 1, nested)).bytes();
    EXPECT_EQ(complete(bytes).architecture, "llama");
    // Dropping the last byte cuts into that 8-byte count. The parser must still ask for exactly
    // the full size, which shows that it kept its position through all the levels.
    EXPECT_EQ(outcome(parse_gguf_header(bytes.substr(0, bytes.size() - 1))), "needs " + std::to_string(bytes.size()));
}

TEST(GgufHeader, ArchitectureKeysAreChosenByPrefix)
{
    // The only context-length key, under another prefix, still counts.
    EXPECT_EQ(complete(llama().add("clip.context_length", gguf_u32(77)).bytes()).context_length, 77u);
    // Two of other prefixes and none of the architecture: absent.
    EXPECT_EQ(complete(llama().add("clip.context_length", gguf_u32(77)).add("vit.context_length", gguf_u32(5)).bytes())
                  .context_length,
              std::nullopt);
    // The architecture's own key wins over others, and its first occurrence over later ones; the
    // architecture may come after its keys.
    GgufHeaderInfo info = complete(GgufWriter()
                                       .add("clip.context_length", gguf_u32(77))
                                       .add("llama.context_length", gguf_u32(4096))
                                       .add("llama.context_length", gguf_u32(8192))
                                       .add("general.architecture", gguf_string("llama"))
                                       .bytes());
    // Neither the first key in the file (77) nor the last one (8192) is taken. The choice has to
    // wait until the architecture is known, since it comes last here.
    EXPECT_EQ(info.context_length, 4096u);
    // A negative value is no candidate; zero is one.
    EXPECT_EQ(complete(llama().add("llama.context_length", gguf_i32(-1)).bytes()).context_length, std::nullopt);
    // Signed types are accepted as long as the value is not negative, and a stored zero stays
    // distinct from an absent key.
    EXPECT_EQ(complete(llama().add("llama.block_count", gguf_i64(0)).bytes()).block_count, 0u);
    // A text where a number belongs is not used.
    EXPECT_EQ(complete(llama().add("llama.block_count", gguf_string("40")).bytes()).block_count, std::nullopt);
}

TEST(GgufHeader, ExactKeys)
{
    // For these fixed keys a later usable entry replaces an earlier one, unlike the keys under an
    // architecture prefix, where the first occurrence wins.
    GgufHeaderInfo info = complete(llama()
                                       .add("general.name", gguf_string("first"))
                                       .add("general.name", gguf_string("bad \xC3\x28 byte"))
                                       .add("general.architecture", gguf_u8(3)) // not a text: ignored
                                       .add("general.file_type", gguf_u32(7))
                                       .bytes());
    // The later entry of the wrong type does not erase the text read before it.
    EXPECT_EQ(info.architecture, "llama");
    // \xC3 opens a two-byte UTF-8 sequence, but \x28 is a plain "(" and cannot continue it. The
    // stray byte becomes U+FFFD (EF BF BD) and the bracket is kept.
    EXPECT_EQ(info.name, "bad \xEF\xBF\xBD( byte");
    EXPECT_EQ(info.file_type, 7u);
    // The file type is refused as a signed integer even when the value is positive, which is
    // stricter than the counts under the architecture prefix.
    EXPECT_EQ(complete(llama().add("general.file_type", gguf_i32(7)).bytes()).file_type, std::nullopt);
    // A later value that does not fit in 32 bits clears the 7 read before it, so the result is
    // absent and not the older value.
    EXPECT_EQ(complete(llama().add("general.file_type", gguf_u32(7)).add("general.file_type", gguf_u64(1ull << 32)).bytes())
                  .file_type,
              std::nullopt);
    // Cut to 32 bits this value would become 0 and look like a real pooling type, so it has to
    // come out as absent.
    EXPECT_EQ(complete(llama().add("llama.pooling_type", gguf_u64(1ull << 32)).bytes()).pooling_type, std::nullopt);
    EXPECT_EQ(complete(llama().add("llama.pooling_type", gguf_u64(2)).bytes()).pooling_type, 2u);
    // A chat template counts when it is a text that is not empty.
    EXPECT_FALSE(complete(llama().bytes()).has_chat_template);
    EXPECT_TRUE(complete(llama().add("tokenizer.chat_template", gguf_string("{{ messages }}")).bytes()).has_chat_template);
    EXPECT_FALSE(complete(llama().add("tokenizer.chat_template", gguf_string("")).bytes()).has_chat_template);
    EXPECT_FALSE(complete(llama().add("tokenizer.chat_template", gguf_u32(1)).bytes()).has_chat_template);
}

TEST(GgufHeader, HeadCountLists)
{
    // The block count is placed after the head counts on purpose: reading it back as 3 proves that
    // the list was stepped over correctly, whether it was kept or not.
    auto heads = [](const GgufValue& value) {
        return complete(llama().add("llama.attention.head_count", value).add("llama.block_count", gguf_u32(3)).bytes());
    };
    GgufHeaderInfo listed = heads(gguf_u32_array({0, 8, 8}));
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(listed.head_count);
    // The value holds either one number or a list, so the expected side names the variant type in
    // full to compare with the list alternative.
    EXPECT_EQ(listed.head_count->value, (std::variant<std::uint64_t, std::vector<std::uint64_t>>(std::vector<std::uint64_t>{0, 8, 8})));
    EXPECT_EQ(listed.head_count->at(1), 8u);
    // Layers count from zero, so with three entries index 3 is the first one past the end and
    // gives no value instead of failing.
    EXPECT_EQ(listed.head_count->at(3), std::nullopt);
    EXPECT_EQ(listed.block_count, 3u);

    // Unusable lists are left out, and the entries after them are still read.
    std::vector<std::uint32_t> long_list(4097, 8);
    // The four lists break one rule each: 4097 entries is one more than is kept, floats and
    // strings are not integers, and a single -1 makes the whole list unusable, not just its own
    // layer.
    for (const GgufValue& unusable :
         {gguf_u32_array(long_list), gguf_array(kGgufF32, {gguf_f32(8)}), gguf_i32_array({8, -1, 8}),
          gguf_string_array({"8"})}) {
        GgufHeaderInfo info = heads(unusable);
        EXPECT_EQ(info.head_count, std::nullopt);
        EXPECT_EQ(info.block_count, 3u);
    }
    // 4096 entries is the longest list still kept, and index 4095 is its last element.
    EXPECT_EQ(heads(gguf_u32_array(std::vector<std::uint32_t>(4096, 8))).head_count->at(4095), 8u);

    // A single count, and the key/value list beside it.
    GgufHeaderInfo both = complete(llama()
                                       .add("llama.attention.head_count", gguf_u16(32))
                                       .add("llama.attention.head_count_kv", gguf_array(kGgufI8, {gguf_i8(4), gguf_i8(0)}))
                                       .bytes());
    // A plain number is stored as a single count, not as a list of one.
    EXPECT_EQ(both.head_count, PerLayerCount{32u});
    // Small signed elements are accepted in a list too, here i8 values of 4 and 0.
    EXPECT_EQ(both.head_count_kv->at(0), 4u);
}

// GoogleTest builds a new fixture object for each test, so the two tests do not share a folder.
class GgufFileTest : public ::testing::Test {
protected:
    // A size of 0 leaves the file as written. Any other size sets its length, and growing it fills
    // the new part with zeros, so a large file needs no large string in memory.
    std::filesystem::path file(const std::string& name, const std::string& bytes, std::uint64_t size = 0)
    {
        auto path = dir.write(name, bytes);
        if (size)
            std::filesystem::resize_file(path, size);
        return path;
    }
    // Turns success into a text as well, so a read that should have been refused shows up as a
    // plain mismatch in place of an access to a missing error.
    static std::string message(const Result<GgufHeaderInfo>& read) { return read ? "complete" : read.error().message(); }

    TempDir dir;
};

TEST_F(GgufFileTest, ReadsHeadersOfEverySize)
{
    auto small = file("small.gguf", gguf_llama_header("Small"));
    auto info = read_gguf_header(small);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->name, "Small");
    EXPECT_EQ(info->block_count, 40u);

    // A 3 MiB vocabulary needs the second window.
    std::vector<std::string> tokens(300'000, std::string("token"));
    auto large = file("large.gguf", llama().add("tokenizer.ggml.tokens", gguf_string_array(tokens)).add("general.name", gguf_string("Large")).bytes());
    // Guards the test itself: if the first window grew beyond this file, the read below would no
    // longer reach the second one. The name stands after the vocabulary, so finding it means the
    // whole array was passed.
    ASSERT_GT(std::filesystem::file_size(large), kGgufFirstWindow);
    info = read_gguf_header(large);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->name, "Large");
}

TEST_F(GgufFileTest, Refusals)
{
    // A 1 MiB file that ends inside a string that needs 2 MiB.
    const std::string cut = llama().add("big", gguf_string(std::string(2u << 20, 'x'))).bytes();
    auto one_mib = file("cut.gguf", cut.substr(0, 1u << 20));
    // The long string is the last entry, so the size the parser asks for equals the length of the
    // uncut header.
    const std::uint64_t needed = cut.size();
    EXPECT_EQ(message(read_gguf_header(one_mib)), "GGUF header for " + one_mib.string() + " is incomplete: needs " +
                                                      std::to_string(needed) + " bytes but the file has only 1048576");

    // A header that needs 40 MiB, in a 3 MiB file.
    auto huge = file("huge.gguf", llama().add_raw("big", gguf_le32(kGgufString) + gguf_le64(40u << 20)).bytes(), 3u << 20);
    // The file is also too short for the 40 MiB string, but the 32 MiB limit is what gets
    // reported, not the shortage.
    EXPECT_EQ(message(read_gguf_header(huge)), "GGUF header for " + huge.string() + " exceeds 32 MiB without completing");

    auto text = file("notes.gguf", "just some text");
    EXPECT_EQ(message(read_gguf_header(text)), "invalid GGUF header for " + text.string() + ": not a GGUF file (bad magic)");

    auto missing = dir / "missing.gguf";
    // The text and the number 2 are those of ENOENT on Linux.
    EXPECT_EQ(message(read_gguf_header(missing)), "opening GGUF " + missing.string() + ": No such file or directory (os error 2)");

    // A FIFO is refused at once rather than waited on; so is a folder.
    auto fifo = dir / "pipe.gguf";
    // Nobody opens the other end, so an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(message(read_gguf_header(fifo)), "opening GGUF " + fifo.string() + ": not a regular file");
    std::filesystem::create_directory(dir / "folder.gguf");
    EXPECT_EQ(message(read_gguf_header(dir / "folder.gguf")), "opening GGUF " + (dir / "folder.gguf").string() + ": not a regular file");
}

} // namespace
} // namespace ostrel::models
