/*
 * Checks and converts the values that the template library shares: names, descriptions, sizes,
 * file names, times and the JSON record of a summary. The validators trim first and return the
 * trimmed copy, so callers must store the result and not their input. Limits on names and
 * descriptions count characters, while those on files and file names count bytes.
 */
#include "doc_templates/format.hpp"

#include <chrono>

#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::doc_templates {

namespace {

// Counts decoding steps, not bytes: "żó" holds four bytes and counts as 2.
std::size_t scalar_count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += utf8::decode_at(text, pos).length;
    return count;
}

bool ends_with_md(std::string_view name)
{
    // The size test keeps the subtraction from wrapping below zero, and the boundary test keeps
    // the cut from falling inside a multi-byte character.
    if (name.size() < 3 || !utf8::is_char_boundary(name, name.size() - 3))
        return false;
    const std::string_view ending = name.substr(name.size() - 3);
    return ending[0] == '.' && (ending[1] == 'm' || ending[1] == 'M') && (ending[2] == 'd' || ending[2] == 'D');
}

// NUL ends the name for many readers of the file, and the direction controls let a name show
// other text than it holds ("cod.exe" shown as "exe.doc").
bool has_hidden_control(std::string_view text)
{
    // Steps by whole characters, so a byte inside a longer sequence is not tested on its own.
    // Malformed bytes are stepped over.
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        const char32_t c = decoded.code_point;
        if (decoded.valid && (c == 0 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)))
            return true;
        pos += decoded.length;
    }
    return false;
}

} // namespace

std::string_view serialize_template_kind(TemplateKind kind)
{
    return kind == TemplateKind::Playbook ? "playbook" : "document";
}

std::string_view serialize_template_output(TemplateOutput output)
{
    // Md leaves the switch for the final return, which also serves a value outside the
    // enumerators.
    switch (output) {
    case TemplateOutput::Pdf: return "pdf";
    case TemplateOutput::Html: return "html";
    case TemplateOutput::Md: break;
    }
    return "md";
}

nlohmann::ordered_json to_json(const DocTemplateSummary& summary)
{
    nlohmann::ordered_json json;
    json["id"] = summary.id;
    json["name"] = summary.name;
    // A missing description becomes JSON null, so the key is present in every record.
    json["description"] = summary.description ? nlohmann::ordered_json(*summary.description) : nlohmann::ordered_json();
    json["kind"] = serialize_template_kind(summary.kind);
    json["output"] = serialize_template_output(summary.output);
    json["builtin"] = summary.builtin;
    json["path"] = summary.path;
    json["metadata_error"] = summary.metadata_error;
    return json;
}

std::filesystem::path templates_folder(const OstrelConfig& config) { return config.app_data_dir() / "templates"; }

Result<std::string> validate_template_name(std::string_view name)
{
    // Trimming comes before the checks, so "Lease" with a newline after it is accepted as "Lease",
    // while a newline between two words is refused. Spaces around the name do not count towards
    // the limit.
    const std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty())
        return fail("Give the template a name.");
    if (scalar_count(trimmed) > kMaxNameChars || trimmed.find_first_of("\r\n") != std::string_view::npos)
        return fail("A template name is one line of at most ", kMaxNameChars, " characters.");
    if (has_hidden_control(trimmed))
        return fail(kNameControlMessage);
    return std::string(trimmed);
}

Result<std::optional<std::string>> validate_template_description(const std::optional<std::string>& description)
{
    if (!description)
        return std::optional<std::string>{};
    const std::string_view trimmed = trim_white_space(*description);
    // A blank description gives the same result as an absent one. Unlike a name, a description may
    // hold line breaks.
    if (trimmed.empty())
        return std::optional<std::string>{};
    if (scalar_count(trimmed) > kMaxDescriptionChars)
        return fail("A description has at most ", kMaxDescriptionChars, " characters.");
    return std::optional<std::string>(std::string(trimmed));
}

Result<void> check_template_size(std::size_t byte_length)
{
    // The limit is the one read_template_text applies, so a text that passes here is not too large
    // to be read back.
    if (byte_length > kMaxTemplateBytes)
        return fail(kTooLargeToWriteMessage);
    return ok();
}

bool is_template_file_name(std::string_view name)
{
    // Four bytes is the shortest possible name, as in "a.md"; ".md" alone has no stem.
    if (name.size() < 4 || name.size() > 255 || name.front() == '.')
        return false;
    // The explicit length 4 keeps the NUL in the search set; without it the view would end before
    // the NUL.
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        return false;
    return ends_with_md(name);
}

TemplateKind template_kind_of(std::string_view id)
{
    return is_playbook_file(id) ? TemplateKind::Playbook : TemplateKind::Document;
}

std::optional<std::uint64_t> to_unix_millis(std::optional<UtcTime> time)
{
    if (!time)
        return std::nullopt;
    const auto since_epoch = time->time_since_epoch();
    // Times before the epoch are refused first, because the cast to unsigned would turn them into
    // huge numbers. For the rest the cast drops the fraction: 1.9996 s gives 1999.
    if (since_epoch.count() < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

} // namespace ostrel::doc_templates
