/*
 * Turns titles into plain ASCII file names and finds a free name in a folder. dated_file_name puts
 * the UTC date before the slug from slugify_file_name; unique_file_name takes a full path and adds
 * a number when something is already there. Nothing here creates or reserves a file, so a name
 * found free can be taken before it is used, and callers must write or move without replacing.
 */
#include "filesystem/document_file_names.hpp"

#include <system_error>

#include <sys/stat.h>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSlugLength = 50;
constexpr int kMaxNumberedName = 999;

// The base letter of the accented letters a title commonly holds, or 0.
char base_letter(char32_t c)
{
    // Only lower-case forms are listed, so the text must be lower-cased first. Each gives a single
    // letter: 'æ' becomes "a".
    switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': case U'æ': case U'ą': return 'a';
    case U'ç': case U'ć': case U'č': return 'c';
    case U'è': case U'é': case U'ê': case U'ë': case U'ę': return 'e';
    case U'ì': case U'í': case U'î': case U'ï': return 'i';
    case U'ð': case U'ď': return 'd';
    case U'ñ': case U'ń': case U'ň': return 'n';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø': return 'o';
    case U'ù': case U'ú': case U'û': case U'ü': return 'u';
    case U'ý': case U'ÿ': return 'y';
    case U'þ': case U'ť': return 't';
    case U'ł': return 'l';
    case U'ř': return 'r';
    case U'ś': case U'ş': case U'š': return 's';
    case U'ź': case U'ż': case U'ž': return 'z';
    default: return 0;
    }
}

bool exists_here(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string slugify_file_name(std::string_view title)
{
    const std::string lowered = unicode_lowercase(title);
    std::string slug;
    std::size_t pos = 0;
    while (pos < lowered.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(lowered, pos);
        // A step of at least one byte keeps the loop moving even if the decoder reports length 0.
        pos += std::max<std::size_t>(decoded.length, 1);
        if (!decoded.valid)
            continue;
        const char32_t c = decoded.code_point;
        char mapped = 0;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            mapped = static_cast<char>(c);
        else if (is_white_space(c) || c == '-' || c == '_')
            mapped = '-';
        else
            mapped = base_letter(c);
        if (mapped == 0)
            continue;
        if (mapped == '-') {
            // A hyphen at the start or after another is skipped, so " A - B" becomes "a-b".
            if (!slug.empty() && slug.back() != '-')
                slug += '-';
        } else {
            slug += mapped;
        }
    }
    if (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    if (slug.empty())
        return "untitled";
    if (slug.size() > kMaxSlugLength) {
        // Every kept character is one ASCII byte, so the cut cannot split one; it can end on a
        // hyphen, whose removal leaves 49 characters.
        slug.resize(kMaxSlugLength);
        if (slug.back() == '-')
            slug.pop_back();
    }
    return slug;
}

std::string dated_file_name(std::string_view title, UtcTime now)
{
    return str_cat(format_utc_date(now), "-", slugify_file_name(title), ".md");
}

Result<fs::path> unique_file_name(const fs::path& wanted)
{
    if (!exists_here(wanted))
        return wanted;
    const fs::path name = wanted.filename();
    if (name.empty() || name == "." || name == ".." || !utf8::is_valid(name.native()))
        return fail("Invalid filename");
    const FileNameParts parts = split_file_extension(name.native());
    const std::string_view extension = parts.extension.value_or("md");
    const fs::path folder = wanted.parent_path();
    for (int number = 1; number <= kMaxNumberedName; ++number) {
        // A taken "notes.md" gives "notes-1.md"; a taken "notes" gives "notes-1.md" too, since
        // "md" is filled in.
        fs::path candidate = folder / str_cat(parts.stem, "-", number, ".", extension);
        if (!exists_here(candidate))
            return candidate;
    }
    return fail("Could not find unique filename");
}

} // namespace ostrel
