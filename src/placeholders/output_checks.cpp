/*
 * Checks the folder against the file system and the name purely as text. The validators return the
 * first failure as a message, and the name validator leaves characters, endings and device names
 * to is_usable_file_name. Callers must use the returned name, which is trimmed, and not the one
 * they passed in.
 */
#include "placeholders/output_checks.hpp"

#include <sys/stat.h>

#include <array>
#include <string>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::placeholders {
namespace {

bool is_refused_code_point(char32_t c)
{
    switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
        return true;
    default:
        break;
    }
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Expects lower case, which is_usable_file_name provides. "com1" matches; "com" and "com10" do
// not, as the length must be four.
bool is_device_name(std::string_view stem)
{
    static const std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    for (std::string_view name : plain)
        if (stem == name)
            return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' &&
           stem[3] <= '9';
}

} // namespace

std::string_view trimmed(std::string_view text) { return trim_white_space(text); }

Result<std::string> validate_output_folder(std::string_view folder)
{
    if (trimmed(folder).empty())
        return fail("Output folder is empty");
    if (!folder.starts_with('/'))
        return fail("Output folder is not a full path");
    struct stat info {};
    // The view need not end in a null byte, so a string is made for stat.
    if (::stat(std::string(folder).c_str(), &info) != 0)
        return fail("Output folder does not exist");
    if (!S_ISDIR(info.st_mode))
        return fail("Output path is not a folder");
    return std::string(folder);
}

Result<std::string> validate_output_file_name(std::string_view name)
{
    const std::string_view trimmed_name = trimmed(name);
    if (trimmed_name.empty())
        return fail("File name is empty");
    // Separators and dot names would also fail the character rule below; testing them first gives
    // them their own messages.
    if (trimmed_name.find_first_of("/\\") != std::string_view::npos)
        return fail("File name contains a path separator");
    if (trimmed_name == "." || trimmed_name == "..")
        return fail("Invalid file name");
    if (!is_usable_file_name(trimmed_name))
        return fail("The file name has a character a file name can't have.");
    // Counts bytes, not characters: 128 two-byte letters make 256 and are refused.
    if (trimmed_name.size() > kMaxFileNameBytes)
        return fail("The file name is too long.");
    return std::string(trimmed_name);
}

bool is_usable_file_name(std::string_view name)
{
    for (std::size_t pos = 0; pos < name.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(name, pos);
        if (!decoded.valid || is_refused_code_point(decoded.code_point))
            return false;
        pos += decoded.length;
    }
    if (name.ends_with(' ') || name.ends_with('.'))
        return false;
    // The stem ends at the first dot, so "CON.tar.txt" is refused as "con", while ".env" has an
    // empty stem and passes.
    const std::string_view stem = name.substr(0, name.find('.'));
    return !is_device_name(unicode_lowercase(trimmed(stem)));
}

} // namespace ostrel::placeholders
