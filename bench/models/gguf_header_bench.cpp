// The GGUF header reader against a plain read of the same bytes.
//
// The file is generated once per run into a temporary folder: the header of a llama-shaped model
// with a vocabulary of 150,000 tokens (the token texts, their scores and types, and 150,000 merge
// rules: about 4 MB of arrays the reader steps over), followed by zeros standing in for the
// tensors, so that every window the reader asks for is full.
//
// - ReadHeader: `read_gguf_header` on the file: the windows (2 MiB, then the rest of the header),
//   the parse, the facts copied out.
// - ParseInMemory: `parse_gguf_header` on the bytes that reader reads, already in memory: the parse
//   alone.
// - PlainReadFloor: open, read the same number of bytes from the start into one buffer, close. What
//   ReadHeader costs above this floor is ours.
// Times are with the file in the page cache, as after its first read. A header larger than the first
// window is parsed once per window, from the start each time (the parser keeps no state between
// calls), so ReadHeader is about the plain read plus one parse per window.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <random>

#include <benchmark/benchmark.h>

#include "models/gguf_header.hpp"
#include "support/gguf_writer.hpp"

namespace ostrel::bench {

namespace {

using namespace ostrel::models;
using namespace ostrel::testing;

constexpr std::size_t kVocabulary = 150'000;
constexpr std::uint64_t kTensorBytes = 16u << 20;

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_models: %s\n", what.c_str());
    std::exit(1);
}

std::string vocabulary_header()
{
    std::mt19937_64 random(7);
    std::vector<std::string> tokens;
    std::vector<std::string> merges;
    std::vector<GgufValue> scores;
    std::vector<GgufValue> types;
    tokens.reserve(kVocabulary);
    for (std::size_t token_idx = 0; token_idx < kVocabulary; ++token_idx) {
        std::string token = "\xE2\x96\x81"; // the word-start mark of sentencepiece vocabularies
        const std::size_t letters = 2 + random() % 9;
        for (std::size_t letter = 0; letter < letters; ++letter)
            token += static_cast<char>('a' + random() % 26);
        merges.push_back(token.substr(3, 1) + " " + token.substr(4));
        tokens.push_back(std::move(token));
        scores.push_back(gguf_f32(-static_cast<float>(token_idx)));
        types.push_back(gguf_i32(1));
    }
    return GgufWriter(3, 291)
        .add("general.architecture", gguf_string("llama"))
        .add("general.name", gguf_string("Bench Llama 8B"))
        .add("general.file_type", gguf_u32(15))
        .add("llama.context_length", gguf_u32(131072))
        .add("llama.embedding_length", gguf_u32(4096))
        .add("llama.block_count", gguf_u32(32))
        .add("llama.attention.head_count", gguf_u32(32))
        .add("llama.attention.head_count_kv", gguf_u32(8))
        .add("tokenizer.ggml.model", gguf_string("gpt2"))
        .add("tokenizer.ggml.tokens", gguf_string_array(tokens))
        .add("tokenizer.ggml.scores", gguf_array(kGgufF32, scores))
        .add("tokenizer.ggml.token_type", gguf_array(kGgufI32, types))
        .add("tokenizer.ggml.merges", gguf_string_array(merges))
        .add("tokenizer.chat_template", gguf_string("{% for message in messages %}{{ message.content }}{% endfor %}"))
        .bytes();
}

struct Fixture {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::string header;
    std::uint64_t bytes_read = 0; // what read_gguf_header reads of the file

    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            die("cannot make a temporary folder");
        folder = pattern;
        file = folder / "vocabulary.gguf";
        header = vocabulary_header();
        {
            std::ofstream out(file, std::ios::binary);
            out << header;
            if (!out)
                die("cannot write " + file.string());
        }
        std::filesystem::resize_file(file, header.size() + kTensorBytes);
        // The reader's windows: 2 MiB, then 2 MiB more or what the parser asks for.
        std::uint64_t window = kGgufFirstWindow;
        while (true) {
            auto parsed = parse_gguf_header(std::string_view(header).substr(0, window));
            if (!std::holds_alternative<GgufNeedsMore>(parsed))
                break;
            window = std::max(window + kGgufFirstWindow, std::get<GgufNeedsMore>(parsed).bytes);
        }
        bytes_read = window;
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& fixture()
{
    static Fixture generated;
    return generated;
}

void mark_bytes(benchmark::State& state, std::uint64_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["header_bytes"] = static_cast<double>(fixture().header.size());
    state.counters["read_bytes"] = static_cast<double>(bytes);
}

void ReadHeader(benchmark::State& state)
{
    const Fixture& generated = fixture();
    for (auto _ : state) {
        auto info = read_gguf_header(generated.file);
        if (!info) {
            state.SkipWithError(info.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(info->block_count);
    }
    mark_bytes(state, generated.bytes_read);
}

void ParseInMemory(benchmark::State& state)
{
    const Fixture& generated = fixture();
    std::string bytes = generated.header;
    bytes.resize(generated.bytes_read, '\0');
    for (auto _ : state) {
        auto parsed = parse_gguf_header(bytes);
        if (!std::holds_alternative<GgufHeaderInfo>(parsed)) {
            state.SkipWithError("the generated header did not parse");
            return;
        }
        benchmark::DoNotOptimize(parsed);
    }
    mark_bytes(state, generated.bytes_read);
}

void PlainReadFloor(benchmark::State& state)
{
    const Fixture& generated = fixture();
    std::string buffer;
    for (auto _ : state) {
        buffer.resize(generated.bytes_read);
        const int fd = ::open(generated.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
        buffer.clear();
    }
    mark_bytes(state, generated.bytes_read);
}

BENCHMARK(ReadHeader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace ostrel::bench

BENCHMARK_MAIN();
