// write_filled_output (bytes as a JSON array and as a raw body), placeholder_target_exists and
// placeholder_suggest_unique_filename, in a workspace named as a root by the settings file.

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placeholders_fixture.hpp"
#include "shell/invocation.hpp"

namespace ostrel::testing {
namespace {

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes and a literal
// percent sign becomes %25: "Oferta 50%.html" turns into "Oferta%2050%25.html". The slash is kept,
// which lets a whole folder path pass through with its separators readable.
std::string percent_encoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The loop variable must be unsigned: a plain char may be negative for bytes above 127, which
    // std::isalnum does not accept and which would make the shift below index before the digit
    // table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then low half: the byte 0xC5 gives 12 and 5, so "C5" follows the
            // percent sign.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class OutputFilesTest : public PlaceholdersTest {
protected:
    // write_filled_output as the page sends large files: the bytes as the body, the folder and
    // the name percent-encoded in headers (either left out when null).
    Answer write_raw(const char* directory, const char* filename, RawBytes bytes)
    {
        // std::promise can only be moved, so it is held by shared pointer to keep the responder's
        // lambda copyable. The lambda's own reference also keeps the promise alive while set_value
        // finishes, even if this function has already returned.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        Invocation invocation;
        invocation.name = "write_filled_output";
        invocation.payload = std::move(bytes);
        // Null leaves the header out altogether, while an empty string would still send it with an
        // empty value.
        if (directory)
            invocation.headers["x-output-directory"] = percent_encoded(directory);
        if (filename)
            invocation.headers["x-output-filename"] = percent_encoded(filename);
        invocation.responder = std::make_shared<Responder>(
            [promise](bool ok, const nlohmann::ordered_json& value) { promise->set_value({ok, value}); });
        dispatcher->handle(std::move(invocation));
        // Blocks this thread until the responder runs, so the answer has to come from within
        // handle or from another thread. A command that never answers hangs the test here.
        return future.get();
    }

    // The numbers are ints rather than bytes so that a test can also send one that does not fit,
    // such as 256.
    nlohmann::json write_args(const std::string& directory, const std::string& filename, const std::vector<int>& bytes)
    {
        return {{"directory", directory}, {"filename", filename}, {"contents", bytes}};
    }

    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the next command looks for it.
    void touch(const std::string& name) { std::ofstream(workspace() / name) << "existing"; }
};

TEST_F(OutputFilesTest, WritesTheBytesOfAJsonArray)
{
    // The spaces around the name must be trimmed before the file is created. The bytes 0 and 255
    // show that the contents are neither cut at a zero nor treated as text.
    const auto created = ok("write_filled_output", write_args(workspace_text(), "  Offer.pdf ", {37, 80, 68, 70, 0, 255, 10}));
    // Comparing the dumped text makes the order of the keys count as well as their values.
    EXPECT_EQ(created.dump(),
              nlohmann::ordered_json({{"createdPath", workspace_text() + "/Offer.pdf"}, {"filename", "Offer.pdf"}}).dump());
    // The length is given because the literal holds a zero byte; without it the expected string
    // would end after "%PDF".
    EXPECT_EQ(read_text(workspace() / "Offer.pdf"), std::string("%PDF\0\xff\n", 7));
    // Saving into a workspace root must not leave a gesture entry in the guard.
    EXPECT_TRUE(guard->gesture_entries().empty());
    EXPECT_EQ(refused("write_filled_output", write_args(workspace_text(), "x.pdf", {256})),
              "invalid args `contents` for command `write_filled_output`: invalid value: integer `256`, expected u8");
}

TEST_F(OutputFilesTest, WritesARawBody)
{
    // The space and the non-ASCII letters in the folder name make the test depend on the header
    // being decoded back to the exact UTF-8 path.
    std::filesystem::create_directories(workspace() / "Zażółć folder");
    const std::string folder = (workspace() / "Zażółć folder").string();
    // The name has a percent sign of its own, which travels as %25. It must be decoded once only:
    // a second pass would meet "%.h", which is not an escape.
    auto answer = write_raw(folder.c_str(), "Oferta 50%.html", RawBytes{'<', 'p', '>'});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["filename"], "Oferta 50%.html");
    EXPECT_EQ(read_text(workspace() / "Zażółć folder" / "Oferta 50%.html"), "<p>");
    // A missing header is reported under the name of the argument it stands for, so the page sees
    // the same argument names as with a JSON payload.
    EXPECT_EQ(write_raw(nullptr, "a.pdf", RawBytes{1}).refusal(),
              "invalid args `directory` for command `write_filled_output`: the header x-output-directory is missing");
    EXPECT_EQ(write_raw(folder.c_str(), nullptr, RawBytes{1}).refusal(),
              "invalid args `filename` for command `write_filled_output`: the header x-output-filename is missing");
    // Two ways for a header to be bad: "%zz" has no hex digits after the percent sign, while "%FF"
    // is a proper escape for a byte that can never occur in UTF-8.
    std::string bad_escape = "a%zz.pdf";
    std::string bad_utf8 = "a%FF.pdf";
    for (const std::string& name : {bad_escape, bad_utf8}) {
        Invocation invocation;
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        invocation.name = "write_filled_output";
        invocation.payload = RawBytes{1};
        invocation.headers["x-output-directory"] = percent_encoded(folder);
        // Set as it stands, which is why write_raw is not used here: it would turn the percent
        // sign into %25 and the name would arrive as valid text.
        invocation.headers["x-output-filename"] = name;
        invocation.responder = std::make_shared<Responder>(
            [promise](bool ok, const nlohmann::ordered_json& value) { promise->set_value({ok, value}); });
        dispatcher->handle(std::move(invocation));
        EXPECT_EQ(future.get().refusal(),
                  "invalid args `filename` for command `write_filled_output`: the header x-output-filename is not "
                  "percent-encoded UTF-8");
    }
    // Only the first, accepted write may have left a file; the refused ones add nothing to the
    // folder.
    EXPECT_EQ(listing(workspace() / "Zażółć folder"), (std::vector<std::string>{"Oferta 50%.html"}));
}

TEST_F(OutputFilesTest, SizeLimitComesFirst)
{
    // The limit is inclusive: 64 * 1024 * 1024 = 67,108,864 bytes are still saved.
    auto exact = write_raw(workspace_text().c_str(), "big.pdf", RawBytes(67'108'864, 'b'));
    ASSERT_TRUE(exact.ok) << exact.value;
    EXPECT_EQ(std::filesystem::file_size(workspace() / "big.pdf"), 67'108'864u);
    // One byte more is refused. The .md name would be refused too, so getting the size message
    // shows that the size is checked before the name.
    EXPECT_EQ(write_raw("relative", "bad:name.md", RawBytes(67'108'865, 'b')).refusal(), "The file is too large to save.");
}

TEST_F(OutputFilesTest, RefusalsCreateNothing)
{
    // Must exist before the table runs, since the last row expects a clash with it.
    touch("Taken.pdf");
    struct Refusal {
        std::string directory;
        std::string filename;
        std::string expected;
    };
    const std::string ws = workspace_text();
    // Each row is meant to meet one particular refusal. The name "pdf" has no dot and so no
    // extension, and the folder outside the root does exist, so its row is about permission and
    // not about a missing folder.
    const std::vector<Refusal> refusals = {
        {ws + "/missing", "a.pdf", "Output folder does not exist"},
        {"", "a.pdf", "Output folder is empty"},
        {ws, "a/b.pdf", "File name contains a path separator"},
        {ws, "notes.md", "Only a PDF or HTML file can be saved here."},
        {ws, "notes.txt", "Only a PDF or HTML file can be saved here."},
        {ws, "pdf", "Only a PDF or HTML file can be saved here."},
        {outside().string(), "a.pdf", std::string(kWriteRefusal)},
        {ws, "Taken.pdf", "A file with that name already exists: Taken.pdf"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.filename);
        EXPECT_EQ(refused("write_filled_output", write_args(refusal.directory, refusal.filename, {1, 2})), refusal.expected);
    }
    // Checked once after all rows, so a file left by any of them would show up here. The text of
    // Taken.pdf is compared too, because a refused write could still have emptied it.
    EXPECT_EQ(listing(workspace()), (std::vector<std::string>{"Taken.pdf"}));
    EXPECT_EQ(read_text(workspace() / "Taken.pdf"), "existing");
    EXPECT_TRUE(listing(outside()).empty());
    // Extensions match in any letter case and the name comes back with its case unchanged. These
    // writes succeed and create files, so they have to follow the listing check above.
    for (const char* name : {"A.PDF", "b.Htm", "c.HTML"})
        EXPECT_EQ(ok("write_filled_output", write_args(ws, name, {1}))["filename"], name);
}

TEST_F(OutputFilesTest, TargetExists)
{
    touch("Offer.pdf");
    // A folder occupies a name just as a file does, so the command must answer true for it.
    std::filesystem::create_directories(workspace() / "Folder.pdf");
    std::ofstream(outside() / "secret.txt") << "s";
    const std::string ws = workspace_text();
    struct Probe {
        std::string directory;
        std::string filename;
        bool expected;
    };
    // Folder and name are both trimmed before the lookup. A blank name gives false, although
    // joining it to the folder would lead to the folder itself, which exists. Blank or missing
    // places are plain false answers here, not refusals.
    const std::vector<Probe> probes = {
        {ws, "Offer.pdf", true},
        {"  " + ws + " ", " Offer.pdf ", true},
        {ws, "Folder.pdf", true},
        {ws, "Other.pdf", false},
        {ws, "  ", false},
        {"", "Offer.pdf", false},
        {ws + "/missing", "Offer.pdf", false},
        // Of places the user may not write to, nothing is told.
        {outside().string(), "secret.txt", false},
        {data_dir().string(), "settings.yaml", false},
        {"/etc", "passwd", false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.directory + " | " + probe.filename);
        EXPECT_EQ(ok("placeholder_target_exists", {{"directory", probe.directory}, {"filename", probe.filename}}), probe.expected);
    }
    // A folder the user granted is answered about like a root.
    guard->grant_folder(outside());
    // The same file got false in the table above; only the grant has changed the answer.
    EXPECT_EQ(ok("placeholder_target_exists", {{"directory", outside().string()}, {"filename", "secret.txt"}}), true);
}

TEST_F(OutputFilesTest, NameProbesRefuseANameWithASeparator)
{
    std::ofstream(outside() / "secret.txt") << "s";
    const std::string ws = workspace_text();
    // The last name leads back into the workspace and is refused all the same, so the rule looks
    // at the name and not at where it ends up. The backslash form is refused on every platform,
    // and an absolute path counts as a name with separators.
    for (const char* command : {"placeholder_target_exists", "placeholder_suggest_unique_filename"})
        for (const std::string& name : {std::string("../elsewhere/secret.txt"), (outside() / "secret.txt").string(),
                                        std::string("..\\elsewhere\\secret.txt"), std::string("../workspace/Offer.pdf")}) {
            SCOPED_TRACE(std::string(command) + " " + name);
            EXPECT_EQ(refused(command, {{"directory", ws}, {"filename", name}}), "File name contains a path separator");
        }
}

TEST_F(OutputFilesTest, SuggestionsTellNothingOfPlacesOutsideTheWorkspace)
{
    std::ofstream(outside() / "taken.pdf") << "x";
    const auto suggest = [&](const std::filesystem::path& directory, const std::string& filename) {
        return ok("placeholder_suggest_unique_filename", {{"directory", directory.string()}, {"filename", filename}});
    };
    // The file exists, yet the name comes back as if it were free: "taken-2.pdf" would reveal that
    // something is there.
    EXPECT_EQ(suggest(outside(), "taken.pdf"), "taken.pdf");
    EXPECT_EQ(suggest(data_dir(), "settings.yaml"), "settings.yaml");
    EXPECT_EQ(suggest("/etc", "passwd"), "passwd");
    guard->grant_folder(outside());
    // Once the folder is granted, the real state may be told and the numbering starts.
    EXPECT_EQ(suggest(outside(), "taken.pdf"), "taken-2.pdf");
}

TEST_F(OutputFilesTest, SuggestsTheFirstFreeNumberedName)
{
    const std::string ws = workspace_text();
    const auto suggest = [&](const std::string& directory, const std::string& filename) {
        return ok("placeholder_suggest_unique_filename", {{"directory", directory}, {"filename", filename}});
    };
    // The number goes before the extension. ".playbook.md" counts as one extension in any letter
    // case, while "a.b.pdf" splits at its last dot only. The leading dot of ".env" starts no
    // extension, and the trailing dot of "memo." is dropped.
    const std::vector<std::pair<std::string, std::string>> candidates = {
        {"Offer.pdf", "Offer-2.pdf"}, {"nda.playbook.md", "nda-2.playbook.md"}, {"Contract.PLAYBOOK.MD", "Contract-2.PLAYBOOK.MD"},
        {"a.b.pdf", "a.b-2.pdf"},     {"notes", "notes-2"},                     {".env", ".env-2"},
        {"memo.", "memo-2"},
    };
    for (const auto& [name, first] : candidates) {
        SCOPED_TRACE(name);
        // Asked before the file is created, since the name has to be free for this answer.
        EXPECT_EQ(suggest(ws, " " + name + " "), name); // free: the trimmed name
        touch(name);
        EXPECT_EQ(suggest(ws, name), first);
    }
    touch("Offer-2.pdf");
    EXPECT_EQ(suggest(ws, "Offer.pdf"), "Offer-3.pdf");
    // A folder blocks a candidate too, so the search moves on from 3 to 4.
    std::filesystem::create_directories(workspace() / "Offer-3.pdf");
    EXPECT_EQ(suggest(ws, "Offer.pdf"), "Offer-4.pdf");
    // With a blank name or an empty folder the input comes back untouched, spaces included. A
    // folder that is merely missing still gives the trimmed name.
    EXPECT_EQ(suggest(ws, " \t"), " \t");
    EXPECT_EQ(suggest("", " x.pdf"), " x.pdf");
    EXPECT_EQ(suggest(ws + "/missing", " x.pdf "), "x.pdf");

    touch("x.pdf");
    // Fills x-2.pdf to x-999.pdf beside x.pdf, so the search has to give up instead of offering
    // x-1000.pdf.
    for (int suffix = 2; suffix <= 999; ++suffix)
        touch("x-" + std::to_string(suffix) + ".pdf");
    EXPECT_EQ(refused("placeholder_suggest_unique_filename", {{"directory", ws}, {"filename", "x.pdf"}}),
              "Could not find a free filename after 1000 attempts");
}

} // namespace
} // namespace ostrel::testing
