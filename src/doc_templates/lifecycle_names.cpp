/*
 * Turns display names into file names and creates the files exclusively. A name becomes a slug,
 * the slug becomes the first free candidate of a numbered series, and the candidate is then opened
 * in a mode that fails if something exists there. The existence test merely chooses a name; the
 * exclusive open is what prevents overwriting.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <unicode/uchar.h>

#include "doc_templates/lifecycle.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text_case.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace ostrel::doc_templates {

namespace {

auto logger() { return log::get(std::string(kLogTarget)); }

constexpr std::size_t kMaxSlugBytes = 120;
constexpr int kMaxNameSeries = 999;

// The device names of Windows file names, which no file made here should be called.
constexpr std::array<std::string_view, 24> kReservedSlugs = {
    "con",  "prn",  "aux",  "nul",  "com0", "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt0", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};

// ASCII is decided by ranges and the rest by ICU's Alphabetic property, so non-ASCII digits act as
// separators unless they have that property.
bool is_slug_character(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// lstat looks at a link itself, so a broken link counts as taken. Following it would report the
// name as free, and the exclusive open would then fail on it.
bool exists_without_following(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

std::string trim_template_slug(std::string_view text)
{
    std::string slug(text.substr(0, utf8::floor_char_boundary(text, std::min(text.size(), kMaxSlugBytes))));
    // The cut can land right after a separator, so the dashes are stripped after it, not before.
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

std::string template_slug(std::string_view name)
{
    std::string slug;
    bool separator_pending = false;
    for (std::size_t pos = 0; pos < name.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(name, pos);
        pos += decoded.length;
        if (!decoded.valid || !is_slug_character(decoded.code_point)) {
            // A separator is only noted here and written before the next kept character, so none
            // can lead or trail: "Offer & Terms!" gives "offer-terms". Invalid bytes count as
            // separators.
            separator_pending = !slug.empty();
            continue;
        }
        if (separator_pending) {
            slug += '-';
            separator_pending = false;
        }
        std::string character;
        utf8::append(character, decoded.code_point);
        slug += unicode_lowercase(character);
    }
    slug = trim_template_slug(slug);
    if (slug.empty())
        return "template";
    // The comparison runs on the final lower-cased and trimmed slug, so "CON!" becomes
    // "template-con", while "console" is untouched.
    for (std::string_view reserved : kReservedSlugs) {
        if (slug == reserved)
            return "template-" + slug;
    }
    return slug;
}

Result<std::string> free_template_file_name(const std::filesystem::path& folder, std::string_view stem,
                                            std::string_view extension)
{
    for (int number = 1; number <= kMaxNameSeries; ++number) {
        std::string candidate(stem);
        // The number goes between stem and extension and starts at 2: "offer.playbook.md", then
        // "offer-2.playbook.md".
        if (number > 1)
            candidate += "-" + std::to_string(number);
        candidate += extension;
        if (!is_template_file_name(candidate))
            return fail(kCouldNotCreateMessage);
        if (!exists_without_following(folder / candidate))
            return candidate;
    }
    return fail(kCouldNotCreateMessage);
}

Result<void> write_new_template_file(const std::filesystem::path& path, std::string_view text)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        logger()->warn("doc_templates: cannot create {}: {}", path.string(), os_error_text(errno));
        return fail(kCouldNotCreateMessage);
    }
    auto written = write_all(fd.get(), text);
    // fsync brings out write errors that the system would otherwise report after this function had
    // already returned success.
    if (written && ::fsync(fd.get()) != 0)
        written = fail(os_error(errno));
    if (!written) {
        logger()->warn("doc_templates: cannot write {}: {}", path.string(), written.error().message());
        // The status comes from the open descriptor, so it describes the file created here even if
        // the path has come to name another one.
        if (struct stat created {}; ::fstat(fd.get(), &created) == 0)
            remove_created_file(path, created);
        return fail(kCouldNotCreateMessage);
    }
    return ok();
}

} // namespace ostrel::doc_templates
