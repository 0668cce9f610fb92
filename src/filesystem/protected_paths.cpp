#include "filesystem/protected_paths.hpp"

#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "filesystem/trust_registry_path.hpp"
#include "filesystem/unicode_case.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInternalNames[] = {
    "settings.yaml", "gesture-opens.json", "ostrel.db",  "prompts.yaml", "restore-pending",
    "deeplink-security.yaml", "install_uuid", "secrets.db", "trust.yaml"};

bool names_internal_file(std::string_view lowered)
{
    for (std::string_view name : kInternalNames) {
        if (!lowered.starts_with(name))
            continue;
        const std::string_view rest = lowered.substr(name.size());
        if (rest.empty() || rest.front() == '.' || rest.front() == '-')
            return true;
    }
    return false;
}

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

bool is_own_file(const Resolved& resolved)
{
    if (is_trust_registry_path(resolved.app_data, resolved.path))
        return true;
    if (is_internal_app_file(resolved.app_data, resolved.path))
        return true;
    return resolved.secrets && path_starts_with(resolved.path, *resolved.secrets);
}

} // namespace

std::optional<fs::path> resolve_guarded_path(const fs::path& path)
{
    // Links are followed as the system does, at most 40 deep.
    constexpr int kMaxLinks = 40;
    auto resolved = resolve_guard_path(path);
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

bool is_internal_app_file(std::string_view app_data_dir, std::string_view path)
{
    std::vector<std::string_view> components = path_components(path);
    if (components.size() < 2 || components.back() == "/" || components.back() == "..")
        return false;
    const std::string_view name = components.back();
    components.pop_back();
    if (components != path_components(app_data_dir))
        return false;
    if (!utf8::is_valid(name))
        return false;
    std::string lowered = unicode_lowercase(name);
    // Temporary files of the system's writers begin with a dot before the name.
    if (lowered.starts_with('.') && names_internal_file(std::string_view(lowered).substr(1)))
        return true;
    return names_internal_file(lowered);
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
    if (is_own_file(resolved))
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
    return is_own_file(resolve(places, path, resolve_guarded_path(path)));
}

} // namespace ostrel
