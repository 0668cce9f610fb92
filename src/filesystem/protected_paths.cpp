#include "filesystem/protected_paths.hpp"

#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemplatesFolder = "templates";
constexpr std::string_view kImportStagingFolder = "import-staging";
constexpr std::string_view kStagedAssetsFolder = "assets";
constexpr std::string_view kStagedPictureExtensions[] = {".png", ".jpg", ".gif", ".webp"};

struct Resolved {
    std::string app_data;
    std::string path;
    std::optional<std::string> secrets;
};

std::string text_of(const fs::path& path) { return normalize_path_string(path_text(path)); }

// The places beside the path as resolve_guarded_path resolved it; when the app data folder or
// the path cannot be resolved, both are taken as given, so that the two texts stay comparable.
Resolved resolve(const ResolvedPlaces& places, const fs::path& path, const std::optional<fs::path>& resolved_path)
{
    Resolved out;
    if (places.app_data_resolved && resolved_path) {
        out.app_data = *places.app_data_resolved;
        out.path = text_of(*resolved_path);
    } else {
        out.app_data = places.app_data_dir;
        out.path = text_of(path);
    }
    out.secrets = places.secrets_dir;
    return out;
}

// The components of a text compared without regard to case: a data folder on a file system that
// ignores case is reached by every spelling of its name.
std::string folded(std::string_view component)
{
    return utf8::is_valid(component) ? unicode_lowercase(component) : std::string(component);
}

// The components of `path` below `folder`, when `folder` begins `path` (case ignored); none else.
std::optional<std::vector<std::string_view>> components_below(std::string_view folder, std::string_view path)
{
    const std::vector<std::string_view> outer = path_components(folder);
    const std::vector<std::string_view> inner = path_components(path);
    if (outer.empty() || inner.size() < outer.size())
        return std::nullopt;
    for (std::size_t index = 0; index < outer.size(); ++index)
        if (outer[index] != inner[index] && folded(outer[index]) != folded(inner[index]))
            return std::nullopt;
    return std::vector<std::string_view>(inner.begin() + static_cast<std::ptrdiff_t>(outer.size()), inner.end());
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "img-" followed by 12 lowercase hexadecimal digits and a picture extension: the names the
// import gives the pictures it stages.
bool is_staged_picture_name(std::string_view name)
{
    constexpr std::string_view kPrefix = "img-";
    constexpr std::size_t kDigits = 12;
    if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + kDigits)
        return false;
    for (std::size_t index = kPrefix.size(); index < kPrefix.size() + kDigits; ++index)
        if (!is_hex_digit(name[index]))
            return false;
    const std::string_view extension = name.substr(kPrefix.size() + kDigits);
    for (std::string_view allowed : kStagedPictureExtensions)
        if (extension == allowed)
            return true;
    return false;
}

// The places inside the data folder that the page opens itself; names compared exactly.
bool is_page_place(const std::vector<std::string_view>& below, bool for_reading)
{
    if (below.size() >= 2 && below[0] == kTemplatesFolder)
        return true;
    return for_reading && below.size() == 4 && below[0] == kImportStagingFolder && !below[1].empty() &&
           below[2] == kStagedAssetsFolder && is_staged_picture_name(below[3]);
}

bool is_own_file(const Resolved& resolved, bool for_reading)
{
    if (is_in_app_data_folder(resolved.app_data, resolved.path, for_reading))
        return true;
    return resolved.secrets && path_starts_with(resolved.path, *resolved.secrets);
}

} // namespace

std::optional<fs::path> resolve_guarded_path(const fs::path& path)
{
    // A path that exists comes back from the system with every link on it followed, its last one
    // too: nothing is left to follow. The guard resolves two or three paths for every call.
    if (auto canonical = canonicalize_path(path))
        return std::move(*canonical);
    // Otherwise links are followed as the system does, at most 40 deep.
    constexpr int kMaxLinks = 40;
    auto resolved = resolve_missing_guard_path(path);
    for (int hop = 0; resolved && hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(resolved->c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return resolved;
        std::error_code error;
        fs::path target = fs::read_symlink(*resolved, error);
        if (error)
            return std::nullopt;
        if (target.is_relative())
            target = resolved->parent_path() / target;
        resolved = resolve_guard_path(target);
    }
    return std::nullopt;
}

bool is_in_app_data_folder(std::string_view app_data_dir, std::string_view path, bool for_reading)
{
    const auto below = components_below(app_data_dir, path);
    if (!below)
        return false;
    return !is_page_place(*below, for_reading);
}

ResolvedPlaces resolve_places(const ProtectedPlaces& places)
{
    ResolvedPlaces out;
    out.app_data_dir = text_of(places.app_data_dir);
    if (auto app_data = resolve_guarded_path(places.app_data_dir))
        out.app_data_resolved = text_of(*app_data);
    if (places.secrets_dir && !places.secrets_dir->empty()) {
        auto secrets = resolve_guarded_path(*places.secrets_dir);
        out.secrets_dir = text_of(secrets ? *secrets : *places.secrets_dir);
    }
    return out;
}

bool is_protected_app_path(const ProtectedPlaces& places, const fs::path& path)
{
    return is_protected_app_path(places, path, resolve_guarded_path(path));
}

bool is_protected_app_path(const ProtectedPlaces& places, const fs::path& path,
                           const std::optional<fs::path>& resolved_path)
{
    return is_protected_app_path(resolve_places(places), path, resolved_path);
}

bool is_protected_app_path(const ResolvedPlaces& places, const fs::path& path,
                           const std::optional<fs::path>& resolved_path)
{
    const Resolved resolved = resolve(places, path, resolved_path);
    if (is_own_file(resolved, false))
        return true;
    if (path_starts_with(resolved.app_data, resolved.path))
        return true;
    return resolved.secrets && path_starts_with(*resolved.secrets, resolved.path);
}

bool is_protected_from_reading(const ProtectedPlaces& places, const fs::path& path)
{
    return is_protected_from_reading(resolve_places(places), path);
}

bool is_protected_from_reading(const ResolvedPlaces& places, const fs::path& path)
{
    return is_own_file(resolve(places, path, resolve_guarded_path(path)), true);
}

} // namespace ostrel
