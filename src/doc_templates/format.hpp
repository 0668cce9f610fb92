#pragma once

// The template library's shared records and rules: a template is one Markdown file directly in the
// folder `templates` of the application data folder, its id is its file name, and the name alone
// decides its kind (a "*.playbook.md" file is a playbook template, any other a document template).
// What the page lists of a template is its `DocTemplateSummary`.
//
// Every failure here is one sentence for the user (the k...Message texts below); the commands
// hand them to the page unchanged. All functions are pure and may run on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "settings/ostrel_config.hpp"
#include "util/record_fields.hpp"
#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel::doc_templates {

enum class TemplateKind : std::uint8_t { Document, Playbook };
enum class TemplateOutput : std::uint8_t { Md, Pdf, Html };
} // namespace ostrel::doc_templates

namespace ostrel {
template <>
struct EnumNames<doc_templates::TemplateKind> {
    static constexpr std::array<std::string_view, 2> names{"document", "playbook"};
};
} // namespace ostrel

namespace ostrel::doc_templates {

// "document", "playbook".
std::string_view serialize_template_kind(TemplateKind kind);
// "md", "pdf", "html".
std::string_view serialize_template_output(TemplateOutput output);

// What the `template` block of a file's front matter says.
struct TemplateMeta {
    std::optional<std::string> name;
    std::optional<std::string> description;
    TemplateOutput output = TemplateOutput::Md;
    bool builtin = false;
    std::optional<std::string> version;
};

// One entry of the library as the page lists it.
struct DocTemplateSummary {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    TemplateKind kind = TemplateKind::Document;
    TemplateOutput output = TemplateOutput::Md;
    bool builtin = false;
    std::string path;
    bool metadata_error = false;
};

// The keys id, name, description, kind, output, builtin, path, metadata_error, in this order.
nlohmann::ordered_json to_json(const DocTemplateSummary& summary);

inline constexpr std::size_t kMaxTemplateBytes = 1'048'576;
inline constexpr std::size_t kMaxNameChars = 200;
inline constexpr std::size_t kMaxDescriptionChars = 1000;

inline constexpr std::string_view kNameControlMessage =
    "A template name cannot hold a NUL or a character that turns the direction of the text.";
inline constexpr std::string_view kNotInLibraryMessage = "This template is not in the library.";
inline constexpr std::string_view kLibraryUnavailableMessage = "The template library could not be opened.";
inline constexpr std::string_view kCouldNotReadMessage = "The template could not be read.";
inline constexpr std::string_view kCouldNotSaveMessage = "The template could not be saved.";
inline constexpr std::string_view kCouldNotCreateMessage = "The template could not be created.";
inline constexpr std::string_view kTooLargeToReadMessage = "This template is larger than 1 MB.";
inline constexpr std::string_view kTooLargeToWriteMessage = "A template can be at most 1 MB.";
inline constexpr std::string_view kNotUtf8Message = "The template is not UTF-8 text.";
inline constexpr std::string_view kChangedOnDiskMessage = "This template changed on disk. Reopen it and try again.";
inline constexpr std::string_view kUnreadablePropertiesMessage =
    "The properties at the top of this file can't be read. Open the file to fix them.";

// The log target of the library's warnings.
inline constexpr std::string_view kLogTarget = "ostrel_lib::doc_templates";

// The library folder: the application data folder joined with "templates".
std::filesystem::path templates_folder(const OstrelConfig& config);

// The name trimmed of White_Space. Fails with "Give the template a name." when nothing is left,
// and with "A template name is one line of at most 200 characters." for more than 200 characters
// or a CR or LF anywhere in it, and with kNameControlMessage for a NUL or a bidirectional
// override or isolate (U+202A to U+202E, U+2066 to U+2069) anywhere in it.
Result<std::string> validate_template_name(std::string_view name);

// The description trimmed of White_Space, or none when it is absent or blank. Fails with
// "A description has at most 1000 characters." for more than 1000 characters.
Result<std::optional<std::string>> validate_template_description(const std::optional<std::string>& description);

// Fails with "A template can be at most 1 MB." for a complete file text above 1,048,576 bytes.
Result<void> check_template_size(std::size_t byte_length);

// True for a name the library holds: 4 to 255 bytes, not beginning with ".", without "/", "\",
// ":" or NUL, ending in ".md" (ASCII case ignored) that begins on a character boundary.
bool is_template_file_name(std::string_view name);

// The kind that the file name gives.
TemplateKind template_kind_of(std::string_view id);

// A file time as whole milliseconds since 1970-01-01T00:00:00Z (rounded down); none for no time or
// one before that instant.
std::optional<std::uint64_t> to_unix_millis(std::optional<UtcTime> time);

} // namespace ostrel::doc_templates
