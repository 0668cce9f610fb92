// The text search in temporary workspaces: which files and lines it reads, the hit record, the
// limit shared among roots, and the folders and files it must not loop on or block on.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/workspace_search.hpp"
#include "search/caseless_find.hpp"
#include "search/folder_walk.hpp"
#include "search/line_match.hpp"
#include "search/workspace_text_search.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace ostrel::search {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::set<std::string> hit_names(const std::vector<WorkspaceSearchHit>& hits)
{
    std::set<std::string> names;
    for (const WorkspaceSearchHit& hit : hits)
        names.insert(hit.file_name + ":" + std::to_string(hit.line_number));
    return names;
}

std::vector<WorkspaceSearchHit> search(const std::vector<fs::path>& roots, const std::string& query,
                                       std::uint64_t limit = 100)
{
    auto hits = search_workspace_text(roots, query, limit);
    EXPECT_TRUE(hits) << hits.error().message();
    return hits ? *hits : std::vector<WorkspaceSearchHit>{};
}

TEST(WorkspaceTextSearch, WhichFilesAndLinesAreSearched)
{
    TempDir ws;
    ws.write("README.MD", "a needle here\n");
    ws.write("notes.markdown", "first\nNEEDLE in caps\n");
    ws.write("plain.txt", "needle\n");
    ws.write("notes.mdx", "needle\n");
    ws.write("data.json", "needle\n");
    ws.write("noext", "needle\n");
    ws.write(".notes.md", "needle\n");
    ws.write(".git/inside.md", "needle\n");
    ws.write("node_modules/dep.md", "needle\n");
    ws.write("build/out.md", "needle twice needle\n");
    ws.write("front.md", "---\ntitle: needle\n---\nbody needle\n");
    ws.write("empty.md", "");
    ws.write("latin1.md", "needle \xE9\n");
    const std::set<std::string> expected = {"README.MD:1", "notes.markdown:2", "plain.txt:1", "dep.md:1",
                                            "out.md:1",    "front.md:1"};
    EXPECT_EQ(hit_names(search({ws.path()}, "needle")), expected);
    // A root whose own name begins with a dot is searched.
    EXPECT_EQ(hit_names(search({ws / ".git"}, "needle")), std::set<std::string>{"inside.md:1"});
    // An empty query gives every line of the body, but an empty file gives none.
    EXPECT_EQ(search({ws / "build"}, "").size(), 1u);
    EXPECT_TRUE(search({ws.path()}, "needle", 0).empty());
    EXPECT_TRUE(search({}, "needle").empty());
}

TEST(WorkspaceTextSearch, HitCarriesTheLineAndItsNeighboursWithoutCarriageReturns)
{
    TempDir ws;
    ws.write("a.md", "---\nid: x\n---\nfirst match\r\nmiddle\r\nlast match\r\n");
    const auto hits = search({ws.path()}, "MATCH");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].line_number, 1u);
    EXPECT_EQ(hits[0].line_content, "first match");
    EXPECT_EQ(hits[0].context_before, "");
    EXPECT_EQ(hits[0].context_after, "middle");
    EXPECT_EQ(hits[1].context_before, "middle");
    EXPECT_EQ(hits[1].context_after, "");
    EXPECT_EQ(hits[1].file_path, (ws / "a.md").string());
    EXPECT_EQ(to_json(hits[0]).dump(),
              "{\"filePath\":\"" + (ws / "a.md").string() +
                  "\",\"fileName\":\"a.md\",\"lineNumber\":1,\"lineContent\":\"first match\",\"contextBefore\":\"\","
                  "\"contextAfter\":\"middle\",\"score\":1.0}");
}

TEST(WorkspaceTextSearch, FullUnicodeLowerCasing)
{
    struct Case {
        std::string line;
        std::string query;
        bool found;
    };
    const Case cases[] = {
        {"\xC3\x84RGER im B\xC3\x9CRO", "\xC3\xA4rger im b\xC3\xBCro", true},
        {"5 \xE2\x84\xAA", "5 k", true}, // KELVIN SIGN lower-cases to an ASCII "k"
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", true},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE6\xA3\x80\xE7\xB4\xA2", "\xE6\xA3\x80\xE7\xB4\xA2", true},
        {"plain ascii", "\xC3\xA4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_file_lines(c.line, "label", c.query, 5).size(), c.found ? 1u : 0u) << c.line;
    const auto hits = search_file_lines("x\nneedle\n", "open doc", "needle", 5);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].file_path, "open doc");
    EXPECT_EQ(hits[0].file_name, "open doc");
}

// The search over the whole body must give exactly what testing each line on its own gives.
TEST(WorkspaceTextSearch, WholeBodySearchEqualsTheLineByLineRule)
{
    const std::string texts[] = {
        "ab\r\nxab\r\n\r\nab",
        "one ab two ab\nab\n",
        "\n\nab\n\n",
        "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\n\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82 ab\nAB \xE2\x84\xAA\n",
        "x\rab\ny",
        "---\nab: 1\n---\nab\nlast ab",
        // Other letters beside ASCII ones: only some lines hold the query's ASCII run, and only
        // some of those the query; U+0130 lower-cases to an ASCII "i" and a combining dot.
        "Der \xC3\x84RGER war gro\xC3\x9F\nkein \xC3\xA4rger\r\n\xC3\xA4 rger, ARGER, Rger\n\xC3\xA4rgerlich AB",
        "X\xC4\xB0 ab\nxi \xC3\xA4rger\n",
        "ab \xE9\xFF ab\nAB \xC3\x84rger\xFF", // not UTF-8: lower-cased with U+FFFD in place
        // Longer than the blocks an ASCII body is lowered in: hits on both sides of a block's end,
        // one across it, and many short lines in between.
        std::string(65536, 'q') + "AB\n" + std::string(65536, 'q') + "aB" + std::string(10, 'q') + "\r\nab",
        [] {
            std::string text;
            for (int line = 0; line < 30000; ++line)
                text += line % 7001 == 0 ? "x Ab\r\n" : "xx\n";
            return text + "B";
        }(),
        // Greek in capitals and small letters, the capital sigma standing for both small ones.
        "\xCE\x97 \xCE\xA3\xCE\x8E\xCE\x9C\xCE\x92\xCE\x91\xCE\xA3\xCE\x97 \xCE\xB9\xCF\x83\xCF\x87\xCF\x8D\xCE\xB5\xCE\xB9 "
        "\xCE\xB1\xCF\x80\xCF\x8C \xCE\xA3\xCE\x89\xCE\x9C\xCE\x95\xCE\xA1\xCE\x91.\n\xCF\x83\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1\n"
        "\xCE\xA3\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\n"
        "\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3 \xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3\r\n"
        "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCE\xB9 \xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x82",
        // Longer than the blocks the first characters are looked for in, with the three forms of
        // theta (U+03F4 lower-cases to it, U+03D1 does not).
        [] {
            std::string text;
            for (int word = 0; word < 40; ++word)
                text += "\xCE\xB1\xCE\xB2\xCE\xB3 ";
            text += "\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3\n";
            for (int word = 0; word < 40; ++word)
                text += "\xCE\xB3\xCE\xB1 ";
            return text + "\xCF\xB4 \xCF\x91\n\xCE\x98x\n\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F";
        }(),
        // A capital sigma inside a word and at its end: only the lower case tells which sigma.
        "\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3\xCE\x91 \xCE\x91\xCE\xA3\n\xCE\xB1\xCF\x83\xCE\xB1",
    };
    const std::string queries[] = {"ab", "b\r", "k", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "ab\nab", "zz", "\xC3\x84rger", "xi",
                                   "\xCF\x83\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
                                   "\xCF\x8C\xCF\x82", "\xCE\xB8", "\xCE\x98X", "\xCE\xB1\xCF\x83"};
    for (const std::string& text : texts) {
        for (const std::string& query : queries) {
            // The reference: the body's lines, each lower-cased and tested.
            std::string_view body = text;
            if (body.starts_with("---\n"))
                body = body.substr(body.find("\n---\n") + 5);
            std::vector<std::string> lines;
            for (std::size_t start = 0; start < body.size();) {
                std::size_t end = body.find('\n', start);
                const std::size_t next = end == std::string_view::npos ? body.size() : end + 1;
                std::string line(body.substr(start, (end == std::string_view::npos ? body.size() : end) - start));
                if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line);
                start = next;
            }
            std::vector<std::string> expected;
            for (std::size_t idx = 0; idx < lines.size(); ++idx)
                if (lowercase_text(lines[idx]).find(lowercase_text(query)) != std::string::npos)
                    expected.push_back(std::to_string(idx + 1) + "|" + lines[idx] + "|" + (idx ? lines[idx - 1] : "") +
                                       "|" + (idx + 1 < lines.size() ? lines[idx + 1] : ""));
            std::vector<std::string> got;
            for (const auto& hit : search_file_lines(text, "t", query, 100))
                got.push_back(std::to_string(hit.line_number) + "|" + hit.line_content + "|" + hit.context_before + "|" +
                              hit.context_after);
            EXPECT_EQ(got, expected) << "text: " << text << " query: " << query;
        }
    }
}

// The scan that tests sixteen places at once must find what a byte-by-byte scan finds, wherever
// the needle stands against the blocks and the text's end, and tell whether it passed other bytes
// than ASCII when it finds nothing.
TEST(WorkspaceTextSearch, CaselessFindAgreesWithAPlainScan)
{
    const auto plain_find = [](std::string_view text, std::size_t from, std::string_view needle) {
        std::string lowered(text);
        for (char& c : lowered)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t at = lowered.find(needle, from);
        return at == std::string::npos ? std::optional<std::size_t>() : std::optional<std::size_t>(at);
    };
    // Near misses around the needle: capitals, the bytes just past "z" and "Z", other bytes (or
    // none of them).
    for (const std::string_view filler : {"aZ[{`@\xC3\x84 K", "aZ[{`@-_ K"}) {
        for (const std::string needle : {"k", "ab", "z@[q", "needle in it"}) {
            for (std::size_t length = 0; length < 50; ++length) {
                for (std::size_t at = 0; at + needle.size() <= length; at += 3) {
                    std::string text(length, ' ');
                    for (std::size_t pos = 0; pos < length; ++pos)
                        text[pos] = filler[pos % filler.size()];
                    std::string placed = needle;
                    for (std::size_t pos = 0; pos < placed.size(); pos += 2)
                        placed[pos] = static_cast<char>(std::toupper(static_cast<unsigned char>(placed[pos])));
                    text.replace(at, placed.size(), placed);
                    for (std::size_t from : {std::size_t{0}, at, at + 1}) {
                        CaselessFinder finder(text, needle);
                        const std::optional<std::size_t> found = finder.find(from);
                        ASSERT_EQ(found, plain_find(text, from, needle)) << needle << " in " << text << " from " << from;
                        const bool other_bytes = std::any_of(
                            text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
                        if (!found) {
                            ASSERT_EQ(finder.saw_other_bytes(), other_bytes)
                                << needle << " in " << text << " from " << from;
                        }
                    }
                }
            }
        }
    }
}

// The search looks for a query's ASCII letters with only ASCII capitals lowered, which holds only
// while no other character lower-cases to nothing or to ASCII except the two it checks for.
TEST(WorkspaceTextSearch, OnlyTwoOtherCharactersLowerCaseToAscii)
{
    for (char32_t code_point = 0x80; code_point <= 0x10FFFF; ++code_point) {
        if (code_point >= 0xD800 && code_point <= 0xDFFF)
            continue;
        std::string text;
        utf8::append(text, code_point);
        const std::string lowered = lowercase_text(text);
        const bool has_ascii = std::any_of(lowered.begin(), lowered.end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const bool expected = code_point == 0x130 || code_point == 0x212A;
        ASSERT_FALSE(lowered.empty()) << std::hex << static_cast<std::uint32_t>(code_point);
        ASSERT_EQ(has_ascii, expected) << std::hex << static_cast<std::uint32_t>(code_point);
        const TextTraits traits = scan_text("a" + text + "b");
        ASSERT_TRUE(traits.valid && !traits.ascii) << std::hex << static_cast<std::uint32_t>(code_point);
        ASSERT_EQ(traits.lowers_to_ascii, expected) << std::hex << static_cast<std::uint32_t>(code_point);
    }
    for (const std::string bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xE2\x84",
                                  "\xF0\x9F\x98", "\x80", "\xFF", "\xC3\x84\xC3"})
        EXPECT_FALSE(scan_text("plain text " + bad + " more").valid) << bad;
    EXPECT_TRUE(scan_text(std::string(100, 'a')).ascii);
}

// Files are read by several readers at once, large ones beside small ones, yet the hits come in
// the order of the walk, file after file, as reading them one after another gives; and no folder
// opened for them stays open.
TEST(WorkspaceTextSearch, HitsComeInWalkOrderWhateverReaderFinishesFirst)
{
    TempDir ws;
    const std::string large_filler(512 * 1024, 'x');
    for (int folder = 0; folder < 12; ++folder)
        for (int file = 0; file < 30; ++file) {
            const std::string name = "f" + std::to_string(folder) + "/n" + std::to_string(file) + ".md";
            std::string text;
            for (int line = 0; line <= (folder + file) % 3; ++line)
                text += "a hit " + std::to_string(line) + "\n";
            ws.write(name, (folder * 30 + file) % 41 == 0 ? large_filler + "\n" + text : text);
        }
    std::vector<std::string> in_walk_order;
    ASSERT_TRUE(FolderWalk([&](FoundFile file) {
                    for (const auto& hit : search_file_text(file.path, "HIT", 100))
                        in_walk_order.push_back(hit.file_path + ":" + std::to_string(hit.line_number));
                    return true;
                }).walk(ws.path().native()));
    ASSERT_EQ(in_walk_order.size(), 720u);
    const auto open_descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto descriptors_before = open_descriptors();
    for (const std::uint64_t limit : {std::uint64_t{1000}, std::uint64_t{333}}) {
        std::vector<std::string> got;
        for (const auto& hit : search({ws.path()}, "HIT", limit))
            got.push_back(hit.file_path + ":" + std::to_string(hit.line_number));
        const std::vector<std::string> expected(in_walk_order.begin(),
                                                in_walk_order.begin() + std::min<std::size_t>(limit, 720));
        EXPECT_EQ(got, expected) << "limit " << limit;
    }
    // The folders held open for the readers are all closed again.
    EXPECT_EQ(open_descriptors(), descriptors_before);
}

TEST(WorkspaceTextSearch, TheLimitIsSharedAmongRootsInPasses)
{
    TempDir one, two, three;
    std::string twenty;
    for (int idx = 0; idx < 20; ++idx)
        twenty += "hit\n";
    one.write("a.md", twenty);
    two.write("b.md", "hit\nhit\n");
    three.write("c.md", twenty);
    const auto hits = search({one.path(), two.path(), three.path()}, "hit", 20);
    ASSERT_EQ(hits.size(), 20u);
    std::vector<std::string> names;
    for (const auto& hit : hits)
        names.push_back(hit.file_name);
    EXPECT_EQ(std::count(names.begin(), names.begin() + 9, "a.md"), 9);
    EXPECT_EQ(std::count(names.begin() + 9, names.begin() + 11, "b.md"), 2);
    EXPECT_EQ(std::count(names.begin() + 11, names.end(), "c.md"), 9);
    EXPECT_EQ(search({two.path(), three.path()}, "hit", 5).size(), 5u);
}

TEST(WorkspaceTextSearch, LinkCyclesPipesDevicesAndLargeFiles)
{
    TempDir ws;
    ws.write("a/note.md", "needle\n");
    fs::create_directory_symlink(ws / "a", ws / "a/self");
    fs::create_directory_symlink(ws.path(), ws / "a/up");
    fs::create_symlink("/dev/zero", ws / "zero.md");
    ASSERT_EQ(::mkfifo((ws / "pipe.md").c_str(), 0600), 0);
    const std::string limit_sized(kMaxSearchFileBytes - 7, 'x');
    ws.write("big/exact.md", "needle\n" + limit_sized);
    ws.write("big/over.md", "needle\n" + limit_sized + "y");
    EXPECT_EQ(hit_names(search({ws.path()}, "needle")), (std::set<std::string>{"note.md:1", "exact.md:1"}));
    EXPECT_TRUE(search_file_text(ws / "pipe.md", "needle", 5).empty());
    EXPECT_EQ(search_file_text(ws / "a/note.md", "NEEDLE", 5).size(), 1u);
    EXPECT_TRUE(search_file_text(ws / "a/note.mdx", "needle", 5).empty());
}

// The answer as a transport that sends it while it is written receives it: its beginning and
// every piece its rest gives, none empty, until the rest gives none.
std::string streamed_answer(const std::vector<fs::path>& roots, const std::string& query, std::uint64_t limit)
{
    auto answer = stream_workspace_json(roots, query, limit);
    EXPECT_TRUE(answer) << answer.error().message();
    if (!answer)
        return {};
    std::string text;
    for (const std::string& piece : answer->beginning)
        text += piece;
    while (answer->rest) {
        auto written = answer->rest();
        EXPECT_TRUE(written) << written.error().message();
        if (!written || written->empty())
            break;
        for (const std::string& piece : *written) {
            EXPECT_FALSE(piece.empty());
            text += piece;
        }
    }
    return text;
}

std::string whole_answer(const std::vector<fs::path>& roots, const std::string& query, std::uint64_t limit)
{
    auto pieces = search_workspace_json(roots, query, limit);
    EXPECT_TRUE(pieces) << pieces.error().message();
    std::string text;
    for (const std::string& piece : pieces ? *pieces : std::vector<std::string>{})
        text += piece;
    return text;
}

// Sent while it is written or given whole, the answer has the same bytes: with no hits, hits
// spread over hundreds of files and several MB, a limit that stops the search inside a file,
// several roots sharing the limit.
TEST(WorkspaceTextSearch, AnAnswerWrittenWhileSentHasTheWholeAnswersBytes)
{
    TempDir ws, other;
    for (int file = 0; file < 400; ++file) {
        std::string text;
        for (int line = 0; line < 60 + file % 50; ++line)
            text += "line " + std::to_string(line) + (line % 3 == 0 ? " with a Needle and \"quotes\"\t" : " plain") +
                    std::string(static_cast<std::size_t>(file % 7) * 20, 'y') + "\n";
        ws.write("f" + std::to_string(file % 9) + "/n" + std::to_string(file) + ".md", text);
    }
    other.write("o.md", "needle\nneedle\n");
    struct Case {
        const char* what;
        std::vector<fs::path> roots;
        std::string query;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {"no hits", {ws.path()}, "absent", UINT64_MAX},
        {"many hits", {ws.path()}, "NEEDLE", UINT64_MAX},
        {"a limit inside a file", {ws.path()}, "needle", 1234},
        {"a limit of 0", {ws.path()}, "needle", 0},
        {"several roots", {other.path(), ws.path()}, "needle", 50},
        {"no roots", {}, "needle", 10},
    };
    for (const Case& one : cases) {
        const std::string whole = whole_answer(one.roots, one.query, one.limit);
        EXPECT_TRUE(streamed_answer(one.roots, one.query, one.limit) == whole) << one.what;
        if (std::string(one.what) == "many hits") {
            EXPECT_GT(whole.size(), std::size_t{3} << 20) << "the answer spans several pieces";
        }
    }
}

TEST(WorkspaceTextSearch, SearchWorkspaceFilesThroughTheDispatcher)
{
    TempDir home;
    const fs::path data = home / "data";
    fs::create_directories(data);
    home.write("ws/a.md", "one needle\ntwo needle\nthree needle\n");
    auto config = std::make_shared<OstrelConfig>(new_app_config(data));
    std::ofstream(config->settings_path()) << "workspaces:\n  roots:\n    - path: \"" << (home / "ws").string()
                                           << "\"\n      indexing: false\n    - path: \"" << (home / "missing").string()
                                           << "\"\n      indexing: true\n";
    AppPaths paths;
    paths.data_dir = data;
    paths.config_dir = home / "config";
    App app(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, fs::current_path());
    app.services().manage(config);
    CommandHandlers handlers;
    bind_workspace_search_commands(handlers);
    Dispatcher dispatcher(app, std::move(handlers));

    const auto all = testing::dispatch_and_wait(dispatcher, "search_workspace_files", {{"query", "NEEDLE"}});
    ASSERT_TRUE(all.ok) << all.refusal();
    EXPECT_EQ(all.value.size(), 3u);
    const auto two = testing::dispatch_and_wait(dispatcher, "search_workspace_files", {{"query", "needle"}, {"limit", 2}});
    ASSERT_TRUE(two.ok) << two.refusal();
    EXPECT_EQ(two.value.size(), 2u);
    const auto none = testing::dispatch_and_wait(dispatcher, "search_workspace_files",
                                                 {{"query", "needle"}, {"limit", nullptr}});
    EXPECT_EQ(none.value.size(), 3u);
    const auto refused = testing::dispatch_and_wait(dispatcher, "search_workspace_files", {{"query", "x"}, {"limit", -1}});
    EXPECT_FALSE(refused.ok);
}

} // namespace
} // namespace ostrel::search
