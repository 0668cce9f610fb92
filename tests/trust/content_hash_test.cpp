// The content hash of a playbook and the snapshots of approved versions, on real files.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "playbook/parser.hpp"
#include "playbook/playbook_json.hpp"
#include "support/temp_dir.hpp"
#include "trust/content_hash.hpp"

namespace ostrel::trust {
namespace {

using testing::TempDir;

const char* const kPlaybook = "# Playbook: Supply\n- Our side: Buyer\n## Cap\n- Preferred: a \"b\" / é\n";

// SHA-256 of `bytes` by the system's own tool, as a check independent of our code.
std::string sha256sum_of(const std::string& bytes, const std::filesystem::path& scratch)
{
    const auto file = scratch / "hash-input";
    std::ofstream(file, std::ios::binary) << bytes;
    std::FILE* pipe = ::popen(("sha256sum '" + file.string() + "'").c_str(), "r");
    char digits[65] = {};
    const std::size_t got = pipe ? std::fread(digits, 1, 64, pipe) : 0;
    if (pipe)
        ::pclose(pipe);
    return std::string(digits, got);
}

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PlaybookContentHash, IsTheDigestOfTheWrappedContentBytes)
{
    TempDir scratch;
    const auto parsed = playbook::parse_playbook(kPlaybook);
    const std::string json = playbook::playbook_content_json(playbook_content_from_parsed(parsed));
    const std::string hash = parsed_playbook_hash(parsed);
    EXPECT_EQ(hash, "sha256:" + sha256sum_of("{\"v\":1,\"content\":" + json + "}", scratch.path()));
    EXPECT_TRUE(is_content_hash(hash));

    // A line the parser ignores changes nothing that is hashed.
    const auto with_ignored_line = playbook::parse_playbook(std::string(kPlaybook) + "\n> a quote\n");
    EXPECT_EQ(with_ignored_line.warnings.size(), 1u);
    EXPECT_EQ(parsed_playbook_hash(with_ignored_line), hash);
}

TEST(PlaybookSnapshots, WrittenLoadedVerifiedAndDeleted)
{
    TempDir app_data;
    const auto content = playbook_content_from_parsed(playbook::parse_playbook(kPlaybook));
    const std::string hash = playbook_content_hash(content);
    ASSERT_TRUE(write_snapshot(app_data.path(), content));
    const auto path = snapshot_path(app_data.path(), hash);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, app_data.path() / "trust" / "playbooks" / (hash.substr(7) + ".json"));
    EXPECT_EQ(read_text(*path), playbook::playbook_content_json(content)); // no line feed at the end

    const auto loaded = load_snapshot(app_data.path(), hash);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, content);

    // Re-indented, it still verifies; with a text edited, it does not.
    const std::string text = read_text(*path);
    std::string spaced;
    for (char c : text)
        spaced += c == ',' ? std::string(",\n  ") : std::string(1, c);
    std::ofstream(*path, std::ios::binary) << spaced;
    EXPECT_TRUE(load_snapshot(app_data.path(), hash));
    std::ofstream(*path, std::ios::binary) << std::string(text).replace(text.find("Buyer"), 5, "Seller");
    EXPECT_FALSE(load_snapshot(app_data.path(), hash));
    ASSERT_TRUE(write_snapshot(app_data.path(), content));

    // Malformed hashes name no file.
    std::string upper = hash;
    for (char& c : upper)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.replace(0, 7, "sha256:");
    const std::string malformed[] = {upper, hash.substr(7), hash + "0", "sha256:" + std::string(64, 'g')};
    for (const std::string& bad : malformed) {
        EXPECT_FALSE(snapshot_path(app_data.path(), bad)) << bad;
        EXPECT_FALSE(load_snapshot(app_data.path(), bad)) << bad;
        delete_orphaned_snapshot(app_data.path(), {}, bad);
    }
    EXPECT_TRUE(std::filesystem::exists(*path));

    // Kept while an approved entry still has the hash; deleted once none has; a second delete is quiet.
    const std::string other = "sha256:" + std::string(64, '0');
    delete_orphaned_snapshot(app_data.path(), {other, hash}, hash);
    EXPECT_TRUE(std::filesystem::exists(*path));
    delete_orphaned_snapshot(app_data.path(), {other}, hash);
    EXPECT_FALSE(std::filesystem::exists(*path));
    delete_orphaned_snapshot(app_data.path(), {}, hash);
    EXPECT_FALSE(load_snapshot(app_data.path(), hash));
}

} // namespace
} // namespace ostrel::trust
