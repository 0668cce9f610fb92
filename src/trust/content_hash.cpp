/*
 * Names a playbook's content by a hash of its JSON and keeps a snapshot file under that name.
 * write_snapshot hashes and stores the same JSON text, and load_snapshot goes the other way,
 * parsing the file and hashing the content anew. Every path comes from snapshot_path, which turns
 * away malformed hashes.
 */
#include "trust/content_hash.hpp"

#include <algorithm>
#include <system_error>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "playbook/playbook_json.hpp"
#include "util/content_hash.hpp"
#include "util/utf8.hpp"

namespace ostrel::trust {

namespace {

namespace fs = std::filesystem;

// Part of the hashed bytes: changing it changes every hash, and snapshots already stored would no
// longer be found or verified.
constexpr std::string_view kHashWrapperStart = "{\"v\":1,\"content\":";

fs::path snapshot_folder(const fs::path& app_data)
{
    return app_data / "trust" / "playbooks";
}

std::string hash_of_content_json(std::string_view content_json)
{
    Sha256 digest;
    digest.update(kHashWrapperStart);
    digest.update(content_json);
    digest.update("}");
    return std::string(kContentHashPrefix) + digest.finish_hex();
}

} // namespace

playbook::PlaybookContent playbook_content_from_parsed(const playbook::ParsedPlaybook& parsed)
{
    // Only these four fields reach the hash.
    return playbook::PlaybookContent{parsed.name, parsed.description, parsed.header, parsed.positions};
}

std::string playbook_content_hash(const playbook::PlaybookContent& content)
{
    return hash_of_content_json(playbook::playbook_content_json(content));
}

std::string parsed_playbook_hash(const playbook::ParsedPlaybook& parsed)
{
    return playbook_content_hash(playbook_content_from_parsed(parsed));
}

bool is_content_hash(std::string_view text)
{
    // The qualification is needed: a plain call would find this function again and recurse without
    // end.
    return ostrel::is_content_hash(text);
}

std::optional<fs::path> snapshot_path(const fs::path& app_data, std::string_view hash)
{
    if (!is_content_hash(hash))
        return std::nullopt;
    // The check above ensures that the prefix is there to cut off and that the file name consists
    // of hex digits only.
    return snapshot_folder(app_data) / (std::string(hash.substr(kContentHashPrefix.size())) + ".json");
}

Result<void> write_snapshot(const fs::path& app_data, const playbook::PlaybookContent& content)
{
    const std::string text = playbook::playbook_content_json(content);
    // Dereferenced without a test because a hash made here is always well formed.
    const fs::path path = *snapshot_path(app_data, hash_of_content_json(text));
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        return fail("create snapshot directory: ", error.message());
    if (auto written = write_file_atomically(path, text); !written)
        return fail("write snapshot: ", written.error().message());
    return ok();
}

std::optional<playbook::PlaybookContent> load_snapshot(const fs::path& app_data, std::string_view hash)
{
    const auto path = snapshot_path(app_data, hash);
    if (!path)
        return std::nullopt;
    auto text = read_file_bytes(*path);
    if (!text || !utf8::is_valid(*text))
        return std::nullopt;
    auto content = playbook::read_playbook_content(*text);
    // The hash is taken over the content serialised again, not over the bytes of the file.
    if (!content || playbook_content_hash(*content) != hash)
        return std::nullopt;
    return std::move(content).value();
}

void delete_orphaned_snapshot(const fs::path& app_data, const std::vector<std::string>& hashes_in_force,
                              std::string_view hash)
{
    // Two approved entries can have equal content and so share one file, which must stay while
    // either remains.
    if (std::find(hashes_in_force.begin(), hashes_in_force.end(), hash) != hashes_in_force.end())
        return;
    const auto path = snapshot_path(app_data, hash);
    if (!path)
        return;
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, and a file already
    // gone is no error.
    fs::remove(*path, ignored);
}

} // namespace ostrel::trust
