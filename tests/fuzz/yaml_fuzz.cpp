// Fuzz target for the YAML layer. For any input:
// - parsing, typed reading in both modes and conversion to JSON end with a value or an error,
//   never a crash, a hang or unbounded memory (the sanitizer and -rss_limit_mb watch that);
// - a tree that parses is written, and the written text reads back to an equivalent tree and
//   is written again the same way; anything else is a fault and stops the run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/yaml/yaml.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::yaml;

constexpr std::string_view kFields[] = {"id", "title", "tags", "count", "ratio", "enabled", "mode", "nested"};
constexpr std::string_view kModes[] = {"fast", "quality"};

// Reads whatever is there with the reader each field name suggests, as the record readers do.
Result<int> read_any(const Cursor& at)
{
    if (!at.node().is_mapping()) {
        if (at.node().is_sequence()) {
            auto list = OSTREL_TRY(at.read_sequence());
            int count = 0;
            while (auto item = OSTREL_TRY(list.next()))
                count += OSTREL_TRY(read_any(*item));
            return count;
        }
        (void)at.read_string();
        (void)at.read_bool();
        (void)at.read_u32();
        (void)at.read_i64();
        (void)at.read_f32();
        (void)at.read_variant(kModes);
        return 1;
    }
    auto map = OSTREL_TRY(at.read_map("struct Fuzz", kFields));
    int count = 0;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: OSTREL_TRY_VOID(field->value.read_string()); break;
        case 1: OSTREL_TRY_VOID(field->value.read_optional(&Cursor::read_string)); break;
        case 2: {
            auto tags = OSTREL_TRY(field->value.read_sequence());
            while (auto tag = OSTREL_TRY(tags.next()))
                OSTREL_TRY_VOID(tag->read_string());
            break;
        }
        case 3: OSTREL_TRY_VOID(field->value.read_u64()); break;
        case 4: OSTREL_TRY_VOID(field->value.read_f64()); break;
        case 5: OSTREL_TRY_VOID(field->value.read_bool()); break;
        case 6: OSTREL_TRY_VOID(field->value.read_variant(kModes)); break;
        case 7: count += OSTREL_TRY(read_any(field->value)); break;
        default: {
            auto value = OSTREL_TRY(field->value.read_value());
            (void)to_json(value);
        }
        }
        ++count;
    }
    (void)map.require(0);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)yaml::decode(text, read_any, EmptyText::ReadEmpty);

    auto tree = parse(text);
    if (!tree)
        return 0;
    (void)decode_tree(*tree, read_any);
    (void)to_ordered_json(*tree);

    auto written = emit(*tree);
    if (!written)
        __builtin_trap();
    auto again = parse(*written);
    if (!again || !equivalent(*again, *tree))
        __builtin_trap();
    auto rewritten = emit(*again);
    if (!rewritten || *rewritten != *written)
        __builtin_trap();
    return 0;
}
