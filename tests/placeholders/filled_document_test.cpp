// generate_filled_document in a workspace that the settings file names as a root: the composed
// files read back byte for byte, the refusals with nothing created, and the new file counted as
// one the user opened.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placeholders/filled_document.hpp"
#include "placeholders_fixture.hpp"

namespace ostrel::testing {
namespace {

// `expected` is the whole content of the saved file, not just the part that changes.
struct ComposeCase {
    const char* what;
    std::string source;
    nlohmann::json values;
    std::string expected;
};

class FilledDocumentTest : public PlaceholdersTest {
protected:
    // Builds the command's arguments with the workspace as the folder; tests about other folders
    // write their arguments out in full.
    nlohmann::json args(const std::string& source, const nlohmann::json& values, const std::string& filename)
    {
        return {{"sourceText", source}, {"values", values}, {"directory", workspace_text()}, {"filename", filename}};
    }
};

TEST_F(FilledDocumentTest, ComposesEveryCase)
{
    // The top-level keys id and ostrel, with the lines nested under them, are removed after
    // filling, so neither a value nor a filled key can bring one in. If nothing else remains, the
    // front matter goes too, and one blank line stays before a body that starts with "---", which
    // would otherwise read as new front matter. A value that is a whole YAML scalar is quoted when
    // YAML would read it as something else: 42 becomes "42", but Beta Ltd stays bare. CR and LF
    // each become a space there, hence two in "a  b".
    const std::vector<ComposeCase> cases = {
        {"identity dropped, title filled", "---\nid: doc_0123456789ab\ntitle: {{TITLE}}\ncreated: 2024-01-01\n---\nBody {{TITLE}}\n",
         {{"TITLE", "Offer"}}, "---\ntitle: Offer\ncreated: 2024-01-01\n---\nBody Offer\n"},
        {"memory block dropped, comment after it kept", "---\ntitle: T\nostrel:\n  language: en\n  constraints: []\n# kept\nx: 1\n---\nb\n",
         nlohmann::json::object(), "---\ntitle: T\n# kept\nx: 1\n---\nb\n"},
        {"identity-only front matter goes, body fence guarded", "---\nid: doc_0123456789ab\nostrel:\n  a: 1\n---\n\n\n---\nrest\n",
         nlohmann::json::object(), "\n---\nrest\n"},
        {"nothing but identity", "---\nid: doc_0123456789ab\nostrel: {}\n---\n", nlohmann::json::object(), ""},
        {"quoted keys are identity, other spellings not", "---\n'id': doc_1\n\"ostrel\": x\nID: a\nId: b\n- id: c\ntitle: t\n---\n",
         nlohmann::json::object(), "---\nID: a\nId: b\n- id: c\ntitle: t\n---\n"},
        {"line breaks become spaces in the front matter only", "---\ntitle: {{V}}\n---\n{{V}}\n", {{"V", "a\r\nb"}},
         "---\ntitle: a  b\n---\na\r\nb\n"},
        {"no front matter", "{{A}} x", {{"A", "1"}}, "1 x"},
        {"unclosed front matter is body", "---\nid: doc_1\n{{A}}\n", {{"A", "v"}}, "---\nid: doc_1\nv\n"},
        {"unfilled placeholders stay", "---\ntitle: {{T}}\n---\n[B]\n", nlohmann::json::object(), "---\ntitle: {{T}}\n---\n[B]\n"},
        {"CR LF kept", "---\r\nid: doc_1\r\ntitle: {{T}}\r\n---\r\nBody\r\n", {{"T", "x"}}, "---\r\ntitle: x\r\n---\r\nBody\r\n"},
        {"ordinary values keep their bytes", "---\ntitle: {{T}}\ndate: {{D:date}}\n---\n", {{"T", "Beta Ltd"}, {"D", "2025-05-01"}},
         "---\ntitle: Beta Ltd\ndate: 2025-05-01\n---\n"},
        {"a comment sign is quoted", "---\ntitle: {{T}}\n---\n#1 {{T}}\n", {{"T", "#1 client"}},
         "---\ntitle: \"#1 client\"\n---\n#1 #1 client\n"},
        {"a colon is quoted", "---\ntitle: {{T}} # note\n---\n", {{"T", "Smith: Jones"}}, "---\ntitle: \"Smith: Jones\" # note\n---\n"},
        {"brackets are quoted", "---\ntitle: {{T}}\ntags:\n- {{T}}\n---\n", {{"T", "[draft]"}},
         "---\ntitle: \"[draft]\"\ntags:\n- \"[draft]\"\n---\n"},
        {"numbers, booleans and blanks are quoted", "---\na: {{N}}\nb: {{B}}\nc: {{E}}\nd: {{S}}\n---\n",
         {{"N", "42"}, {"B", "true"}, {"E", ""}, {"S", " padded "}}, "---\na: \"42\"\nb: \"true\"\nc: \"\"\nd: \" padded \"\n---\n"},
        {"quotes and backslashes escaped", "---\nq: {{Q}}\n---\n", {{"Q", "He said \"hi\" \\ ok: yes"}},
         "---\nq: \"He said \\\"hi\\\" \\\\ ok: yes\"\n---\n"},
        {"a value cannot bring in an identity", "{{HEAD}}Body", {{"HEAD", "---\nid: doc_0123456789ab\ntitle: x\n---\n"}},
         "---\ntitle: x\n---\nBody"},
        {"a filled key cannot become an identity", "---\n{{KEY}}: doc_0123456789ab\ntitle: t\n---\n", {{"KEY", "id"}},
         "---\ntitle: t\n---\n"},
    };
    // Each row needs a new file name, because the command refuses a name that is already taken.
    int case_idx = 0;
    for (const ComposeCase& compose_case : cases) {
        SCOPED_TRACE(compose_case.what);
        const std::string name = "out" + std::to_string(case_idx++) + ".md";
        const auto created = ok("generate_filled_document", args(compose_case.source, compose_case.values, name));
        // Comparing the dumped text also fixes the order of the two members and rules out extra
        // ones.
        EXPECT_EQ(created.dump(), nlohmann::ordered_json({{"createdPath", (workspace() / name).string()}, {"filename", name}}).dump());
        EXPECT_EQ(read_text(workspace() / name), compose_case.expected);
    }
}

// Quoting helps only where the placeholder is the whole value. Inside "Offer for {{CLIENT}}" the
// colon of "Smith: Jones" lands in a plain scalar and makes the YAML unreadable, so the command
// refuses instead of saving it.
TEST_F(FilledDocumentTest, RefusesAFrontMatterThatTheValuesBreak)
{
    EXPECT_EQ(refused("generate_filled_document",
                      args("---\ntitle: Offer for {{CLIENT}}\n---\n", {{"CLIENT", "Smith: Jones"}}, "broken.md")),
              placeholders::kFrontMatterUnreadable);
    EXPECT_TRUE(listing(workspace()).empty());
    // A front matter that was unreadable before filling is no reason to refuse.
    ok("generate_filled_document", args("---\na: [b\n{{X}}\n---\n", {{"X", "x: y"}}, "kept.md"));
    // The open bracket was there before filling, so the text is saved as it stands, with the value
    // unquoted.
    EXPECT_EQ(read_text(workspace() / "kept.md"), "---\na: [b\nx: y\n---\n");
}

TEST_F(FilledDocumentTest, RefusalsCreateNothing)
{
    // The two seeded files serve the rows for a path that is not a folder and for a name already
    // taken.
    home.write("workspace/a-file.md", "x");
    std::ofstream(workspace() / "taken.md") << "original";
    struct Refusal {
        std::string directory;
        std::string filename;
        std::string expected;
    };
    const std::string ws = workspace_text();
    // The folder text is not trimmed, so a leading space makes it a relative path. CON, NUL, COM
    // and LPT names are reserved on Windows: the part before the first dot decides, in upper or
    // lower case, so com0.notes.md is refused as well. 253 letters plus ".md" make 256, one over
    // the limit. The outside folder exists and the name is fine, so that row fails on write
    // permission alone.
    const std::vector<Refusal> refusals = {
        {"   ", "a.md", "Output folder is empty"},
        {"docs/out", "a.md", "Output folder is not a full path"},
        {" " + ws, "a.md", "Output folder is not a full path"},
        {ws + "/missing", "a.md", "Output folder does not exist"},
        {ws + "/a-file.md", "a.md", "Output path is not a folder"},
        {ws, "  ", "File name is empty"},
        {ws, "x/y.md", "File name contains a path separator"},
        {ws, "x\\y.md", "File name contains a path separator"},
        {ws, "..", "Invalid file name"},
        {ws, "CON.md", "The file name has a character a file name can't have."},
        {ws, "report.", "The file name has a character a file name can't have."},
        {ws, "a:b.md", "The file name has a character a file name can't have."},
        {ws, "x?.md", "The file name has a character a file name can't have."},
        {ws, "lpt1.txt", "The file name has a character a file name can't have."},
        {ws, "com0.notes.md", "The file name has a character a file name can't have."},
        {ws, "Nul", "The file name has a character a file name can't have."},
        {ws, "tab\there.md", "The file name has a character a file name can't have."},
        {ws, "bidi\u202Egpj.md", "The file name has a character a file name can't have."},
        {ws, std::string(253, 'n') + ".md", "The file name is too long."},
        {outside().string(), "a.md", std::string(kWriteRefusal)},
        {ws, "taken.md", "A file with that name already exists: taken.md"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.directory + " | " + refusal.filename);
        EXPECT_EQ(refused("generate_filled_document", {{"sourceText", "{{A}}"},
                                                       {"values", {{"A", "v"}}},
                                                       {"directory", refusal.directory},
                                                       {"filename", refusal.filename}}),
                  refusal.expected);
    }
    // The workspace holds exactly the two seeded files after all the rows, so no refusal left a
    // file or a partial one behind.
    EXPECT_EQ(listing(workspace()), (std::vector<std::string>{"a-file.md", "taken.md"}));
    EXPECT_TRUE(listing(outside()).empty());
    EXPECT_EQ(read_text(workspace() / "taken.md"), "original");
}

TEST_F(FilledDocumentTest, NamesThatPass)
{
    // 100 letters of two bytes each make 200 bytes, within the length limit.
    const std::string two_byte_letters = [] {
        std::string out;
        for (int idx = 0; idx < 100; ++idx)
            out += "ż";
        return out;
    }();
    // These sit just beside the refusals: 252 letters plus ".md" make 255, and com10, console and
    // "my con" merely contain a reserved name.
    for (const std::string& name : {std::string(252, 'n') + ".md", two_byte_letters, std::string("com10.md"),
                                    std::string("console.md"), std::string("my con.md")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ok("generate_filled_document", args("x", nlohmann::json::object(), name))["filename"], name);
    }
    // White space around a file name is trimmed, including the ideographic space U+3000, and the
    // reply gives the trimmed name under which the file is saved.
    EXPECT_EQ(ok("generate_filled_document", args("x", nlohmann::json::object(), "  spaced.md \u3000"))["filename"], "spaced.md");
    EXPECT_EQ(read_text(workspace() / "spaced.md"), "x");
}

TEST_F(FilledDocumentTest, SizeLimits)
{
    // 10,485,760 bytes is 10 MiB, the largest source accepted; the next byte is refused.
    std::string source(10'485'760, 'a');
    ok("generate_filled_document", args(source, nlohmann::json::object(), "exact.md"));
    source += 'a';
    EXPECT_EQ(refused("generate_filled_document", args(source, nlohmann::json::object(), "over.md")),
              "The document is too large to fill.");
    // The folder and name checks come first.
    EXPECT_EQ(refused("generate_filled_document", {{"sourceText", source}, {"values", nlohmann::json::object()},
                                                   {"directory", "rel"}, {"filename", "over.md"}}),
              "Output folder is not a full path");

    // The result is limited separately from the source, to 67,108,864 bytes. The source here is
    // tiny, so these two calls test that second limit, first exactly at it and then one byte past.
    const std::string value(67'108'864 - 3, 'v'); // with "<", ">" and the line break
    ok("generate_filled_document", args("<{{A}}>\n", {{"A", value}}, "filled-exact.md"));
    EXPECT_EQ(std::filesystem::file_size(workspace() / "filled-exact.md"), 67'108'864u);
    EXPECT_EQ(refused("generate_filled_document", args("<{{A}}>\n.", {{"A", value}}, "filled-over.md")),
              "The filled document is too large to save.");
    EXPECT_FALSE(std::filesystem::exists(workspace() / "filled-over.md"));
    EXPECT_FALSE(std::filesystem::exists(workspace() / "over.md"));

    // Many places in the front matter and the body, refused before the gigabyte is composed.
    std::string many = "---\ntitle: x\n";
    // The quotes are already in the source, so this covers placeholders inside a quoted scalar as
    // well as those in the body.
    for (int index = 0; index < 1000; ++index)
        many += "k" + std::to_string(index) + ": \"{{A}}\"\n";
    many += "---\n";
    for (int index = 0; index < 100'000; ++index)
        many += "{{A}}\n";
    // 101,000 places × 10,240 bytes come to more than 1,034,000,000, while the source stays far
    // below its own 10 MiB limit.
    EXPECT_EQ(refused("generate_filled_document", args(many, {{"A", std::string(10'240, 'v')}}, "many.md")),
              "The filled document is too large to save.");
    EXPECT_FALSE(std::filesystem::exists(workspace() / "many.md"));
}

// The outside folder is refused for writing in the test above; the grant is what lets this command
// create a file there.
TEST_F(FilledDocumentTest, TheNewFileCountsAsOpened)
{
    std::filesystem::create_directories(outside() / "granted");
    guard->grant_folder(outside() / "granted");
    ok("generate_filled_document", {{"sourceText", "x"}, {"values", nlohmann::json::object()},
                                    {"directory", (outside() / "granted").string()}, {"filename", "new.md"}});
    bool recorded = false;
    // The entries are searched for the canonical path, so links in the temporary folder's own path
    // do not cause a mismatch. canonical needs the file to exist, which the command before has
    // ensured.
    for (const auto& entry : guard->gesture_entries())
        recorded = recorded || entry.path == std::filesystem::canonical(outside() / "granted" / "new.md").string();
    EXPECT_TRUE(recorded);
}

TEST_F(FilledDocumentTest, LongSourcesAreComposedAlike)
{
    // Checks that a source of more than 600,000 bytes follows the same rules as a short one: the
    // id goes, the title is filled, and placeholders in code spans stay.
    std::string source = "---\nid: doc_0123456789ab\ntitle: {{T}}\n---\n";
    std::string expected = "---\ntitle: x\n---\n";
    while (source.size() <= 600'000) {
        source += "{{T}} `{{T}}`\n";
        expected += "x `{{T}}`\n";
    }
    ok("generate_filled_document", args(source, {{"T", "x"}}, "long.md"));
    EXPECT_EQ(read_text(workspace() / "long.md"), expected);
}

} // namespace
} // namespace ostrel::testing
