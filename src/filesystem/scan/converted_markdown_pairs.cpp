#include "filesystem/scan/converted_markdown_pairs.hpp"

#include <system_error>

#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"

namespace ostrel {

namespace {

// Only the start of a file is read: a front matter that does not end within it does not count.
constexpr std::size_t kFrontmatterWindow = 1024;

} // namespace

Result<std::vector<ConvertedMarkdownPair>> list_converted_markdown_pairs(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return fail("Failed to read directory: ", os_error_text(error));
    std::vector<ConvertedMarkdownPair> pairs;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        const std::filesystem::path& path = entry->path();
        if (path.extension() != ".md" || path.stem().empty())
            continue;
        auto prefix = read_file_prefix(path, kFrontmatterWindow);
        if (!prefix)
            continue;
        auto parsed = parse_frontmatter(utf8::to_valid_lossy(*prefix));
        if (!parsed || !parsed->frontmatter.source_file)
            continue;
        pairs.push_back({*parsed->frontmatter.source_file, path});
    }
    return pairs;
}

} // namespace ostrel
