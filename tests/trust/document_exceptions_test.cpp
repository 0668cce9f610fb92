// A document's playbook exceptions on real documents and a real trust.yaml: the limits, renewing
// and removing entries, other documents' entries, what cannot be read, the trust of a set and its
// confirmation, and the writes that must not happen or must not win.

#include "trust/document_exceptions.hpp"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"
#include "util/white_space.hpp"

namespace ostrel::trust {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;

// The hash a view reports when the document has no entries of its own. It is also a well-formed
// hash that matches no set with entries, which makes it useful as a stale one.
const std::string kEmptyHash = "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A document whose memory block holds `exceptions` (YAML items at the list's indentation).
std::string document(const std::string& exceptions, const std::string& id_line = "id: doc-1\n")
{
    // The id line is a parameter so that a test can leave the id out or make it blank.
    std::string text = "---\n" + id_line + "title: Lease\ncreated: 2024-05-01T10:00:00Z\nmodified: 2024-05-01T10:00:00Z\n";
    // With no exceptions the whole ostrel block is left out, so a test can watch it being created.
    // Otherwise the tone key sits beside the list, to show that changes leave other keys alone.
    if (!exceptions.empty())
        text += "ostrel:\n  tone: formal\n  playbook_exceptions:\n" + exceptions;
    return text + "---\n\nThe body.\n";
}

// One list entry, ending in a line feed so that entries can be joined with +. The text in more
// must bring its own four-space indentation and line feed to belong to the same entry.
std::string item(const std::string& position, const std::string& owner = "doc-1", const std::string& more = "")
{
    return "  - document: " + owner + "\n    playbook: lease.playbook.md\n    position: " + position +
           "\n    date: '2024-05-01'\n" + more;
}

// Repeats a whole piece, which the count constructor of std::string cannot do for a character of
// several bytes.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t time_idx = 0; time_idx < times; ++time_idx)
        out += piece;
    return out;
}

// Names the same playbook as item(), so an exception with the same position meets the entry that
// item() wrote.
NewException new_exception(const std::string& position, std::optional<std::string> accepted = std::nullopt,
                           std::optional<std::string> note = std::nullopt)
{
    return NewException{"lease.playbook.md", position, std::move(accepted), std::move(note)};
}

// Gives each test its own home folder, with documents below work and the registry below data. The
// helpers ending in _ok report a failure and return an empty view, because a fatal ASSERT works
// only in a function that returns void.
class DocumentExceptionsTest : public ::testing::Test {
protected:
    DocumentExceptionsTest() : trust(open_trust_registry(home / "data")) {}

    // Writes straight to the file, past the code under test. A second call with the same name
    // replaces the document, just as a save in another editor would.
    std::string put(const std::string& text, const std::string& name = "lease.md")
    {
        return home.write("work/" + name, text).string();
    }
    DocumentExceptions read_ok(const std::string& path)
    {
        auto view = read_playbook_exceptions(path, *trust);
        EXPECT_TRUE(view) << view.error().message();
        return view ? *view : DocumentExceptions{};
    }
    DocumentExceptions add_ok(const std::string& path, const NewException& exception)
    {
        auto view = add_playbook_exception(path, exception, *trust);
        EXPECT_TRUE(view) << view.error().message();
        return view ? *view : DocumentExceptions{};
    }
    // Reads the set afresh and confirms exactly the hash just read, as a user does after looking
    // at it. A fatal failure here ends this helper only, and the calling test goes on.
    void confirm_current(const std::string& path)
    {
        auto confirmed = confirm_playbook_exceptions(path, read_ok(path).hash, *trust);
        ASSERT_TRUE(confirmed) << confirmed.error().message();
        EXPECT_TRUE(confirmed->trusted);
    }

    // Must stay above the registry: members are built in the order of declaration, and the
    // registry's path is made from this folder.
    TempDir home;
    std::shared_ptr<TrustRegistry> trust;
};

// Runs all cases against one document, so the accepted exceptions pile up in it. Each accepted
// case has its own pair of playbook and position; a repeated pair would renew an entry in place,
// and the last entry would no longer be the new one.
TEST_F(DocumentExceptionsTest, NewExceptionsAreCheckedTrimmedAndCutAsStored)
{
    const std::string path = put(document(""));
    const std::string long_name = std::string(243, 'n') + ".playbook.md"; // 255 characters
    // A case with a refusal must leave the file unchanged. One without must be stored, and then an
    // empty accepted_text or note means that the stored entry has none.
    struct Case {
        const char* name;
        NewException input;
        std::optional<std::string> refusal;
        std::optional<std::string> accepted_text; // as stored
        std::optional<std::string> note;
    };
    // This is 4000 bytes, so accepting it shows that the limit counts characters. The case below
    // wraps it in a blank and a line feed, which shows that trimming comes before counting.
    const std::string two_thousand = repeated("\u017c", 2000); // characters of two bytes each
    // The limits are tried on both sides: 255 and 256 for the name, 200 and 201 for the position,
    // 2000 and 2001 for the accepted text. A note that is too long is cut to 500 characters and
    // not refused. A bad name is reported before a text that is too long.
    const Case cases[] = {
        {"a suffix in another case", {" Lease.PLAYBOOK.md ", " cap ", std::nullopt, std::nullopt}, {}, {}, {}},
        {"a name of 255 characters", {long_name, "cap", std::nullopt, std::nullopt}, {}, {}, {}},
        {"a name of 256 characters", {"x" + long_name, "cap", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"a folder in the name", {"folder/lease.playbook.md", "cap", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"a backslash in the name", {"folder\\lease.playbook.md", "cap", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"another ending", {"lease.md", "cap", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"a blank name", {"  ", "cap", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"a blank position", {"lease.playbook.md", " \t", {}, {}}, "This decision cannot be saved.", {}, {}},
        {"a position of 200 characters", new_exception(std::string(200, 'p')), {}, {}, {}},
        {"a position of 201 characters", new_exception(std::string(201, 'p')), "This decision cannot be saved.", {}, {}},
        {"an accepted text of 2000 characters", new_exception("a", " " + two_thousand + "\n"), {}, two_thousand, {}},
        {"an accepted text of 2001 characters", new_exception("b", std::string(2001, 'w')),
         "This clause is too long to accept for this contract.", {}, {}},
        {"a bad name before a long text", {"lease.md", "c", std::string(2001, 'w'), {}}, "This decision cannot be saved.", {}, {}},
        {"a blank accepted text", new_exception("c", std::string(" \n ")), {}, {}, {}},
        {"a note of 600 characters", new_exception("d", {}, std::string(600, 'z')), {}, {}, std::string(500, 'z')},
        {"a blank note", new_exception("e", {}, std::string("   ")), {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = read_text(path);
        auto added = add_playbook_exception(path, c.input, *trust);
        if (c.refusal) {
            ASSERT_FALSE(added);
            EXPECT_EQ(added.error().message(), *c.refusal);
            EXPECT_EQ(read_text(path), before);
            continue;
        }
        ASSERT_TRUE(added) << added.error().message();
        EXPECT_TRUE(added->trusted);
        // Read back from the file, so the checks cover what was stored and not just what the call
        // returned. A new entry goes to the end of the list.
        const PlaybookException stored = read_ok(path).exceptions.back();
        EXPECT_EQ(stored.document, "doc-1");
        EXPECT_EQ(stored.playbook, std::string(trim_white_space(c.input.playbook)));
        EXPECT_EQ(stored.position, std::string(trim_white_space(c.input.position)));
        EXPECT_EQ(stored.accepted_text, c.accepted_text);
        EXPECT_EQ(stored.note, c.note);
        // Ten characters is the length of a date such as 2024-05-01. The day itself depends on
        // when the test runs.
        EXPECT_EQ(stored.date.size(), 10u);
    }
    const std::string text = read_text(path);
    EXPECT_EQ(text.find("accepted_text: ' \n"), std::string::npos);
    EXPECT_NE(text.find("The body."), std::string::npos);
}

// Follows one set from its arrival with a file through confirmation, renewal, edits by hand and
// removal, and checks at each step whether the registry still trusts it.
TEST_F(DocumentExceptionsTest, ASetThatCameWithTheFileIsConfirmedBeforeItChanges)
{
    const std::string path =
        put(document(item("cap", "doc-1", "    note: old\n    zz_extra: kept\n") + item("venue")));
    // The registry has never seen this set, so it reads as untrusted although every entry is well
    // formed.
    const DocumentExceptions arrived = read_ok(path);
    EXPECT_EQ(arrived.document_id, "doc-1");
    EXPECT_FALSE(arrived.trusted);
    ASSERT_EQ(arrived.exceptions.size(), 2u);

    auto refused = add_playbook_exception(path, new_exception("notice"), *trust);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Review the exceptions that came with this file first.");

    // Confirming names the hash the user looked at. A hash that differs from the file's present
    // one is refused, so nobody confirms entries they have not seen.
    auto stale = confirm_playbook_exceptions(path, kEmptyHash, *trust);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message(), "The exceptions changed since you looked at them. Review them again.");
    // Neither the refused add nor the refused confirmation may leave a trace in the registry.
    EXPECT_FALSE(fs::exists(home / "data" / "trust.yaml"));
    confirm_current(path);

    // The same exception again: renewed in its place, the other keys dropped.
    const DocumentExceptions renewed = add_ok(path, new_exception("cap", std::nullopt, std::string("second")));
    ASSERT_EQ(renewed.exceptions.size(), 2u);
    EXPECT_EQ(renewed.exceptions[0].position, "cap");
    EXPECT_EQ(renewed.exceptions[0].note, "second");
    EXPECT_TRUE(renewed.exceptions[0].extra.empty());
    EXPECT_TRUE(renewed.trusted);
    // The returned view must agree with a fresh read, and the registry must hold the same hash.
    // That is why the set stays trusted after a change without a second confirmation.
    EXPECT_EQ(renewed.hash, read_ok(path).hash);
    EXPECT_EQ(trust->state().exceptions.at(0).hash, renewed.hash);

    // Reordered by hand: still trusted. An edited note: no longer.
    std::string text = read_text(path);
    // The search text spans three lines because both entries share the first two; only the
    // position tells them apart.
    const std::size_t venue = text.find("  - document: doc-1\n    playbook: lease.playbook.md\n    position: venue");
    ASSERT_NE(venue, std::string::npos);
    // The venue entry is the last in the list, so the next --- is the end of the front matter and
    // the cut takes exactly this entry.
    const std::size_t venue_end = text.find("---", venue);
    const std::string venue_item = text.substr(venue, venue_end - venue);
    text.erase(venue, venue_item.size());
    // After the cut the first remaining entry is cap, so the venue entry lands in front of it.
    text.insert(text.find("  - document: doc-1"), venue_item);
    put(text);
    EXPECT_EQ(read_ok(path).exceptions[0].position, "venue");
    EXPECT_TRUE(read_ok(path).trusted);
    // Order does not enter the hash, so the swapped entries give the same value as before.
    EXPECT_EQ(read_ok(path).hash, renewed.hash);
    // A single changed letter is enough to change the hash and lose the trust.
    put(std::string(text).replace(text.find("note: second"), 12, "note: Second"));
    EXPECT_FALSE(read_ok(path).trusted);

    // Removing one of several from an untrusted set keeps it untrusted; the last one empties it.
    auto removed = remove_playbook_exception(path, ExceptionKey{"doc-1", "lease.playbook.md", "venue", {}}, *trust);
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(removed->trusted);
    EXPECT_EQ(removed->exceptions.size(), 1u);
    auto last = remove_playbook_exception(path, ExceptionKey{"doc-1", "lease.playbook.md", "cap", {}}, *trust);
    ASSERT_TRUE(last) << last.error().message();
    // With no entries left there is nothing to confirm, so the set counts as trusted and its
    // record leaves the registry.
    EXPECT_TRUE(last->trusted);
    EXPECT_EQ(last->hash, kEmptyHash);
    EXPECT_TRUE(trust->state().exceptions.empty());
}

// Pins the exact text that is hashed. A change to the key order, the escaping or the joining would
// make sets that users have already confirmed read as untrusted.
TEST_F(DocumentExceptionsTest, TheHashIsOverTheSortedJsonLinesOfTheOwnEntriesOnly)
{
    // The file lists venue before cap, and weight before meta, so that the sorting shows in the
    // result. The third entry belongs to another document and must stay out of the hash.
    const std::string path = put(document(
        item("venue", "doc-1", "    note: \"tab\\there \\\"quoted\\\"\"\n    weight: 2\n    meta: {b: [1, true], a: ~}\n") +
        item("cap", "doc-1", "    accepted_text: Twelve months.\n") + item("cap", "copy-of-doc")));
    const DocumentExceptions view = read_ok(path);
    ASSERT_EQ(view.exceptions.size(), 3u);
    // The known keys come first in a fixed order, then the others by name, so meta precedes
    // weight. Inside meta the file's order stays, b before a, and the YAML ~ becomes null.
    const std::string venue =
        R"({"document":"doc-1","playbook":"lease.playbook.md","position":"venue","note":"tab\there \"quoted\"",)"
        R"("date":"2024-05-01","meta":{"b":[1,true],"a":null},"weight":2})";
    const std::string cap =
        R"({"document":"doc-1","playbook":"lease.playbook.md","position":"cap","accepted_text":"Twelve months.","date":"2024-05-01"})";
    // The cap line sorts before the venue line. They are joined by one line feed, with none at the
    // end.
    EXPECT_EQ(view.hash, "sha256:" + sha256_hex(cap + "\n" + venue));
    // The JSON view, unlike the hash, keeps the file's order and includes the other document's
    // entry.
    EXPECT_EQ(playbook::to_json(view)["exceptions"][0].dump(), venue);
    EXPECT_EQ(playbook::to_json(view)["exceptions"][2]["document"], "copy-of-doc");

    // A document whose only entries are another document's reads as trusted, over no entries.
    const std::string copy = put(document(item("cap", "doc-1")), "copy.md");
    std::string text = read_text(copy);
    // The first match is the document's own id line, so only that changes and the entry still
    // names doc-1, as in a copied file with a new id.
    text.replace(text.find("id: doc-1"), 9, "id: doc-2");
    put(text, "copy.md");
    const DocumentExceptions foreign = read_ok(copy);
    EXPECT_EQ(foreign.exceptions.size(), 1u);
    EXPECT_TRUE(foreign.trusted);
    EXPECT_EQ(foreign.hash, kEmptyHash);
}

// Fills a document to the limit and checks that a new entry is refused while renewing an existing
// one still works.
TEST_F(DocumentExceptionsTest, FiftyEntriesAreTheMostAndARefusalLeavesTheFileAsItWas)
{
    std::string items;
    // Every fifth entry belongs to another document, which makes 10 foreign and 40 own ones. The
    // refusal at 50 therefore shows that both kinds count.
    for (int entry_idx = 0; entry_idx < 50; ++entry_idx)
        items += item("p" + std::to_string(entry_idx), entry_idx % 5 == 0 ? "other-doc" : "doc-1");
    const std::string path = put(document(items));
    confirm_current(path);
    const std::string before = read_text(path);
    auto refused = add_playbook_exception(path, new_exception("p50"), *trust);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "This document has too many exceptions. Remove one first.");
    EXPECT_EQ(read_text(path), before);

    const DocumentExceptions renewed = add_ok(path, new_exception("p1", std::nullopt, std::string("renewed")));
    EXPECT_EQ(renewed.exceptions.size(), 50u);
    // The renewed entry keeps its place at index 1.
    EXPECT_EQ(renewed.exceptions[1].note, "renewed");
    // Another document's entry is not renewed by an add: that one would be a 51st.
    auto foreign = add_playbook_exception(path, new_exception("p0"), *trust);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().message(), "This document has too many exceptions. Remove one first.");
}

// Mixes one readable entry with three that are not, and checks that every change but clearing is
// refused, so unreadable entries are not lost in a rewrite.
TEST_F(DocumentExceptionsTest, WhatCannotBeReadBlocksChangesUntilCleared)
{
    // The bad entries are a plain text where a map belongs, a NaN and a map with a list as its
    // key. JSON can express neither of the last two.
    const std::string path = put(document(item("cap") + "  - plain text\n" +
                                          item("venue", "doc-1", "    weight: .nan\n") +
                                          item("notice", "doc-1", "    meta: {[1]: x}\n")));
    const DocumentExceptions view = read_ok(path);
    ASSERT_EQ(view.exceptions.size(), 1u);
    EXPECT_EQ(view.exceptions[0].position, "cap");
    EXPECT_EQ(view.hash, playbook::playbook_exceptions_hash(view.exceptions));
    // Confirming first rules out missing trust as the reason for the refusals below.
    confirm_current(path);

    const std::string before = read_text(path);
    const std::string unreadable =
        "Some exceptions in this document could not be read. Fix them in another editor first.";
    auto added = add_playbook_exception(path, new_exception("other"), *trust);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(), unreadable);
    // Even the readable entry cannot be removed, since that too would rewrite the list.
    auto removed = remove_playbook_exception(path, ExceptionKey{"doc-1", "lease.playbook.md", "cap", {}}, *trust);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message(), unreadable);
    EXPECT_EQ(read_text(path), before);

    // Here the whole value has the wrong type. Reading gives an empty view, but adding must not
    // replace the value silently.
    const std::string other_value =
        put("---\nid: doc-1\nostrel:\n  playbook_exceptions: not a list\n---\nBody\n", "other.md");
    EXPECT_TRUE(read_ok(other_value).exceptions.empty());
    auto refused = add_playbook_exception(other_value, new_exception("cap"), *trust);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), unreadable);

    // Clearing is the way out: it drops the whole key, unreadable entries included, and leaves
    // tone in place.
    auto cleared = clear_playbook_exceptions(path, *trust);
    ASSERT_TRUE(cleared) << cleared.error().message();
    EXPECT_TRUE(cleared->exceptions.empty());
    EXPECT_EQ(cleared->hash, kEmptyHash);
    EXPECT_EQ(read_text(path).find("playbook_exceptions"), std::string::npos);
    EXPECT_NE(read_text(path).find("tone: formal"), std::string::npos);
    // The record made by the confirmation above is gone as well.
    EXPECT_TRUE(trust->state().exceptions.empty());
}

// Starts without an ostrel block. The first exception creates it, and clearing removes it whole
// because nothing else is in it.
TEST_F(DocumentExceptionsTest, TheMemoryBlockComesAndGoesWithTheOnlyExceptions)
{
    const std::string path = put(document(""));
    add_ok(path, new_exception("cap", std::string("Twelve months.")));
    const std::string added = read_text(path);
    EXPECT_NE(added.find("ostrel:\n  playbook_exceptions:\n  - document: doc-1\n"), std::string::npos) << added;
    EXPECT_NE(added.find("id: doc-1\n"), std::string::npos);
    EXPECT_NE(added.find("\n\nThe body.\n"), std::string::npos);
    EXPECT_EQ(trust->state().exceptions.size(), 1u);

    auto cleared = clear_playbook_exceptions(path, *trust);
    ASSERT_TRUE(cleared) << cleared.error().message();
    EXPECT_EQ(read_text(path).find("ostrel"), std::string::npos) << read_text(path);
    EXPECT_TRUE(trust->state().exceptions.empty());
}

// Without a document id an entry has no owner to be tied to, so each kind of change is refused and
// the file stays as it is.
TEST_F(DocumentExceptionsTest, DocumentsWithoutFrontMatterOrIdAreReadButNeverWritten)
{
    const std::string plain = put("Just text.\n", "plain.md");
    const DocumentExceptions view = read_ok(plain);
    // A document without an id but also without entries still reads as trusted.
    EXPECT_EQ(playbook::to_json(view).dump(),
              R"({"document_id":null,"exceptions":[],"trusted":true,"hash":")" + kEmptyHash + "\"}");
    // The entry's owner is an empty string and the id line is missing, so the two must not be
    // taken for a match.
    const std::string no_id = put(document(item("cap", "''"), ""), "no-id.md");
    // An id of blanks only counts as no id.
    const std::string blank_id = put(document("", "id: '  '\n"), "blank-id.md");
    EXPECT_FALSE(read_ok(no_id).document_id);
    EXPECT_FALSE(read_ok(no_id).trusted) << "entries without a document id are never trusted";
    for (const std::string& path : {plain, no_id, blank_id}) {
        SCOPED_TRACE(path);
        const std::string before = read_text(path);
        // The list is built before the loop body runs, so all three calls are made on the file
        // first. The comparison after the loop then covers each of them.
        for (const auto& outcome : {add_playbook_exception(path, new_exception("cap"), *trust),
                                    remove_playbook_exception(path, ExceptionKey{"", "lease.playbook.md", "cap", {}}, *trust),
                                    clear_playbook_exceptions(path, *trust)}) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().message(), "Save the document to keep decisions.");
        }
        EXPECT_EQ(read_text(path), before);
    }
}

// Checks that adding gives the same refusal as reading for links, pipes, folders, missing,
// oversized and malformed files.
TEST_F(DocumentExceptionsTest, FilesThatAreNoReadableDocumentAreRefused)
{
    const std::string target = put(document(""));
    const fs::path link = home / "work" / "link.md";
    // The target is a valid document, so the refusal is due to the link itself.
    fs::create_symlink(target, link);
    const fs::path fifo = home / "work" / "pipe.md";
    // Opening a pipe for reading normally waits for a writer. There is none here, so code that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = put(std::string(kMaxExceptionsDocumentBytes + 1, 'x'), "large.md");
    const std::string broken = put("---\nid: [unclosed\n---\nBody\n", "broken.md");
    // The byte 0xFF never occurs in UTF-8, so this body is not text although the front matter is
    // valid.
    const std::string binary = put(std::string("---\nid: a\n---\n\xff\n"), "binary.md");
    const std::pair<std::string, std::string> cases[] = {
        {link.string(), "The document could not be read."},
        {fifo.string(), "The document could not be read."},
        {(home / "work").string(), "The document could not be read."},
        {(home / "work" / "missing.md").string(), "The document could not be read."},
        {large, "The document could not be read."},
        {binary, "The document could not be read."},
        {broken, "The document's properties could not be read. Fix them in another editor first."},
    };
    for (const auto& [path, refusal] : cases) {
        SCOPED_TRACE(path);
        auto read = read_playbook_exceptions(path, *trust);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), refusal);
        auto added = add_playbook_exception(path, new_exception("cap"), *trust);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().message(), refusal);
    }
    // Exactly the limit is still accepted; the large file above is one byte over it.
    const std::string exact = put(std::string(kMaxExceptionsDocumentBytes, 'x'), "exact.md");
    EXPECT_TRUE(read_playbook_exceptions(exact, *trust));
}

TEST_F(DocumentExceptionsTest, AnEditorsSaveBetweenLoadingAndWritingWins)
{
    const std::string path = put(document(""));
    const std::string editor_text = document("") + "The editor's new paragraph.\n";
    // The hook runs during the add and replaces the document after it was loaded, which a test
    // could not time reliably with a second thread.
    const ExceptionWriteHook hook{[&](const fs::path& file) { put(editor_text); (void)file; }};
    auto added = add_playbook_exception(path, new_exception("cap"), *trust, &hook);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(), "The decision could not be saved.");
    // The editor's text must survive whole, and the registry must not record a set that was never
    // written.
    EXPECT_EQ(read_text(path), editor_text);
    EXPECT_FALSE(fs::exists(home / "data" / "trust.yaml"));
}

// Each add loads the whole file, changes it and writes it back. If two overlapped, the later write
// would drop the other's entry and fewer than 8 would remain.
TEST_F(DocumentExceptionsTest, ChangesFromManyThreadsAreAllKept)
{
    const std::string path = put(document(""));
    std::vector<std::thread> threads;
    // Each thread writes only to its own slot of a vector that is not resized, so no lock is
    // needed. The main thread compares the slots after joining.
    std::vector<std::string> failures(8);
    for (std::size_t thread_idx = 0; thread_idx < failures.size(); ++thread_idx)
        threads.emplace_back([&, thread_idx] {
            // The index is captured by value, because the loop variable moves on while the threads
            // run.
            auto added = add_playbook_exception(path, new_exception("p" + std::to_string(thread_idx)), *trust);
            if (!added)
                failures[thread_idx] = added.error().message();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<std::string>(8));
    const DocumentExceptions view = read_ok(path);
    EXPECT_EQ(view.exceptions.size(), 8u);
    // The registry's last record must fit the final set of 8 entries and not one from an earlier
    // add.
    EXPECT_TRUE(view.trusted);
}

// The document and the registry are two separate writes. If only the second fails, the decision
// stays in the document, reads as untrusted and can be confirmed later.
TEST_F(DocumentExceptionsTest, ARegistryThatCannotBeWrittenLeavesTheChangeUntrusted)
{
    const std::string path = put(document(""));
    fs::create_directories(home / "data" / "trust.yaml"); // no file can be renamed over a folder
    testing::LogCapture log;
    // The add itself still succeeds; the failed registry write shows only in the trust flag and
    // the log.
    const DocumentExceptions added = add_ok(path, new_exception("cap"));
    EXPECT_FALSE(added.trusted);
    EXPECT_EQ(added.exceptions.size(), 1u);
    EXPECT_TRUE(log.contains("ostrel_lib::playbook::exceptions: exceptions: the trust registry could not be updated"));
    const DocumentExceptions read = read_ok(path);
    EXPECT_FALSE(read.trusted);
    EXPECT_EQ(read.hash, added.hash);

    // The hash is the current one, so this refusal comes from the registry and not from a stale
    // view.
    auto not_confirmed = confirm_playbook_exceptions(path, read.hash, *trust);
    ASSERT_FALSE(not_confirmed);
    EXPECT_EQ(not_confirmed.error().message(), "The exceptions could not be confirmed.");
    // Removing the folder frees the name, and the same set can then be confirmed without changing
    // the document.
    fs::remove(home / "data" / "trust.yaml");
    confirm_current(path);
    EXPECT_TRUE(read_ok(path).trusted);
}

} // namespace
} // namespace ostrel::trust
