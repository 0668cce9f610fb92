#pragma once

// The deep-link security service: the trust file and the pending import requests.
//
// An import link never downloads anything by itself: it registers a pending request, an id paired
// with the https address, and the download starts only when the user approves that id. The
// service holds those requests (at most kMaxPendingImports; a 33rd clears them all) in memory,
// guarded by their own mutex, from start-up to exit; nothing about them is ever written.
//
// The trust file `deeplink-security.yaml` lies in the folder `ostrel` of the user's configuration
// folder. It is read and validated once, at start-up; a damaged one is set aside and the defaults
// are used, and it is never written. No step of an import consults it: every link waits for
// the user's explicit answer, whatever the file says.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel::deeplink {

inline constexpr std::size_t kMaxPendingImports = 32;
inline constexpr std::string_view kSecurityLogTarget = "ostrel_lib::deeplink::security";
inline constexpr std::string_view kSecurityFileName = "deeplink-security.yaml";

enum class TrustLevel { AlwaysAsk, TrustedWorkflow, TrustedSource };

struct TrustedWorkflow {
    std::string id;
    UtcTime added;
};

struct TrustedSource {
    std::string domain;
    std::vector<std::string> workflows;
    UtcTime added;
};

struct DeeplinkSecurityConfig {
    TrustLevel default_trust = TrustLevel::AlwaysAsk;
    std::vector<TrustedWorkflow> trusted_workflows;
    std::vector<TrustedSource> trusted_sources;
};

// The text of a trust file read strictly: exactly one YAML document, a mapping (or an empty
// document, or no document at all, which give the defaults); a key given twice, a missing required key, a value of the
// wrong type or an unknown trust level fails with the YAML reader's sentence. Keys that no field
// names are ignored.
Result<DeeplinkSecurityConfig> parse_deeplink_security_config(std::string_view text);

// A damaged trust file that start-up set aside: where it is kept now and why it could not be read
// (one line), the same two facts the settings' recovery tells of a damaged settings file.
struct SetAsideTrustFile {
    std::string backup_path;
    std::string error;
};

class DeeplinkSecurity {
public:
    DeeplinkSecurity(std::filesystem::path config_path, DeeplinkSecurityConfig config,
                     std::optional<SetAsideTrustFile> set_aside = std::nullopt);

    const std::filesystem::path& config_path() const { return m_config_path; }
    DeeplinkSecurityConfig config() const;

    // Registers a pending request for `url` (stored as received) and gives its id, "imp_" and 32
    // lowercase hexadecimal digits. Refuses, storing nothing:
    //   "Import URL is not valid"                  not an absolute URL
    //   "Import URLs must use https"
    //   "Import URLs must not carry a user name"   a user name or a password
    // With kMaxPendingImports requests waiting, every one of them is dropped first (logged).
    Result<std::string> create_pending_import(std::string_view url);

    // Removes the request `request_id`; gives its address only when it was pending and `approved`.
    std::optional<std::string> take_pending_import(std::string_view request_id, bool approved);

    std::size_t pending_count() const;

    // The trust file start-up set aside, given once: the first caller tells the user.
    std::optional<SetAsideTrustFile> take_set_aside();

private:
    std::filesystem::path m_config_path;
    mutable std::shared_mutex m_config_mutex;
    DeeplinkSecurityConfig m_config;
    mutable std::mutex m_pending_mutex;
    std::map<std::string, std::string, std::less<>> m_pending;
    std::mutex m_set_aside_mutex;
    std::optional<SetAsideTrustFile> m_set_aside;
};

// The name a damaged trust file is kept under, beside the file; older backups are numbered
// (".backup.1" the one before, up to the newest kKeptTrustFileBackups in all).
inline constexpr std::string_view kSetAsideSuffix = ".backup";
inline constexpr std::size_t kKeptTrustFileBackups = 5;

// Reads `<config_dir>/ostrel/deeplink-security.yaml` (the defaults when nothing is there) and
// builds the service with no pending request. A file that exists but cannot be read as UTF-8 text
// or is not one valid document of the schema is damaged: it is moved to
// `deeplink-security.yaml.backup` (the backups before it moving one number older, ".backup.1"
// and on, the newest kKeptTrustFileBackups kept), the service starts with the default
// trust, and it holds the set-aside file's path and the reason for the user (take_set_aside). A
// damaged file that cannot be moved stays where it is (logged) and the defaults are used all the
// same. Fails only with "Could not determine config directory" when no configuration folder is
// known; start-up treats that as fatal.
Result<std::shared_ptr<DeeplinkSecurity>> load_deeplink_security(const std::optional<std::filesystem::path>& config_dir);

} // namespace ostrel::deeplink
