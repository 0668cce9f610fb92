#pragma once

// The install identifier: a random version 4 UUID kept in the file `install_uuid` of the
// application data folder, created on first use. It is never shown or sent as it is; the
// acceptance records store only its SHA-256, the device hash.
//
// Lifecycle: no file -> created on the first call that needs the hash (an acceptance), through
// "install_uuid.tmp" renamed over the target -> read on later runs. A file that is empty or only
// white space (an interrupted write) is replaced by a new identifier; any other content is used as
// it is, UUID or not. Nothing deletes or rotates the file.

#include <filesystem>
#include <mutex>
#include <span>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel::legal {

inline constexpr std::string_view kInstallUuidFile = "install_uuid";

// A new random version 4 UUID (RFC 4122 variant) in lower-case hyphenated form, 36 characters,
// from the operating system's cryptographic random generator.
Result<std::string> new_uuid_v4();

// One cache of the device hash. The first hash obtained successfully is kept and given again by
// every later call, whatever folder it names, without touching the file; failures are not kept.
// Calls are serialised, so two first calls at the same moment cannot create two identifiers.
class InstallIdentifier {
public:
    // The SHA-256 (64 lowercase hexadecimal digits) of the identifier in `app_data_dir`, creating
    // the identifier when the file is missing or holds only white space (warning "install_uuid
    // file at <path> was empty (interrupted write?) — regenerating"). Fails with:
    // - "read <path>" when the file exists but cannot be read as UTF-8 text;
    // - "write <path>.tmp" when the temporary file cannot be written;
    // - "rename <path>.tmp -> <path>" when it cannot be renamed; the temporary file stays behind.
    // The system's error beneath each is logged, not shown.
    Result<std::string> device_id_hash(const std::filesystem::path& app_data_dir);

private:
    std::mutex m_mutex;
    std::optional<std::string> m_digest;
};

// The one cache of the process, which the acceptance command uses.
InstallIdentifier& process_install_identifier();

// `device_id_hash` of the process-wide cache.
Result<std::string> load_or_create_install_uuid(const std::filesystem::path& app_data_dir);

} // namespace ostrel::legal
