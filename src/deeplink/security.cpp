/*
 * Loads the trust file into a checked configuration and keeps the pending imports in memory.
 * Loading goes from the file's status through reading and a UTF-8 check to parsing, and a failure
 * at any of these steps leads to set_aside, which still returns a working service on the defaults.
 * The field tables and read functions nest from the whole configuration down to single values. In
 * the finished service the configuration, the pending requests and the set-aside notice have a
 * mutex each, and no method takes more than one of them.
 */
#include "deeplink/security.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "deeplink/https_url.hpp"
#include "settings/settings_file.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"
#include "util/yaml/yaml_file.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::deeplink {

namespace {

auto logger() { return log::get(std::string(kSecurityLogTarget)); }

// The order must match TrustLevel, because read_trust_level casts the index found here:
// "trusted_source" is index 2, TrustLevel::TrustedSource.
constexpr std::string_view kTrustLevelNames[] = {"always_ask", "trusted_workflow", "trusted_source"};

Result<UtcTime> read_added(const yaml::Cursor& at)
{
    const std::string text = OSTREL_TRY(at.read_string());
    auto time = parse_rfc3339(text);
    if (!time)
        return fail(at.error(str_cat("invalid value: ", time.error().message(), ", expected an RFC 3339 date and time")));
    return *time;
}

Result<std::vector<std::string>> read_string_list(const yaml::Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<std::string> items;
    // next() can fail as well as come to an end: OSTREL_TRY returns the error, while an empty
    // value stops the loop.
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(item->read_string()));
    return items;
}

using yaml::Cursor;

constexpr Field<TrustedWorkflow, Cursor> kWorkflowFields[] = {
    read_only_member<Cursor, &TrustedWorkflow::id>("id", Presence::Required),
    read_by<Cursor, &TrustedWorkflow::added, read_added>("added", Presence::Required),
};

constexpr Field<TrustedSource, Cursor> kSourceFields[] = {
    read_only_member<Cursor, &TrustedSource::domain>("domain", Presence::Required),
    read_by<Cursor, &TrustedSource::workflows, read_string_list>("workflows", Presence::Required),
    read_by<Cursor, &TrustedSource::added, read_added>("added", Presence::Required),
};

Result<TrustedWorkflow> read_workflow(const Cursor& at) { return yaml::read_record(at, "struct TrustedWorkflow", kWorkflowFields); }

Result<TrustedSource> read_source(const Cursor& at) { return yaml::read_record(at, "struct TrustedSource", kSourceFields); }

// The first item that fails ends the list with its error, so one bad entry makes the whole file
// count as damaged instead of being skipped.
template <class Item, class Read>
Result<std::vector<Item>> read_list(const Cursor& at, Read read)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Item> items;
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(read(*item)));
    return items;
}

Result<TrustLevel> read_trust_level(const Cursor& at)
{
    return static_cast<TrustLevel>(OSTREL_TRY(at.read_variant(kTrustLevelNames)));
}

Result<std::vector<TrustedWorkflow>> read_workflows(const Cursor& at) { return read_list<TrustedWorkflow>(at, read_workflow); }

Result<std::vector<TrustedSource>> read_sources(const Cursor& at) { return read_list<TrustedSource>(at, read_source); }

// No key is marked Required here, unlike in the entry tables above; a key left out keeps the
// member's default, such as AlwaysAsk.
constexpr Field<DeeplinkSecurityConfig, Cursor> kConfigFields[] = {
    read_by<Cursor, &DeeplinkSecurityConfig::default_trust, read_trust_level>("default_trust"),
    read_by<Cursor, &DeeplinkSecurityConfig::trusted_workflows, read_workflows>("trusted_workflows"),
    read_by<Cursor, &DeeplinkSecurityConfig::trusted_sources, read_sources>("trusted_sources"),
};

Result<DeeplinkSecurityConfig> read_config(const Cursor& at)
{
    // A document with an empty value ("---" alone, or "~") holds no setting: the defaults.
    if (at.is_null())
        return DeeplinkSecurityConfig{};
    return yaml::read_record(at, "struct DeeplinkSecurityConfig", kConfigFields);
}

// Whether the text is empty, or only blank lines and comments: a YAML stream of no document.
bool holds_no_document(std::string_view text)
{
    while (!text.empty()) {
        // find gives npos on a last line without a line break, and the minimum turns that into the
        // end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        const std::size_t first = line.find_first_not_of(" \t\r");
        // "---" counts as content, so such a text goes on to the YAML reader and read_config
        // handles its null value.
        if (first != std::string_view::npos && line[first] != '#')
            return false;
        // On that last line end + 1 lies past the text: for "# a", end is 3 and the size is 3, so
        // 3 characters are removed and not 4.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

// "imp_" and the 32 hexadecimal digits of a new random version-4 UUID.
std::string new_request_id()
{
    std::string digits;
    for (char c : new_uuid_v4())
        if (c != '-')
            digits += c;
    return "imp_" + digits;
}

} // namespace

Result<DeeplinkSecurityConfig> parse_deeplink_security_config(std::string_view text)
{
    // An empty file holds no setting, as "---" alone does: the defaults.
    if (holds_no_document(text))
        return DeeplinkSecurityConfig{};
    return yaml::decode(text, read_config);
}

DeeplinkSecurity::DeeplinkSecurity(std::filesystem::path config_path, DeeplinkSecurityConfig config,
                                   std::optional<SetAsideTrustFile> set_aside)
    : m_config_path(std::move(config_path)), m_config(std::move(config)), m_set_aside(std::move(set_aside))
{
}

std::optional<SetAsideTrustFile> DeeplinkSecurity::take_set_aside()
{
    std::lock_guard lock(m_set_aside_mutex);
    // The exchange leaves the member empty; moving from the optional alone would leave it engaged,
    // and a second caller would get a notice with moved-from strings.
    return std::exchange(m_set_aside, std::nullopt);
}

DeeplinkSecurityConfig DeeplinkSecurity::config() const
{
    // The copy is made under the lock, so the caller holds no reference into the service.
    std::shared_lock lock(m_config_mutex);
    return m_config;
}

Result<std::string> DeeplinkSecurity::create_pending_import(std::string_view url)
{
    // All three refusals come before the lock, so a refused address can never cause the waiting
    // requests to be dropped.
    auto parsed = parse_https_url(url);
    if (!parsed)
        return fail("Import URL is not valid");
    if (parsed->scheme != "https")
        return fail("Import URLs must use https");
    if (parsed->has_user_info)
        return fail("Import URLs must not carry a user name");

    std::string id = new_request_id();
    std::lock_guard lock(m_pending_mutex);
    // Tested before inserting, so the map never holds more than 32: the 33rd request clears it and
    // is then the only one. Ids given out earlier become unknown to take_pending_import.
    if (m_pending.size() >= kMaxPendingImports) {
        logger()->warn("Pending deeplink imports overflow ({}) — dropping stale requests", m_pending.size());
        m_pending.clear();
    }
    // emplace would leave an existing entry untouched, so the pairing of id and address relies on
    // the ids being distinct, as random UUIDs are in practice.
    m_pending.emplace(id, std::string(url));
    return id;
}

std::optional<std::string> DeeplinkSecurity::take_pending_import(std::string_view request_id, bool approved)
{
    // Lookup and removal share one lock, so of two simultaneous answers for the same id only one
    // can get the address.
    std::lock_guard lock(m_pending_mutex);
    auto found = m_pending.find(request_id);
    if (found == m_pending.end())
        return std::nullopt;
    // Moved out first, because erase destroys the entry that `found` points to.
    std::string url = std::move(found->second);
    m_pending.erase(found);
    // Tested after the removal, so a refusal uses up the request just as an approval does.
    if (!approved)
        return std::nullopt;
    return url;
}

std::size_t DeeplinkSecurity::pending_count() const
{
    std::lock_guard lock(m_pending_mutex);
    return m_pending.size();
}

namespace {

std::string first_line(std::string_view text)
{
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return std::string(line);
}

// The damaged file moved aside and the service on the defaults; the file stays where it is when
// it cannot be moved, and start-up goes on all the same.
// The name of the `index`th older backup: the newest is `<file>.backup`, the one before it
// `<file>.backup.1`, and so on.
std::filesystem::path backup_path(const std::filesystem::path& path, int index)
{
    std::filesystem::path backup = path;
    // += extends the file name itself, where /= would name something inside a folder: index 0 ends
    // in ".yaml.backup", index 2 in ".yaml.backup.2".
    backup += kSetAsideSuffix;
    if (index > 0)
        backup += str_cat(".", index);
    return backup;
}

// Makes room for a new backup: each kept one moves one place older, the oldest beyond
// kKeptTrustFileBackups goes. A backup that cannot move is logged and may be replaced.
void shift_backups(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(backup_path(path, static_cast<int>(kKeptTrustFileBackups) - 1), ignored);
    // Runs from old to new so that each target is already free: with five kept, ".backup.4" is
    // removed, then 3 moves to 4, 2 to 3, 1 to 2, and ".backup" to ".backup.1". The other
    // direction would overwrite each backup before it had moved.
    for (int index = static_cast<int>(kKeptTrustFileBackups) - 2; index >= 0; --index) {
        const auto from = backup_path(path, index);
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // backup and moves along.
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ignored)))
            continue;
        std::error_code error;
        std::filesystem::rename(from, backup_path(path, index + 1), error);
        if (error)
            logger()->warn("Older security config backup {} could not be kept: {}", display_path(from), error.message());
    }
}

std::shared_ptr<DeeplinkSecurity> set_aside(const std::filesystem::path& path, const std::string& reason)
{
    // Has to come before the move below, which needs the plain ".backup" name free for the newest
    // file.
    shift_backups(path);
    const std::filesystem::path backup = backup_path(path, 0);
    if (auto moved = move_file_durably(path, backup); !moved) {
        logger()->error("Damaged security config {} ({}) could not be set aside: {}; using the defaults",
                        display_path(path), reason, moved.error().message());
        // With no SetAsideTrustFile passed, take_set_aside gives nothing, and only the log tells
        // of the damage.
        return std::make_shared<DeeplinkSecurity>(path, DeeplinkSecurityConfig{});
    }
    logger()->warn("Damaged security config {} ({}) set aside as {}; using the defaults", display_path(path), reason,
                   display_path(backup));
    // The log line above has the full reason; the notice for the user keeps just its first line.
    return std::make_shared<DeeplinkSecurity>(path, DeeplinkSecurityConfig{},
                                              SetAsideTrustFile{display_path(backup), first_line(reason)});
}

} // namespace

Result<std::shared_ptr<DeeplinkSecurity>> load_deeplink_security(const std::optional<std::filesystem::path>& config_dir)
{
    // An empty path is refused like a missing one, since joining onto it would give a path
    // relative to the current directory.
    if (!config_dir || config_dir->empty())
        return fail("Could not determine config directory");
    const std::filesystem::path path = *config_dir / "ostrel" / kSecurityFileName;

    std::error_code error;
    // The link itself is examined, not its target, so a dangling link counts as present and goes
    // on to be read instead of passing for a missing file.
    const auto status = std::filesystem::symlink_status(path, error);
    // A missing file may be reported through `error` too, so that one code is let through to the
    // exists test; other errors count as damage.
    if (error && error != std::errc::no_such_file_or_directory)
        return set_aside(path, str_cat("Failed to read security config: ", os_error_text(error)));
    if (!std::filesystem::exists(status))
        return std::make_shared<DeeplinkSecurity>(path, DeeplinkSecurityConfig{});

    auto text = yaml::read_file(path, yaml::kDeeplinkSecurityFile);
    if (!text)
        return set_aside(path, str_cat("Failed to read security config: ", text.error().error.message()));
    // Checked before parsing, so the YAML reader is given valid UTF-8 only and the log names the
    // encoding as the reason.
    if (!utf8::is_valid(*text))
        return set_aside(path, "Failed to read security config: stream did not contain valid UTF-8");
    auto config = parse_deeplink_security_config(*text);
    if (!config)
        return set_aside(path, str_cat("Failed to parse security config: ", config.error().message()));
    return std::make_shared<DeeplinkSecurity>(path, std::move(*config));
}

} // namespace ostrel::deeplink
