#include "app/command_body_limits.hpp"

#include <array>

#include "doc_templates/format.hpp"
#include "placeholders/output_checks.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel {

namespace {

// Room for the other, small arguments of a call beside its one large text (names, ids, a
// description of at most 1,000 characters, all escaped).
constexpr std::size_t kOtherArguments = 64 * 1024;

struct LimitRow {
    std::string_view command;
    BodyLimit (*limit)();
};

BodyLimit text_of_at_most(std::size_t bytes, std::string refusal)
{
    return BodyLimit{.bytes = json_string_bound(bytes) + kOtherArguments, .refusal = std::move(refusal)};
}

BodyLimit recipe_text() { return text_of_at_most(yaml::kRecipeFile.limit, yaml::too_large_text("The recipe text", yaml::kRecipeFile)); }

BodyLimit template_text()
{
    return text_of_at_most(doc_templates::kMaxTemplateBytes, std::string(doc_templates::kTooLargeToWriteMessage));
}

// The bytes of a new file, sent as a JSON array of numbers: up to four characters a byte, which
// the general limit already bounds; the count of numbers is what the file's limit is about. The
// array is read as bytes: as values it would cost some ten times its text.
BodyLimit output_bytes()
{
    return BodyLimit{.array_items = placeholders::kMaxFilledBytes,
                     .refusal = "The file is too large to save.",
                     .byte_arrays = json::ByteArrays::AsBinary};
}

constexpr std::array kLimits = {
    LimitRow{"doc_templates_create", template_text},
    LimitRow{"doc_templates_save", template_text},
    LimitRow{"validate_ostrel_yaml", recipe_text},
    LimitRow{"write_filled_output", output_bytes},
};

} // namespace

BodyLimit command_body_limit(std::string_view command)
{
    for (const LimitRow& row : kLimits)
        if (row.command == command)
            return row.limit();
    return BodyLimit{};
}

} // namespace ostrel
