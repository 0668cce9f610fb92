/*
 * Turns hub names into local ones: a repository id into a folder name, and a file name into the
 * quantisation label that names its files. Both end in sanitize_local_id, so each result is a
 * non-empty run of ASCII letters, digits, "-", "." and "_" without "..". quant_files then builds
 * the paths of a pair from such names.
 */
#include "downloads/local_names.hpp"

#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "util/str_cat.hpp"

namespace ostrel::downloads {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

std::string sanitize_local_id(std::string_view text)
{
    std::string mapped;
    mapped.reserve(text.size());
    // "é" is the bytes C3 A9: C3 gives one "_" and sets this to 1, then A9 is skipped. A stray
    // continuation byte finds 0 here and gets its own "_".
    std::size_t continuation = 0; // bytes still to come of a UTF-8 sequence: one character, one "_"
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (continuation > 0 && (byte & 0xC0) == 0x80) {
            --continuation;
            continue;
        }
        continuation = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
        mapped.push_back(keep ? c : '_');
    }
    // Pairs are taken from the left: "..." becomes "_." and "...." becomes "__".
    for (auto at = mapped.find(".."); at != std::string::npos; at = mapped.find("..")) {
        std::string replaced;
        for (std::size_t i = 0; i < mapped.size();) {
            if (mapped.compare(i, 2, "..") == 0) {
                replaced.push_back('_');
                i += 2;
            } else {
                replaced.push_back(mapped[i++]);
            }
        }
        mapped = std::move(replaced);
    }
    const auto first = mapped.find_first_not_of('.');
    // Nothing but dots, or nothing at all, is left: "." and "" both end here.
    if (first == std::string::npos)
        return "model";
    const auto last = mapped.find_last_not_of('.');
    std::string trimmed = mapped.substr(first, last - first + 1);
    return trimmed.empty() ? "model" : trimmed;
}

std::string hub_model_id(std::string_view repo)
{
    std::string joined;
    for (const char c : repo) {
        // Not reversible: "a/b__c" and "a__b/c" both give "a__b__c".
        if (c == '/')
            joined += "__";
        else
            joined.push_back(c);
    }
    return sanitize_local_id(joined);
}

bool is_quant_label(std::string_view token)
{
    const std::string upper = ascii_upper(token);
    if (upper == "F16" || upper == "F32" || upper == "F64" || upper == "FP16" || upper == "BF16")
        return true;
    if (upper.size() >= 3 && upper.starts_with("IQ") && is_ascii_digit(upper[2]))
        return true;
    // Only the start is tested, so "Q4_K_M" and "q8_0" pass while "Qwen2" does not.
    return upper.size() >= 2 && upper[0] == 'Q' && is_ascii_digit(upper[1]);
}

std::string quant_from_file_name(std::string_view file_name)
{
    if (const auto slash = file_name.rfind('/'); slash != std::string_view::npos)
        file_name.remove_prefix(slash + 1);
    std::string_view stem = file_name;
    if (stem.ends_with(".gguf") || stem.ends_with(".GGUF"))
        stem.remove_suffix(5);

    std::optional<std::string> candidate;
    std::size_t start = 0;
    while (start <= stem.size()) {
        auto end = stem.find_first_of("-.", start);
        if (end == std::string_view::npos)
            end = stem.size();
        const std::string_view token = stem.substr(start, end - start);
        if (is_quant_label(token)) {
            // A later label replaces an earlier one. In "foo_q8_0-00001-of-00002" the first token
            // is no label, but its rest after the first "_" gives "Q8_0", and the part numbers
            // that follow leave it alone.
            candidate = ascii_upper(token);
        } else {
            for (auto underscore = token.find('_'); underscore != std::string_view::npos;
                 underscore = token.find('_', underscore + 1)) {
                const std::string_view rest = token.substr(underscore + 1);
                if (is_quant_label(rest)) {
                    candidate = ascii_upper(rest);
                    break;
                }
            }
        }
        start = end + 1;
    }
    // The label test reads only the first characters, so the rest of a label still needs
    // sanitizing.
    return sanitize_local_id(candidate ? std::string_view(*candidate) : stem);
}

std::string now_rfc3339()
{
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The text takes 20 characters and its terminator, which fit the buffer; fractions of a second
    // are dropped.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Endings are appended rather than replaced, so a label with a dot survives: "v1.5" gives
// "v1.5.gguf". The names must already be single components, since joining an absolute path would
// discard `models_dir`.
QuantFiles quant_files(const std::filesystem::path& models_dir, std::string_view model_id, std::string_view quant)
{
    QuantFiles files;
    files.folder = models_dir / std::string(model_id);
    files.gguf = files.folder / str_cat(quant, ".gguf");
    files.part = files.folder / str_cat(quant, ".gguf.part");
    files.quarantine = files.folder / str_cat(quant, ".gguf.quarantine");
    files.sidecar = files.folder / str_cat(quant, ".json");
    return files;
}

} // namespace ostrel::downloads
