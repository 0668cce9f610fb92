#pragma once

// What a conversion child writes on its standard output, and how its parent reads it back: one
// answer, as a kind byte followed by length-prefixed fields (8-byte little-endian lengths), so that
// Markdown, warnings and picture bytes travel exactly as the converter made them.
//
//   'M' title markdown source_format source_path <n> warning... <m> (name bytes)...   a conversion
//   'H' html                                                                          a preview
//   'E' message                                                                       the converter's refusal

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// Where the answer's bytes go (the child's standard output); false when they could not be written.
using AnswerSink = bool (*)(std::string_view bytes);

bool write_markdown_answer(const ConversionResult& result, AnswerSink sink);
bool write_preview_answer(std::string_view html, AnswerSink sink);
bool write_refusal_answer(std::string_view message, AnswerSink sink);

struct PreviewAnswer {
    std::string html;
};
struct RefusalAnswer {
    std::string message;
};
using ChildAnswer = std::variant<ConversionResult, PreviewAnswer, RefusalAnswer>;

// The answer in `bytes`, which must hold exactly one; fails with what is wrong with them.
Result<ChildAnswer> read_child_answer(std::string_view bytes);

} // namespace ostrel::convert
