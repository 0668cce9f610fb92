/*
 * Turns text into text: nothing here starts or stops a process, and no state is kept between
 * calls. After a server dies, its last output lines go through `classify_sidecar_failure`; the
 * resulting kind selects the sentence of `load_failure_message`, while `last_output_suffix` gives
 * the raw lines with folder names cut out. The helpers above them match substrings and take paths
 * apart as plain text, without asking the file system. `read_props_context` reads a running
 * server's reply instead and gives no value for anything unexpected.
 */
#include "engine/sidecar_failure.hpp"

#include <fmt/format.h>

#include "util/json/json_parse.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

namespace {

bool any_line_has(const std::vector<std::string>& lines, std::string_view needle)
{
    for (const auto& line : lines)
        if (line.find(needle) != std::string::npos)
            return true;
    return false;
}

// Both needles must be in the same line; one in each of two lines does not count.
bool any_line_has_both(const std::vector<std::string>& lines, std::string_view first, std::string_view second)
{
    for (const auto& line : lines)
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
            return true;
    return false;
}

// Accepts both "/x" and "C:\x" or "C:/x" on every platform. "C:x" is not absolute, since a
// separator must follow the colon.
bool is_absolute_path_text(std::string_view text)
{
    if (!text.empty() && text[0] == '/')
        return true;
    return text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
           text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

// Trailing separators go first, so "/models/a/" gives "a" and "/" gives nothing. The result is a
// view into `path` and must not outlive it.
std::string_view last_component(std::string_view path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.remove_suffix(1);
    auto slash = path.find_last_of("/\\");
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() == 2 && name[1] == ':')
        return {}; // a bare drive has no last component
    return name;
}

// The text brings its own leading space, so callers append it directly: 5.26 gives " (about 5.3 GB
// needed)", no estimate gives nothing.
std::string about_estimate(std::optional<float> memory_estimate_gb)
{
    if (!memory_estimate_gb)
        return {};
    return fmt::format(" (about {:.1f} GB needed)", *memory_estimate_gb);
}

} // namespace

std::string_view failure_kind_name(SidecarFailureKind kind)
{
    // Without a default case compilers can warn about an enumerator that is not handled. Until it
    // gets a case, a new kind would be named "OutOfMemory" by the final return.
    switch (kind) {
    case SidecarFailureKind::UnsupportedOs: return "UnsupportedOs";
    case SidecarFailureKind::MissingLibrary: return "MissingLibrary";
    case SidecarFailureKind::OutOfMemory: break;
    }
    return "OutOfMemory";
}

// The order of the rules decides when the output matches several: "Symbol not found" together with
// "std::bad_alloc" is a library or system problem, not a memory one.
std::optional<SidecarFailureKind> classify_sidecar_failure(const std::vector<std::string>& lines)
{
    using Kind = SidecarFailureKind;
    if (any_line_has(lines, "newer than running OS"))
        return Kind::UnsupportedOs;
    // A symbol expected in a library under @rpath or inside an .app bundle points to the program's
    // own files, which a reinstall can replace. Expected anywhere else, it counts as missing from
    // the system.
    if (any_line_has(lines, "Symbol not found"))
        return any_line_has_both(lines, "Expected in:", "@rpath") || any_line_has_both(lines, "Expected in:", ".app/")
                   ? Kind::MissingLibrary
                   : Kind::UnsupportedOs;
    // A library under /System/ comes with macOS, so reinstalling the program would not bring it.
    if (any_line_has(lines, "Library not loaded"))
        return any_line_has_both(lines, "Library not loaded:", "/System/") ? Kind::UnsupportedOs : Kind::MissingLibrary;
    if (any_line_has(lines, "no suitable image found") || any_line_has(lines, "code signature"))
        return Kind::MissingLibrary;
    if (any_line_has(lines, "failed to allocate buffer") || any_line_has_both(lines, "unable to allocate", "buffer") ||
        any_line_has(lines, "failed to allocate compute") || any_line_has(lines, "std::bad_alloc") ||
        any_line_has(lines, "kIOGPUCommandBufferCallbackErrorOutOfMemory"))
        return Kind::OutOfMemory;
    return std::nullopt;
}

std::string last_output_suffix(const std::vector<std::string>& lines, const std::vector<std::string>& args)
{
    if (lines.empty())
        return {};
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += " | ";
        joined += lines[i];
    }
    // Replacing after the join covers every line in one pass for each argument. The absolute-path
    // test also keeps out empty arguments, which `find` would match at every position.
    for (const auto& argument : args) {
        if (!is_absolute_path_text(argument))
            continue;
        auto name = std::string(last_component(argument));
        // With the argument "/m/a.gguf", "open /m/a.gguf" becomes "open a.gguf", and the search
        // goes on behind the inserted name. The name is always shorter than its argument, so each
        // replacement shrinks the text and the loop ends, even when the name is empty.
        for (std::size_t pos = joined.find(argument); pos != std::string::npos; pos = joined.find(argument, pos + name.size()))
            joined.replace(pos, argument.size(), name);
    }
    return ": last output: " + joined;
}

std::string load_failure_message(SidecarFailureKind kind, std::optional<float> memory_estimate_gb)
{
    switch (kind) {
    case SidecarFailureKind::UnsupportedOs:
        // The minimum version of the bundle configuration; this build names none.
        return "The local AI engine cannot start on this version of macOS. Ostrel needs macOS 14 or newer.";
    case SidecarFailureKind::MissingLibrary:
        return "The local AI engine could not load its libraries. Reinstall Ostrel from the download page.";
    case SidecarFailureKind::OutOfMemory: break;
    }
    return str_cat("Not enough memory to load this model", about_estimate(memory_estimate_gb),
                   ". Close other apps, pick a smaller model, or lower the context window in Settings → AI.");
}

std::string runtime_failure_message(std::optional<float> memory_estimate_gb)
{
    return str_cat("The local AI engine ran out of memory while working", about_estimate(memory_estimate_gb),
                   ". Close other apps, pick a smaller model, or lower the context window in Settings → AI.");
}

// Label and address go to the log only; the returned error carries neither.
Error key_rejected_error(std::string_view label, std::string_view url)
{
    log::get("ostrel_lib::engine::sidecar")
        ->error("[{}] sidecar at {} rejected our per-launch key (401); not the process Ostrel started?", label, url);
    return Error("The local AI engine rejected the request. Restart Ostrel.");
}

std::optional<std::uint32_t> read_props_context(std::string_view body)
{
    auto parsed = json::parse_strict(body, json::DuplicateKeys::LastWins);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    auto settings = parsed->find("default_generation_settings");
    if (settings == parsed->end() || !settings->is_object())
        return std::nullopt;
    auto n_ctx = settings->find("n_ctx");
    // A negative number, a fraction such as 4096.0 or a quoted number is not an unsigned integer
    // and gives no value.
    if (n_ctx == settings->end() || !n_ctx->is_number_unsigned())
        return std::nullopt;
    auto value = n_ctx->get<std::uint64_t>();
    // The range is checked before the cast, which would turn 4294967296 into 0.
    if (value < 1 || value > 4294967295ULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace ostrel::engine
