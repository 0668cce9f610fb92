// The fallback secret file on a real SQLite file in a TempDir: its statements, the sealed form of
// what it writes, the older plain form it still reads, and the privacy of its folder and files.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "util/base64.hpp"
#include "secrets/secret_store.hpp"
#include "secrets/sqlite_secret_backend.hpp"
#include "sqlite3.h"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Direct access to the file, as another program (or an older build) would have it.
class RawSecretFile {
public:
    explicit RawSecretFile(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &m_db); }
    ~RawSecretFile() { sqlite3_close(m_db); }

    void exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                auto* text = sqlite3_column_text(statement, column);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return out;
    }
    std::string value_of(const std::string& key)
    {
        auto found = rows("SELECT value FROM secrets WHERE key = '" + key + "'");
        return found.empty() ? "<none>" : found[0][0];
    }

private:
    sqlite3* m_db = nullptr;
};

class SecretFileStore : public ::testing::Test {
protected:
    void SetUp() override { store = open(); }

    std::unique_ptr<SecretBackend> open()
    {
        auto opened = open_secret_file(home.path());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
        return opened ? std::move(*opened) : nullptr;
    }
    std::filesystem::path db_path() const { return secret_file_path(home.path()); }

    std::optional<std::string> get(const std::string& key)
    {
        auto value = store->get(key);
        EXPECT_TRUE(value) << value.error().message();
        return value ? *value : std::nullopt;
    }
    std::string get_error(const std::string& key)
    {
        auto value = store->get(key);
        EXPECT_FALSE(value);
        return value ? "<no error>" : value.error().message();
    }

    TempDir home;
    std::unique_ptr<SecretBackend> store;
};

TEST_F(SecretFileStore, StoresReplacesAndRemoves)
{
    EXPECT_EQ(get("hf_token"), std::nullopt);
    EXPECT_EQ(store->has("hf_token").value(), false);

    ASSERT_TRUE(store->set("hf_token", ""));
    EXPECT_EQ(get("hf_token"), std::optional<std::string>(""));
    EXPECT_EQ(store->has("hf_token").value(), true); // the empty secret is a secret

    ASSERT_TRUE(store->set("hf_token", "first"));
    RawSecretFile raw(db_path());
    raw.exec("UPDATE secrets SET created_at = '2000-01-01 00:00:00', updated_at = '2000-01-01 00:00:00'");
    ASSERT_TRUE(store->set("hf_token", "second ✓ line\nbreak"));
    EXPECT_EQ(get("hf_token"), std::optional<std::string>("second ✓ line\nbreak"));
    auto rows = raw.rows("SELECT key, created_at, updated_at FROM secrets");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "2000-01-01 00:00:00"); // kept by the update
    EXPECT_GT(rows[0][2], "2000-01-01 00:00:00"); // refreshed

    EXPECT_TRUE(store->remove("hf_token"));
    EXPECT_TRUE(store->remove("hf_token")); // absent: still success
    EXPECT_EQ(get("hf_token"), std::nullopt);
}

TEST_F(SecretFileStore, KeysAreExactAndListedByBytes)
{
    for (const char* key : {"b", "B", "ab", "HF_TOKEN", "hf_token"})
        ASSERT_TRUE(store->set(key, key));
    auto keys = store->list_keys();
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::vector<std::string>{"B", "HF_TOKEN", "ab", "b", "hf_token"}));
    EXPECT_EQ(get("HF_TOKEN"), std::optional<std::string>("HF_TOKEN"));
    EXPECT_EQ(open()->list_keys().value().size(), 5u);
}

TEST_F(SecretFileStore, ValuesAreSealedNeverInTheClear)
{
    const std::string secret = "hf_SuperSecretTokenValue1234567890";
    ASSERT_TRUE(store->set("hf_token", secret));
    RawSecretFile raw(db_path());
    auto stored = raw.value_of("hf_token");
    EXPECT_TRUE(stored.starts_with("sealed:v1:")) << stored;
    EXPECT_NE(stored, encode_base64(secret));
    // Neither the database file nor anything beside it holds the secret's bytes.
    for (const auto& entry : std::filesystem::directory_iterator(db_path().parent_path()))
        EXPECT_EQ(testing::read_text(entry.path()).find(secret), std::string::npos) << entry.path();
    // The same value sealed twice differs (a fresh nonce each time).
    ASSERT_TRUE(store->set("hf_token", secret));
    EXPECT_NE(raw.value_of("hf_token"), stored);
    // A reopened store (a later run) opens what an earlier one sealed.
    EXPECT_EQ(open()->get("hf_token").value(), std::optional<std::string>(secret));
}

TEST_F(SecretFileStore, ASealIsBoundToItsKeyAndInstallation)
{
    ASSERT_TRUE(store->set("hf_token", "value-one"));
    RawSecretFile raw(db_path());
    raw.exec("INSERT INTO secrets (key, value) SELECT 'supabase_session', value FROM secrets WHERE key = 'hf_token'");
    EXPECT_EQ(get_error("supabase_session"), "Failed to decode secret");

    // Another installation's key does not open this file's values.
    store.reset();
    std::filesystem::remove(db_path().parent_path() / "secrets.key");
    store = open();
    EXPECT_EQ(get_error("hf_token"), "Failed to decode secret");
}

struct PlainRowCase {
    const char* stored;
    std::optional<std::string> value; // none: the read fails with `error`
    const char* error;
};

class SecretFilePlainRows : public SecretFileStore, public ::testing::WithParamInterface<PlainRowCase> {};

TEST_P(SecretFilePlainRows, ReadsTheOlderFormStrictly)
{
    RawSecretFile raw(db_path());
    raw.exec(std::string("INSERT INTO secrets (key, value) VALUES ('k', '") + GetParam().stored + "')");
    if (GetParam().value) {
        EXPECT_EQ(get("k"), GetParam().value);
        // Known good, the row is sealed in place; it reads the same afterwards.
        EXPECT_TRUE(raw.value_of("k").starts_with("sealed:v1:"));
        EXPECT_EQ(get("k"), GetParam().value);
    } else {
        EXPECT_EQ(get_error("k"), GetParam().error);
        EXPECT_EQ(raw.value_of("k"), GetParam().stored); // a bad row is left as it is
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecretFilePlainRows,
    ::testing::Values(PlainRowCase{"aMOpbGxv", std::string("héllo"), ""},
                      PlainRowCase{"", std::string(""), ""},
                      PlainRowCase{"YWI=", std::string("ab"), ""},
                      PlainRowCase{"abc", std::nullopt, "Failed to decode secret"},     // no padding
                      PlainRowCase{"YWJ=", std::nullopt, "Failed to decode secret"},    // low bits set
                      PlainRowCase{"YW==", std::nullopt, "Failed to decode secret"},    // low bits set
                      PlainRowCase{"YWI", std::nullopt, "Failed to decode secret"},     // pad missing
                      PlainRowCase{"YQ=a", std::nullopt, "Failed to decode secret"},    // pad inside
                      PlainRowCase{"YW Jj", std::nullopt, "Failed to decode secret"},   // outside the alphabet
                      PlainRowCase{"sealed:v1:AAAA", std::nullopt, "Failed to decode secret"},
                      PlainRowCase{"//4=", std::nullopt, "Invalid UTF-8 in secret"}));   // bytes FF FE

TEST(Base64Text, RoundTripsEveryLength)
{
    std::string bytes;
    for (int length = 0; length < 70; ++length) {
        auto text = encode_base64(bytes);
        auto decoded = decode_base64_strict(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error().message();
        EXPECT_EQ(*decoded, bytes) << text;
        bytes.push_back(static_cast<char>(length * 37 + 11));
    }
}

TEST_F(SecretFileStore, FolderAndFilesArePrivate)
{
    auto folder = db_path().parent_path();
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(db_path()), 0600u);
    EXPECT_EQ(mode_of(folder / "secrets.key"), 0600u);
    EXPECT_EQ(std::filesystem::file_size(folder / "secrets.key"), 32u);

    // Opened again after someone loosened them, they are tightened.
    store.reset();
    ::chmod(folder.c_str(), 0755);
    ::chmod(db_path().c_str(), 0644);
    ::chmod((folder / "secrets.key").c_str(), 0644);
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(db_path()), 0600u);
    EXPECT_EQ(mode_of(folder / "secrets.key"), 0600u);
}

TEST(SecretFileOpen, RefusesWhatItCannotTrust)
{
    TempDir home;
    auto folder = secret_file_path(home.path()).parent_path();
    std::filesystem::create_directories(folder);

    // A damaged key is never replaced: the secrets sealed under it would be lost for good.
    home.write("ostrel/secrets.key", "short");
    auto damaged = open_secret_file(home.path());
    ASSERT_FALSE(damaged);
    EXPECT_NE(damaged.error().message().find("secrets.key is not a valid secrets key"), std::string::npos);
    EXPECT_EQ(testing::read_text(folder / "secrets.key"), "short");

    // A link in place of the database is not followed.
    std::filesystem::remove(folder / "secrets.key");
    std::filesystem::create_symlink(home.path() / "elsewhere.db", folder / "secrets.db");
    auto linked = open_secret_file(home.path());
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message(), "Failed to open secrets database: " + (folder / "secrets.db").string());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "elsewhere.db"));
}

TEST(SecretStoreInit, NeedsAConfigurationFolder)
{
    auto store = init_secret_store(Result<std::filesystem::path>(fail("no HOME")), "com.ostrel.app.test.none");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().message(), "Could not determine config directory");
}

} // namespace
} // namespace ostrel
