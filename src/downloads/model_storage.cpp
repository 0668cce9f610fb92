/*
 * Reports the room the models folder uses and has left, and deletes the files of one quantisation.
 * The report adds up recorded sizes, then finds free space by parsing the kernel's mount table,
 * picking the mount that holds the folder and calling statvfs on it. Deletion shares nothing with
 * that path. No state is kept between calls, so each report reads the mount table afresh.
 */
#include "downloads/model_storage.hpp"

#include <sys/statvfs.h>

#include <fstream>
#include <sstream>

#include "downloads/local_names.hpp"
#include "hub/download_progress.hpp"
#include "models/installed_models.hpp"
#include "util/log.hpp"

namespace ostrel::downloads {
namespace {

// "\040" and the like: the kernel's escapes of space, tab, newline and backslash.
std::string decode_octal_escapes(std::string_view field)
{
    // One pass only, so a decoded backslash is not read again: \134040 gives a backslash followed
    // by the text 040.
    std::string decoded;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
                // \040 becomes 0<<6 | 4<<3 | 0 = 32, a space. A backslash without three octal
                // digits after it is copied as it stands.
                decoded.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        decoded.push_back(field[i]);
    }
    return decoded;
}

// Normalising makes /a/./b and /a/b give the same parts, and dropping the empty part makes /data/
// equal /data.
std::vector<std::string> components(const std::filesystem::path& path)
{
    std::vector<std::string> parts;
    for (const auto& part : path.lexically_normal()) {
        const std::string text = part.string();
        if (!text.empty())
            parts.push_back(text);
    }
    return parts;
}

// Compares whole components: /data holds /data/models but not /database, which a plain string
// prefix would accept.
bool is_component_prefix(const std::filesystem::path& prefix, const std::filesystem::path& path)
{
    const auto head = components(prefix);
    const auto whole = components(path);
    if (head.size() > whole.size())
        return false;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (head[i] != whole[i])
            return false;
    return true;
}

} // namespace

std::vector<MountPoint> parse_mount_table(std::string_view text)
{
    std::vector<MountPoint> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Fields are split before decoding: a space inside a mount point is still \040 here and
        // cannot end the field early.
        std::istringstream fields(line);
        std::string device, mount_point;
        if (fields >> device >> mount_point)
            mounts.push_back({decode_octal_escapes(mount_point)});
    }
    return mounts;
}

std::string mount_point_for(const std::vector<MountPoint>& mounts, const std::filesystem::path& path)
{
    std::string best;
    bool found = false;
    for (const auto& mount : mounts) {
        if (!is_component_prefix(mount.path, path))
            continue;
        // The candidates are prefixes of one path, so the longer text is the deeper mount. With
        // >=, a later mount on the same point wins, as it covers the earlier one.
        if (!found || mount.path.size() >= best.size()) {
            best = mount.path;
            found = true;
        }
    }
    return best;
}

std::uint64_t available_space_for(const std::filesystem::path& path)
{
    std::ifstream table("/proc/self/mounts");
    if (!table)
        return 0;
    std::ostringstream text;
    text << table.rdbuf();
    // A relative path has no root component and would match no absolute mount point, hence the
    // conversion.
    const std::string mount = mount_point_for(parse_mount_table(text.str()), std::filesystem::absolute(path));
    if (mount.empty())
        return 0;
    struct statvfs figures {};
    if (::statvfs(mount.c_str(), &figures) != 0)
        return 0;
    return static_cast<std::uint64_t>(figures.f_bfree) * figures.f_frsize;
}

nlohmann::ordered_json model_storage_report(const std::filesystem::path& models_dir)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    std::uint64_t total = 0;
    for (const auto& model : models::list_installed_models(models_dir)) {
        const auto& record = model.metadata;
        items.push_back({{"id", record.id},
                         {"display_name", record.display_name},
                         {"role", models::model_role_name(record.role)},
                         {"quant", record.quant},
                         {"size_bytes", record.size_bytes},
                         {"downloaded_at", record.downloaded_at}});
        total += record.size_bytes;
    }
    nlohmann::ordered_json report;
    report["items"] = std::move(items);
    report["total_used_bytes"] = total;
    report["available_bytes"] = available_space_for(models_dir);
    return report;
}

Result<void> delete_model_files(const std::filesystem::path& models_dir, std::string_view model_id, std::string_view quant)
{
    if (!hub::is_safe_path_component(model_id) || !hub::is_safe_path_component(quant))
        return fail("invalid model id or quant: path components must not contain separators or '..'");
    const QuantFiles files = quant_files(models_dir, model_id, quant);
    for (const auto* path : {&files.gguf, &files.sidecar, &files.part, &files.quarantine}) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone is still
        // removed.
        const auto status = std::filesystem::symlink_status(*path, error);
        if (error || !std::filesystem::exists(status))
            continue; // nothing there
        // remove also returns false without an error when the file has vanished since the check;
        // that is no refusal.
        if (!std::filesystem::remove(*path, error) && error) {
            log::get("ostrel_lib::engine::downloader")->warn("[downloader] removing {}: {}", path->string(), error.message());
            return fail("removing ", path->string());
        }
    }
    // Best effort: a folder that is missing or cannot be removed does not turn the result into a
    // failure.
    std::error_code error;
    if (std::filesystem::is_empty(files.folder, error) && !error)
        std::filesystem::remove(files.folder, error);
    return ok();
}

} // namespace ostrel::downloads
