// Writes the GGUF fuzz target's seed corpus: small generated headers that reach every branch of
// the parser (every value type, nested arrays, head-count lists, bad UTF-8, each refusal).
//
//   gguf_fuzz_seeds <folder>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/gguf_writer.hpp"

using namespace ostrel::testing;

// Returns 2 for a wrong argument count, 1 at the first seed that cannot be written, with the
// earlier seeds left on disk, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: gguf_fuzz_seeds <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Accepts a folder that is already there, so a second run writes over the seeds of the first.
    std::filesystem::create_directories(folder);
    // The return type is deduced as a plain value, so the writer is moved out of the temporary
    // before that dies.
    auto llama = [] { return std::move(GgufWriter().add("general.architecture", gguf_string("llama"))); };
    // Each name becomes a file name. In head_counts both lists have three items, matching the
    // block count of 3. In bad_utf8, E9 starts a three-byte sequence but a space follows, and 28
    // cannot continue C3; its file type, 2^32, is one more than 32 bits can hold.
    const std::pair<const char*, std::string> seeds[] = {
        {"llama", gguf_llama_header()},
        {"every_type",
         GgufWriter(2)
             .add("a.u8", gguf_u8(1)).add("a.i8", gguf_i8(-1)).add("a.u16", gguf_u16(2)).add("a.i16", gguf_i16(-2))
             .add("a.u32", gguf_u32(3)).add("a.i32", gguf_i32(-3)).add("a.f32", gguf_f32(1.5f)).add("a.bool", gguf_bool(true))
             .add("a.u64", gguf_u64(4)).add("a.i64", gguf_i64(-4)).add("a.f64", gguf_f64(2.5))
             .add("general.architecture", gguf_string("qwen3"))
             .bytes()},
        {"nested_arrays",
         llama()
             .add("tokenizer.ggml.tokens", gguf_string_array({"<s>", "</s>", "a"}))
             .add("nested", gguf_array(kGgufArray, {gguf_string_array({"x"}), gguf_u32_array({1, 2})}))
             .bytes()},
        {"head_counts",
         llama()
             .add("llama.block_count", gguf_u32(3))
             .add("llama.attention.head_count", gguf_u32_array({0, 8, 8}))
             .add("llama.attention.head_count_kv", gguf_i32_array({4, -1, 4}))
             .add("clip.context_length", gguf_u64(77))
             .bytes()},
        {"bad_utf8", llama().add("general.name", gguf_string("caf\xE9 \xC3\x28")).add("general.file_type", gguf_u64(1ull << 32)).bytes()},
        {"past_the_end", llama().add("v", gguf_array_declared(kGgufU64, 1000)).bytes()},
        {"unknown_type", llama().add_raw("k", gguf_le32(13)).bytes()},
        {"version_one", GgufWriter(1).bytes()},
        {"no_architecture", GgufWriter().add("general.name", gguf_string("x")).bytes()},
    };
    for (const auto& [name, bytes] : seeds) {
        // Text mode would change 0A bytes on some platforms and so alter the header.
        std::ofstream out(folder / name, std::ios::binary);
        out << bytes;
        // A failed open is caught here as well, since writing to a stream that did not open leaves
        // it failed.
        if (!out) {
            std::cerr << "cannot write " << (folder / name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
