/*
 * Holds the approvals and confirmed exceptions in memory and mirrors them to a YAML file. The same
 * field tables drive reading and writing, so a field's name is given in one place for both.
 * Approval belongs to content: check_playbook_trust looks for the hash under any path first, and
 * only then at what the path itself was approved with. The functions that change the state hold
 * the lock throughout, edit a copy, save it and then move it into m_state, so memory does not run
 * ahead of the file.
 */
#include "trust/trust_registry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <system_error>

#include "filesystem/atomic_write.hpp"
#include "trust/content_hash.hpp"
#include "util/log.hpp"
#include "util/time_format.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::trust {

namespace {

namespace fs = std::filesystem;
using yaml::Entry;
using yaml::Node;

// Starts with # so that YAML reads it as a comment, and ends with a line break so that the first
// key gets a line of its own.
constexpr std::string_view kComment =
    "# Ostrel trust registry (ADR-0029). Managed by the app; editing it by hand is not supported.\n";

std::shared_ptr<spdlog::logger> logger()
{
    static const auto log = log::get("ostrel_lib::trust::registry");
    return log;
}

// "permission denied", "input/output error": the system's text for an error, lower-cased first.
std::string error_kind(int error)
{
    std::string text = std::error_code(error, std::generic_category()).message();
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string now_text()
{
    return format_rfc3339(now_utc(), UtcSuffix::PlusZero);
}

// Clamps instead of wrapping: a count of 4,294,967,296 is stored as 4,294,967,295, where a plain
// cast would give 0.
std::uint32_t position_count(std::size_t count)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// ---- reading ----

using yaml::Cursor;

// The fields in the written order.
constexpr Field<PlaybookEntry, Cursor> kPlaybookFields[] = {
    member<Cursor, &PlaybookEntry::path>("path", Presence::Required),
    member<Cursor, &PlaybookEntry::hash>("hash", Presence::Required),
    member<Cursor, &PlaybookEntry::approved_at>("approved_at", Presence::Required),
    member<Cursor, &PlaybookEntry::positions>("positions", Presence::Required),
};

// The document is not marked Required, unlike the other two. An entry with an empty document is
// dropped later by entry_passes, without costing the rest of the file.
constexpr Field<ExceptionsEntry, Cursor> kExceptionsFields[] = {
    member<Cursor, &ExceptionsEntry::document>("document"),
    member<Cursor, &ExceptionsEntry::hash>("hash", Presence::Required),
    member<Cursor, &ExceptionsEntry::recorded_at>("recorded_at", Presence::Required),
};

Result<PlaybookEntry> read_playbook_entry(const Cursor& at) { return yaml::read_record(at, "struct PlaybookEntry", kPlaybookFields); }

Result<ExceptionsEntry> read_exceptions_entry(const Cursor& at)
{
    return yaml::read_record(at, "struct ExceptionsEntry", kExceptionsFields);
}

// Reads items until next() gives none. The first item that fails ends the reading with its error,
// which makes the whole file unparsable; an entry that reads well but has a malformed hash is
// dropped alone by keep_passing.
template <class Item, class Read>
Result<void> read_list(const Cursor& at, Read read, std::vector<Item>& into)
{
    if (at.is_null())
        return ok(); // a missing, null or empty list is an empty one
    auto items = OSTREL_TRY(at.read_sequence());
    while (auto item = OSTREL_TRY(items.next()))
        into.push_back(OSTREL_TRY(read(*item)));
    return ok();
}

// Writes the items in vector order, which matters because that order decides which exceptions are
// dropped first. An empty vector still gives a sequence node.
template <class Item, std::size_t N>
Node list_node(const std::vector<Item>& items, const Field<Item, Cursor> (&table)[N])
{
    std::vector<Node> nodes;
    nodes.reserve(items.size());
    for (const Item& item : items)
        nodes.push_back(yaml::write_fields(item, table));
    return Node::sequence(std::move(nodes));
}

// The two lists need their own read and write functions, since their items have field tables
// themselves. Only the version is required, so a file without one of the lists is still accepted.
constexpr Field<TrustFile, Cursor> kFileFields[] = {
    member<Cursor, &TrustFile::version>("version", Presence::Required),
    {"playbooks",
     [](const Cursor& value, TrustFile& file) { return read_list(value, read_playbook_entry, file.playbooks); },
     [](const TrustFile& file) -> std::optional<Node> { return list_node(file.playbooks, kPlaybookFields); }},
    {"exceptions",
     [](const Cursor& value, TrustFile& file) { return read_list(value, read_exceptions_entry, file.exceptions); },
     [](const TrustFile& file) -> std::optional<Node> { return list_node(file.exceptions, kExceptionsFields); }},
};

Result<TrustFile> read_trust_file(const Cursor& at) { return yaml::read_record(at, "struct TrustFile", kFileFields); }

// ---- writing ----

Node trust_file_tree(const TrustFile& file) { return yaml::write_fields(file, kFileFields); }

// ---- opening ----

void move_damaged_trust_file(const fs::path& file)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The stamp is eight digits, a hyphen and six digits, 15 characters in all, so it fits with
    // its end mark.
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path aside = file;
    aside += std::string(".corrupt-") + stamp;
    // A failed rename is only logged; the caller goes on with an empty registry either way.
    if (::rename(file.c_str(), aside.c_str()) != 0)
        logger()->warn("trust registry: could not move the damaged file aside ({})", error_kind(errno));
}

// The error must be looked at before the text: a read that fails midway leaves the part read so
// far in the text.
struct FileText {
    std::string text;
    int error = 0; // errno of the failed open or read; 0 when read
};

FileText read_whole(const fs::path& file)
{
    FileText read;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Copied at once, because closing a descriptor or a later call may change errno.
        read.error = errno;
        return read;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // A signal arrived before any data was read; nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.error = errno;
            return read;
        }
        if (got == 0)
            return read;
        read.text.append(buffer, static_cast<std::size_t>(got));
    }
}

// These checks decide what survives loading. A hash of the wrong form could not equal a computed
// one, and an exceptions entry without a document could not be asked for, as
// exceptions_hash_matches refuses an empty document.
bool entry_passes(const PlaybookEntry& entry) { return is_content_hash(entry.hash); }
bool entry_passes(const ExceptionsEntry& entry) { return !entry.document.empty() && is_content_hash(entry.hash); }

// The entries that stay keep their order. Dropped ones are gone from memory at once, and from the
// file when the state is next saved.
template <class Entry>
void keep_passing(std::vector<Entry>& entries)
{
    std::erase_if(entries, [](const Entry& entry) { return !entry_passes(entry); });
}

// The result points into file.playbooks, so it holds only until that vector is changed. Paths are
// compared exactly, without normalising them.
const PlaybookEntry* first_with_path(const TrustFile& file, std::string_view path)
{
    for (const PlaybookEntry& entry : file.playbooks)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

// Gives delete_orphaned_snapshot the hashes still in use. Two paths may share one hash, so a hash
// that one entry gives up can still be needed by another.
std::vector<std::string> hashes_of(const TrustFile& file)
{
    std::vector<std::string> hashes;
    for (const PlaybookEntry& entry : file.playbooks)
        hashes.push_back(entry.hash);
    return hashes;
}

// Follows links, so a link whose target is gone counts as leading nowhere. Any other failure of
// stat counts the same, such as a parent folder that may not be searched.
bool path_leads_somewhere(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// The ordered object keeps "state" in front of "previous_hash", which is present only for Changed.
nlohmann::ordered_json to_json(const TrustState& state)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    switch (state.kind) {
    case TrustStateKind::Approved: out["state"] = "approved"; break;
    case TrustStateKind::Changed:
        out["state"] = "changed";
        out["previous_hash"] = state.previous_hash;
        break;
    case TrustStateKind::Unapproved: out["state"] = "unapproved"; break;
    }
    return out;
}

Result<std::string> trust_file_text(const TrustFile& file)
{
    auto yaml_text = yaml::emit(trust_file_tree(file));
    if (!yaml_text)
        return fail("serialise trust registry: ", yaml_text.error().message());
    return std::string(kComment) + *yaml_text;
}

TrustFile TrustRegistry::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Leaves m_state alone: the caller moves its copy in after success. The refusal for an unreadable
// file comes first, so in that case no folder is made and nothing is written.
Result<void> TrustRegistry::save(const TrustFile& file) const
{
    if (m_file_unreadable)
        return fail("trust.yaml could not be read at start-up, so it is not replaced before the next start");
    const std::string text = OSTREL_TRY(trust_file_text(file));
    std::error_code error;
    fs::create_directories(m_app_data, error);
    // The error is tested and not the returned bool, which is also false when the folder exists
    // already.
    if (error)
        return fail("create app data directory: ", error.message());
    return write_file_atomically(m_app_data / kTrustFileName, text);
}

// Fills the registry without taking its lock, which is sound because no other thread can have the
// pointer yet. The state is set in one move at the end, so the earlier returns give the empty
// default.
std::shared_ptr<TrustRegistry> open_trust_registry(const fs::path& app_data)
{
    auto trust = std::make_shared<TrustRegistry>(app_data);
    const fs::path file = app_data / kTrustFileName;
    FileText read = read_whole(file);
    // Tested before the general error, since a first start without a file is normal and must not
    // block later saves.
    if (read.error == ENOENT)
        return trust;
    if (read.error != 0) {
        logger()->warn("trust registry: unreadable ({}); starting empty", error_kind(read.error));
        trust->m_file_unreadable = true;
        return trust;
    }
    if (!utf8::is_valid(read.text)) {
        logger()->warn("trust registry: unreadable (invalid data); starting empty");
        move_damaged_trust_file(file);
        return trust;
    }
    auto parsed = yaml::decode(read.text, read_trust_file);
    if (!parsed) {
        logger()->warn("trust registry: unparsable; starting empty");
        move_damaged_trust_file(file);
        return trust;
    }
    // The version is judged before the entries are used, so a file with version 0 or 2 is set
    // aside whole and not partly taken over.
    if (parsed->version != 1) {
        logger()->warn("trust registry: unsupported version {}; starting empty", parsed->version);
        move_damaged_trust_file(file);
        return trust;
    }
    keep_passing(parsed->playbooks);
    keep_passing(parsed->exceptions);
    trust->m_state = std::move(*parsed);
    return trust;
}

// Suppose a was approved with H1 and b with H2. Asking for a with H3 gives Changed and H1; c with
// H3 gives Unapproved. Asking for a with H2 gives Approved and rewrites a's entry from b's. Asking
// for c with H2 also gives Approved: b's entry takes the path c if b's file is gone, and otherwise
// c gets an entry of its own.
TrustState check_playbook_trust(TrustRegistry& trust, std::string_view path, std::string_view hash)
{
    std::lock_guard lock(trust.m_mutex);
    const TrustFile& state = trust.m_state;
    if (state.playbooks.empty())
        return {TrustStateKind::Unapproved, {}};
    const PlaybookEntry* source = nullptr;
    for (const PlaybookEntry& entry : state.playbooks)
        if (entry.hash == hash) {
            source = &entry;
            break;
        }
    const PlaybookEntry* own = first_with_path(state, path);
    if (!source)
        return own ? TrustState{TrustStateKind::Changed, own->hash} : TrustState{TrustStateKind::Unapproved, {}};
    // The usual case for a run: nothing has to be recorded, so nothing is written.
    if (own && own->hash == hash)
        return {TrustStateKind::Approved, {}};

    // The source and own pointers refer to the state and not to this copy, so they stay valid
    // while the copy's vector grows below.
    TrustFile copy = state;
    std::optional<std::string> old_hash;
    // The distance from the start of the state's vector finds the same entry in the copy.
    const auto own_index = own ? std::optional<std::size_t>(static_cast<std::size_t>(own - state.playbooks.data()))
                               : std::nullopt;
    if (own_index) {
        PlaybookEntry& entry = copy.playbooks[*own_index];
        old_hash = entry.hash;
        entry.hash = source->hash;
        entry.approved_at = source->approved_at;
        entry.positions = source->positions;
    } else {
        PlaybookEntry* moved = nullptr;
        // Looks beyond the source entry: the first with this hash whose file is gone is reused,
        // even when the source's own file still exists.
        for (PlaybookEntry& entry : copy.playbooks)
            if (entry.hash == hash && !path_leads_somewhere(entry.path)) {
                moved = &entry;
                break;
            }
        if (moved)
            moved->path = std::string(path);
        else
            copy.playbooks.push_back({std::string(path), source->hash, source->approved_at, source->positions});
    }
    // On failure the state keeps its old entries, so the next check of this path tries the update
    // again.
    if (auto saved = trust.save(copy); !saved) {
        logger()->warn("trust registry: path update not saved");
        logger()->debug("trust registry: path update not saved: {}", saved.error().message());
        return {TrustStateKind::Approved, {}};
    }
    // Runs after the save, so the file on disk no longer names the old hash. That hash differs
    // from the new one here, because equal hashes returned earlier.
    if (old_hash)
        delete_orphaned_snapshot(trust.m_app_data, hashes_of(copy), *old_hash);
    trust.m_state = std::move(copy);
    return {TrustStateKind::Approved, {}};
}

Result<std::string> approve_playbook(TrustRegistry& trust, std::string_view path, const playbook::ParsedPlaybook& parsed)
{
    if (!parsed.errors.empty())
        return fail("playbook has format errors");
    const playbook::PlaybookContent content = playbook_content_from_parsed(parsed);
    const std::string hash = playbook_content_hash(content);
    // A malformed hash is refused now because keep_passing would drop its entry at the next start,
    // and the approval with it.
    if (!is_content_hash(hash))
        return fail("invalid playbook hash");

    // Taken after the hashing, so that other users of the registry do not wait for it.
    std::lock_guard lock(trust.m_mutex);
    TrustFile copy = trust.m_state;
    std::optional<std::string> old_hash;
    // Copied before the erase below destroys the entry.
    if (const PlaybookEntry* own = first_with_path(copy, path))
        old_hash = own->hash;
    // Approving a path again moves it to the end: with a, b and c recorded, approving b gives a,
    // c, b.
    std::erase_if(copy.playbooks, [&](const PlaybookEntry& entry) { return entry.path == path; });
    copy.playbooks.push_back({std::string(path), hash, now_text(), position_count(parsed.positions.size())});
    // The snapshot is written before trust.yaml, so that the file does not name approved content
    // whose snapshot failed to be written.
    OSTREL_TRY_VOID(write_snapshot(trust.m_app_data, content));
    if (auto saved = trust.save(copy); !saved)
        return fail("write trust registry: ", saved.error().message());
    // Approving the same content again leaves its snapshot alone.
    if (old_hash && *old_hash != hash)
        delete_orphaned_snapshot(trust.m_app_data, hashes_of(copy), *old_hash);
    trust.m_state = std::move(copy);
    return hash;
}

bool exceptions_hash_matches(TrustRegistry& trust, std::string_view document, std::string_view hash)
{
    // An empty document is answered without the lock and matches nothing.
    if (document.empty())
        return false;
    std::lock_guard lock(trust.m_mutex);
    return std::any_of(trust.m_state.exceptions.begin(), trust.m_state.exceptions.end(),
                       [&](const ExceptionsEntry& entry) { return entry.document == document && entry.hash == hash; });
}

Result<void> record_exceptions_hash(TrustRegistry& trust, std::string_view document, std::string_view hash)
{
    if (document.empty() || !is_content_hash(hash))
        return fail("not a document id and content hash");
    std::lock_guard lock(trust.m_mutex);
    const auto& entries = trust.m_state.exceptions;
    // The same pair again costs no write, and it keeps its time and its place in the order.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const ExceptionsEntry& entry) { return entry.document == document && entry.hash == hash; }))
        return ok();
    TrustFile copy = trust.m_state;
    // A changed hash replaces the document's entry and puts it at the end, so the front holds
    // those unchanged for longest.
    std::erase_if(copy.exceptions, [&](const ExceptionsEntry& entry) { return entry.document == document; });
    copy.exceptions.push_back({std::string(document), std::string(hash), now_text()});
    // With 5,000 entries and one new document the size is 5,001, so one goes from the front. If a
    // loaded file held 5,010, the same step would remove 11.
    if (copy.exceptions.size() > kMaxExceptionsEntries)
        copy.exceptions.erase(copy.exceptions.begin(),
                              copy.exceptions.begin() + static_cast<std::ptrdiff_t>(copy.exceptions.size() - kMaxExceptionsEntries));
    OSTREL_TRY_VOID(trust.save(copy));
    trust.m_state = std::move(copy);
    return ok();
}

Result<void> forget_exceptions_hash(TrustRegistry& trust, std::string_view document)
{
    std::lock_guard lock(trust.m_mutex);
    const auto& entries = trust.m_state.exceptions;
    // Nothing to forget counts as success, and without a save, so it succeeds even while saving is
    // refused.
    if (std::none_of(entries.begin(), entries.end(), [&](const ExceptionsEntry& entry) { return entry.document == document; }))
        return ok();
    TrustFile copy = trust.m_state;
    std::erase_if(copy.exceptions, [&](const ExceptionsEntry& entry) { return entry.document == document; });
    OSTREL_TRY_VOID(trust.save(copy));
    trust.m_state = std::move(copy);
    return ok();
}

} // namespace ostrel::trust
