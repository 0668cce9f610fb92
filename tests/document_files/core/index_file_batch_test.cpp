// index_file called many times at once through the dispatcher, as the page's first index of a
// workspace calls it: every answer right, every row and every minted id in place, one failing
// note failing only its own call; and a file that already carries its id left as it is.

#include <atomic>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "document_files/core/file_first_app.hpp"
#include "filesystem/document_id.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

std::string id_of(int index)
{
    char id[17];
    std::snprintf(id, sizeof id, "doc_%012x", index);
    return id;
}

struct Note {
    std::string path;
    std::optional<std::string> id; // the id the file carries before it is indexed
    std::string refusal;           // the call's expected refusal (part of it); empty: indexed
};

TEST(IndexFileAtOnce, ConcurrentCallsIndexEveryNoteAndAFailingNoteFailsAlone)
{
    FileFirstApp app;
    app.use_workspace_root();
    // A row refused inside the write's transaction, as a full disk or a broken row would be.
    app.execute("CREATE TRIGGER refuse_for_test BEFORE INSERT ON document_index WHEN NEW.file_name = 'refused.md' "
                "BEGIN SELECT RAISE(ABORT, 'row refused for the test'); END");
    std::vector<Note> notes;
    for (int index = 0; index < 48; ++index) {
        const std::string name = "folder-" + std::to_string(index % 2) + "/note-" + std::to_string(index) + ".md";
        if (index % 2 == 0)
            notes.push_back({app.write_doc(name, doc_with_id(id_of(index + 1))), id_of(index + 1), ""});
        else
            notes.push_back({app.write_doc(name, "# Note " + std::to_string(index) + "\n\nNo id yet.\n"), std::nullopt, ""});
    }
    notes.push_back({app.write_doc("folder-0/refused.md", doc_with_id(id_of(900))), id_of(900), "row refused for the test"});
    notes.push_back({app.write_doc("folder-1/latin1.md", "---\nid: " + id_of(901) + "\n---\n\ncaf\xe9\n"), id_of(901),
                     "stream did not contain valid UTF-8"});

    std::vector<Answer> answers(notes.size());
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 8; ++caller)
        callers.emplace_back([&] {
            for (std::size_t index = next++; index < notes.size(); index = next++)
                answers[index] = app.call("index_file", {{"filePath", notes[index].path}, {"mintIfMissing", true}});
        });
    for (auto& caller : callers)
        caller.join();

    std::size_t indexed = 0;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const Note& note = notes[index];
        const Answer& answer = answers[index];
        if (!note.refusal.empty()) {
            EXPECT_FALSE(answer.ok) << note.path;
            EXPECT_NE(answer.refusal().find(note.refusal), std::string::npos) << answer.refusal();
            EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index WHERE file_path = '" + note.path + "'"), 0);
            continue;
        }
        ASSERT_TRUE(answer.ok) << note.path << ": " << answer.refusal();
        ++indexed;
        const std::string id = answer.sorted()["id"].get<std::string>();
        EXPECT_EQ(answer.sorted()["filePath"], note.path);
        if (note.id)
            EXPECT_EQ(id, *note.id);
        else
            EXPECT_TRUE(is_valid_document_id(id)) << id;
        EXPECT_EQ(read_document_id_from_file(note.path), id);
        EXPECT_EQ(app.query_text("SELECT id FROM document_index WHERE file_path = '" + note.path + "'"), id);
    }
    EXPECT_EQ(indexed, 48u);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 48);
    EXPECT_EQ(app.count("SELECT COUNT(DISTINCT id) FROM document_index"), 48);
}

struct FileState {
    ino_t inode = 0;
    std::int64_t modified_ns = 0;
    std::string bytes;
    bool operator==(const FileState&) const = default;
};

FileState state_of(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            read_text(path)};
}

TEST(IndexFileAtOnce, AFileThatCarriesItsIdIsNotRewritten)
{
    struct Case {
        const char* name;
        bool row_first; // indexed once before (the row holds the id already)
        bool mint;
    };
    for (const Case& c : {Case{"new, minting", false, true}, Case{"new, not minting", false, false},
                          Case{"indexed, minting", true, true}, Case{"indexed, not minting", true, false}}) {
        FileFirstApp app;
        app.use_workspace_root();
        const std::string path = app.write_doc("kept.md", "---\nid: doc_00000000abcd\ntitle: Kept\n---\n\nText.\n");
        if (c.row_first)
            app.answer("index_file", {{"filePath", path}, {"mintIfMissing", false}});
        const FileState before = state_of(path);
        const json row = app.answer("index_file", {{"filePath", path}, {"mintIfMissing", c.mint}});
        EXPECT_EQ(row["id"], "doc_00000000abcd") << c.name;
        EXPECT_EQ(state_of(path), before) << c.name;
    }
}

} // namespace
} // namespace ostrel::testing
