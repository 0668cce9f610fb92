#pragma once

// Which exact playbook versions the user approved on this computer, and which sets of a document's
// exceptions they confirmed: `trust.yaml` in the application data folder, with the snapshots of
// the approved versions beside it (content_hash.hpp).
//
// One registry is made at start-up and shared. It reads the file once; every change is built on a
// copy of the whole state, written to disk at once (the whole file, replaced atomically), and put
// in force only once the write succeeded. One mutex covers the state, every write of the file and
// of snapshots, and the file-system probes of a path update.
//
// A file that cannot be used at start-up is moved aside as "trust.yaml.corrupt-<local time>" and
// the registry starts empty. A file that exists but cannot be read (permission denied, an I/O
// error) is left where it is instead: moving it would lose every approval for good, while the
// approvals come back once it can be read. Until the next start nothing is saved over it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "playbook/playbook.hpp"
#include "util/result.hpp"

namespace ostrel::trust {

inline constexpr std::string_view kTrustFileName = "trust.yaml";
inline constexpr std::size_t kMaxExceptionsEntries = 5000;

struct PlaybookEntry {
    std::string path; // canonical, as the playbook loader gives it; compared byte for byte
    std::string hash;
    std::string approved_at;
    std::uint32_t positions = 0;
    bool operator==(const PlaybookEntry&) const = default;
};

struct ExceptionsEntry {
    std::string document;
    std::string hash;
    std::string recorded_at;
    bool operator==(const ExceptionsEntry&) const = default;
};

struct TrustFile {
    std::uint32_t version = 1;
    std::vector<PlaybookEntry> playbooks;    // in the order they were added
    std::vector<ExceptionsEntry> exceptions; // in the order they were added
    bool operator==(const TrustFile&) const = default;
};

enum class TrustStateKind : std::uint8_t { Approved, Changed, Unapproved };

struct TrustState {
    TrustStateKind kind = TrustStateKind::Unapproved;
    std::string previous_hash; // for Changed: the hash the path was approved with
};

// {"state":"approved"}, {"state":"changed","previous_hash":"sha256:..."}, {"state":"unapproved"}.
nlohmann::ordered_json to_json(const TrustState& state);

class TrustRegistry {
public:
    explicit TrustRegistry(std::filesystem::path app_data) : m_app_data(std::move(app_data)) {}

    const std::filesystem::path& app_data() const { return m_app_data; }

    // The state now in force, copied under the lock (for tests and diagnostics).
    TrustFile state() const;

private:
    friend std::shared_ptr<TrustRegistry> open_trust_registry(const std::filesystem::path& app_data);
    friend TrustState check_playbook_trust(TrustRegistry& trust, std::string_view path, std::string_view hash);
    friend Result<std::string> approve_playbook(TrustRegistry& trust, std::string_view path,
                                                const playbook::ParsedPlaybook& parsed);
    friend bool exceptions_hash_matches(TrustRegistry& trust, std::string_view document, std::string_view hash);
    friend Result<void> record_exceptions_hash(TrustRegistry& trust, std::string_view document, std::string_view hash);
    friend Result<void> forget_exceptions_hash(TrustRegistry& trust, std::string_view document);

    // Writes `file` as trust.yaml; the caller holds the lock.
    Result<void> save(const TrustFile& file) const;

    std::filesystem::path m_app_data;
    mutable std::mutex m_mutex;
    TrustFile m_state;
    bool m_file_unreadable = false; // trust.yaml exists but could not be read at start-up
};

// Reads <app_data>/trust.yaml. Never fails: a missing file gives an empty registry (no file is
// made), a damaged one is moved aside with a warning, an unreadable one is left alone.
std::shared_ptr<TrustRegistry> open_trust_registry(const std::filesystem::path& app_data);

// Whether the content with `hash` at `path` is approved. An approved content found at a new path
// is recorded there: over the path's own entry when it had other content, else over an entry
// whose file is gone (a move), else as a new entry (a copy), keeping the first approval's time.
// A failed save of that update is logged and the answer stays approved.
TrustState check_playbook_trust(TrustRegistry& trust, std::string_view path, std::string_view hash);

// Approves the parsed playbook at `path`: its snapshot, then trust.yaml, then the old content's
// snapshot removed when nothing refers to it. Gives the content hash. Fails with "playbook has
// format errors", "create snapshot directory: ...", "write snapshot: ..." or
// "write trust registry: ...", the state then unchanged.
Result<std::string> approve_playbook(TrustRegistry& trust, std::string_view path, const playbook::ParsedPlaybook& parsed);

bool exceptions_hash_matches(TrustRegistry& trust, std::string_view document, std::string_view hash);

// Records the confirmed exceptions hash of a document (at most 5000 documents: the oldest go
// first). Fails with "not a document id and content hash" or the save's failure.
Result<void> record_exceptions_hash(TrustRegistry& trust, std::string_view document, std::string_view hash);

Result<void> forget_exceptions_hash(TrustRegistry& trust, std::string_view document);

// The text of trust.yaml for `file`: the comment line, then the YAML.
Result<std::string> trust_file_text(const TrustFile& file);

} // namespace ostrel::trust
