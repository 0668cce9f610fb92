/*
 * Keeps a document's accepted playbook deviations and the trust registry's hash of them in step. A
 * change takes the process-wide lock, loads the document afresh, builds the new list, writes the
 * file and only then settles the registry, so a failed write leaves the registry untouched. The
 * hash covers just the entries that name the document's own id; entries naming other documents
 * stay in the list but do not affect trust. Once the file is replaced, a registry failure is only
 * logged and the change still succeeds.
 */
#include "trust/document_exceptions.hpp"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "util/log.hpp"

namespace ostrel::trust {

namespace {

using playbook::own_entries;
using playbook::playbook_exceptions_hash;

constexpr std::string_view kSaveFirst = "Save the document to keep decisions.";
constexpr std::string_view kUnreadableEntries =
    "Some exceptions in this document could not be read. Fix them in another editor first.";

std::shared_ptr<spdlog::logger> logger()
{
    static const auto log = log::get("ostrel_lib::playbook::exceptions");
    return log;
}

// Serialises the changes of every document's exceptions in this process.
std::mutex& exceptions_lock()
{
    // Not recursive, so a function that holds it must not call another that takes it. Confirm may
    // call read_playbook_exceptions under it because reading takes no lock.
    static std::mutex lock;
    return lock;
}

std::string local_date_today()
{
    // localtime_r fills the caller's own struct, where std::localtime would share one buffer
    // between threads. The ten characters of the date and the terminator fit in the 16 bytes.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The id the own entries are those of: the stored id, or the empty text when it is blank.
std::string own_id(const ExceptionsDocument& document)
{
    // Reading needs this because it accepts a document without a usable id; the operations that
    // change the file have already refused one in load_changeable.
    return document.has_usable_id() ? document.document_id : std::string();
}

// A document that add, remove and clear may change: it has front matter and a usable id.
Result<ExceptionsDocument> load_changeable(std::string_view path)
{
    ExceptionsDocument document = OSTREL_TRY(load_exceptions_document(path));
    // This check is also what lets write_exceptions_back dereference the front matter without
    // testing it again.
    if (!document.frontmatter || !document.has_usable_id())
        return fail(kSaveFirst);
    return document;
}

// Add and remove write back the list they read, so they stop when part of it was not understood.
// Clear skips this check because it replaces the whole list, and so still works on such a
// document.
Result<void> refuse_unreadable(const PlaybookExceptionList& list)
{
    if (!list.unreadable.empty() || list.other_value)
        return fail(kUnreadableEntries);
    return ok();
}

void warn_registry_not_updated(const Error& error)
{
    // The warning carries no cause; the error's own text goes to the debug level only.
    logger()->warn("exceptions: the trust registry could not be updated");
    logger()->debug("exceptions: the trust registry could not be updated: {}", error.message());
}

// After the document was written: the registry follows its own entries, recording their hash
// only when `may_record`. A failed update is logged; the change stands.
DocumentExceptions settle_registry(const ExceptionsDocument& document, std::vector<PlaybookException> entries,
                                   bool may_record, TrustRegistry& trust)
{
    DocumentExceptions view;
    view.document_id = document.document_id;
    // Picked out before `entries` is moved into the view below.
    const std::vector<PlaybookException> own = own_entries(entries, document.document_id);
    view.hash = playbook_exceptions_hash(own);
    view.exceptions = std::move(entries);
    // Without own entries there is nothing to vouch for, so the stored hash is dropped. The view
    // counts as trusted even if dropping it fails, which is the answer check_exceptions_trust
    // gives for an empty own list.
    if (own.empty()) {
        if (auto forgotten = forget_exceptions_hash(trust, document.document_id); !forgotten)
            warn_registry_not_updated(forgotten.error());
        view.trusted = true;
    } else if (may_record) {
        // Trusted only if the hash reached the registry; otherwise the view would promise
        // something the next read could not find there.
        auto recorded = record_exceptions_hash(trust, document.document_id, view.hash);
        if (!recorded)
            warn_registry_not_updated(recorded.error());
        view.trusted = recorded.has_value();
    } else {
        // Removing an entry must not approve the others: of three unconfirmed entries, removing
        // one leaves two that still wait for confirmation.
        view.trusted = false;
    }
    return view;
}

} // namespace

ExceptionsTrust check_exceptions_trust(const std::vector<PlaybookException>& entries, std::string_view document_id,
                                       TrustRegistry& trust)
{
    const std::vector<PlaybookException> own = own_entries(entries, document_id);
    ExceptionsTrust verdict;
    verdict.hash = playbook_exceptions_hash(own);
    // The registry is asked only when there are own entries. A list of two entries that both name
    // another document is therefore trusted here.
    verdict.trusted = own.empty() || exceptions_hash_matches(trust, document_id, verdict.hash);
    return verdict;
}

Result<DocumentExceptions> read_playbook_exceptions(std::string_view path, TrustRegistry& trust)
{
    const ExceptionsDocument document = OSTREL_TRY(load_exceptions_document(path));
    DocumentExceptions view;
    if (!document.frontmatter) {
        view.document_id = std::nullopt;
        // Filled in even without front matter, so that passing this hash to confirm matches and
        // simply returns the same view.
        view.hash = playbook_exceptions_hash({});
        return view;
    }
    // Left unset for a blank id; confirm relies on that to return without recording anything.
    if (document.has_usable_id())
        view.document_id = document.document_id;
    view.exceptions = document.exceptions().entries;
    const ExceptionsTrust verdict = check_exceptions_trust(view.exceptions, own_id(document), trust);
    view.trusted = verdict.trusted;
    view.hash = verdict.hash;
    return view;
}

Result<DocumentExceptions> add_playbook_exception(std::string_view path, const NewException& exception,
                                                  TrustRegistry& trust, const ExceptionWriteHook* hook)
{
    // Checked before the lock is taken and the file is read, so bad input neither holds up other
    // changes nor touches the disk.
    const NewException checked = OSTREL_TRY(playbook::checked_new_exception(exception));
    // Held until the registry is settled. Otherwise another change in this process could come
    // between the write and the recording, and the registry could end up with the hash of an older
    // list.
    std::lock_guard lock(exceptions_lock());
    const ExceptionsDocument document = OSTREL_TRY(load_changeable(path));
    PlaybookExceptionList list = document.exceptions();
    OSTREL_TRY_VOID(refuse_unreadable(list));
    // The hash recorded at the end covers all own entries, so adding to an unconfirmed list would
    // approve the entries nobody has reviewed along with the new one.
    if (!check_exceptions_trust(list.entries, document.document_id, trust).trusted)
        return fail("Review the exceptions that came with this file first.");

    PlaybookException entry;
    entry.document = document.document_id;
    entry.playbook = checked.playbook;
    entry.position = checked.position;
    entry.accepted_text = checked.accepted_text;
    entry.note = checked.note;
    entry.date = local_date_today();
    // Taken from the finished entry while it is still whole; it is moved into the list below.
    const ExceptionKey key = playbook::exception_key(entry);
    auto same = std::find_if(list.entries.begin(), list.entries.end(),
                             [&](const PlaybookException& existing) { return playbook::same_exception(existing, key); });
    // The limit counts the entries of every document in the list, but a renewal passes because the
    // list does not grow: with 50 entries a match is replaced, while a 51st entry is refused.
    if (same != list.entries.end())
        *same = std::move(entry);
    else if (list.entries.size() >= playbook::kMaxExceptions)
        return fail("This document has too many exceptions. Remove one first.");
    else
        list.entries.push_back(std::move(entry));

    // The list itself is moved into the write, and the view still needs the entries afterwards.
    std::vector<PlaybookException> entries = list.entries;
    OSTREL_TRY_VOID(write_exceptions_back(document, std::move(list), hook));
    return settle_registry(document, std::move(entries), true, trust);
}

Result<DocumentExceptions> remove_playbook_exception(std::string_view path, const ExceptionKey& key,
                                                     TrustRegistry& trust, const ExceptionWriteHook* hook)
{
    std::lock_guard lock(exceptions_lock());
    const ExceptionsDocument document = OSTREL_TRY(load_changeable(path));
    PlaybookExceptionList list = document.exceptions();
    OSTREL_TRY_VOID(refuse_unreadable(list));
    // Judged on the list as loaded, before the erase changes the hash. The answer decides whether
    // the hash of the shortened list may be recorded.
    const bool was_trusted = check_exceptions_trust(list.entries, document.document_id, trust).trusted;
    std::erase_if(list.entries, [&](const PlaybookException& entry) { return playbook::same_exception(entry, key); });

    std::vector<PlaybookException> entries = list.entries;
    OSTREL_TRY_VOID(write_exceptions_back(document, std::move(list), hook));
    return settle_registry(document, std::move(entries), was_trusted, trust);
}

Result<DocumentExceptions> clear_playbook_exceptions(std::string_view path, TrustRegistry& trust,
                                                     const ExceptionWriteHook* hook)
{
    std::lock_guard lock(exceptions_lock());
    const ExceptionsDocument document = OSTREL_TRY(load_changeable(path));
    // Needs neither the trust check nor the one for unreadable items, since nothing of the old
    // list is kept.
    OSTREL_TRY_VOID(write_exceptions_back(document, PlaybookExceptionList{}, hook));
    // With no entries left this forgets the stored hash, whatever `may_record` says.
    return settle_registry(document, {}, true, trust);
}

Result<DocumentExceptions> confirm_playbook_exceptions(std::string_view path, std::string_view expected_hash,
                                                       TrustRegistry& trust)
{
    std::lock_guard lock(exceptions_lock());
    DocumentExceptions view = OSTREL_TRY(read_playbook_exceptions(path, trust));
    // The caller passes the hash of what the user was shown. Without this comparison, entries that
    // arrived in the meantime would be confirmed unseen.
    if (view.hash != expected_hash)
        return fail("The exceptions changed since you looked at them. Review them again.");
    // Nothing to record: either there is no id to store a hash under, or there are no own entries,
    // which count as trusted already.
    if (!view.document_id || own_entries(view.exceptions, *view.document_id).empty())
        return view;
    // Here a registry failure is an error, not just a log line, because recording the hash is all
    // that confirming does.
    if (auto recorded = record_exceptions_hash(trust, *view.document_id, view.hash); !recorded) {
        logger()->debug("exceptions: the confirmed hash was not recorded: {}", recorded.error().message());
        return fail("The exceptions could not be confirmed.");
    }
    view.trusted = true;
    return view;
}

} // namespace ostrel::trust
