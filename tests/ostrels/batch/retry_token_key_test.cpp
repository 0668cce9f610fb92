// The retry-token key: made once per installation in a private file, read again by later runs,
// replaced when damaged, and kept for the run only when it cannot be written.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ostrels/batch/retry_token_key.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::batch {
namespace {

// The length is passed explicitly because a key may contain zero bytes, at which a plain C string
// would end.
std::string bytes_of(const batch::RetryTokenKey& key)
{
    return std::string(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
}

// Opens the same data folder twice. The first call has to create the trust folder and the file;
// the second must find the same bytes there.
TEST(RetryTokenKey, MadeOnceInAPrivateFileAndReadByLaterRuns)
{
    testing::TempDir data;
    const auto first = open_retry_token_key(data.path());
    ASSERT_TRUE(first->usable);
    EXPECT_TRUE(first->kept_on_disk);
    const std::filesystem::path file = data.path() / "trust" / "retry-token.key";
    EXPECT_EQ(testing::read_text(file), bytes_of(*first));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto second = open_retry_token_key(data.path());
    EXPECT_EQ(second->bytes, first->bytes);
    EXPECT_TRUE(second->kept_on_disk);
}

// Two different repairs: a file with the wrong length gets a new key, while a file that is merely
// readable by others keeps its key and gets its permissions back to 0600.
TEST(RetryTokenKey, ADamagedFileIsReplacedAndAnOpenOneTightened)
{
    testing::TempDir data;
    const std::filesystem::path file = data.write("trust/retry-token.key", "short");
    const auto key = open_retry_token_key(data.path());
    ASSERT_TRUE(key->kept_on_disk);
    EXPECT_EQ(testing::read_text(file), bytes_of(*key));

    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const auto again = open_retry_token_key(data.path());
    EXPECT_EQ(again->bytes, key->bytes);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(RetryTokenKey, AKeyThatCannotBeKeptLivesForTheRunOnly)
{
    testing::TempDir data;
    // A plain file takes the name of the folder, so the key file cannot be created beneath it.
    data.write("trust", "a file where the folder should be");
    const auto first = open_retry_token_key(data.path());
    const auto second = open_retry_token_key(data.path());
    EXPECT_TRUE(first->usable);
    EXPECT_FALSE(first->kept_on_disk);
    // Nothing was stored, so each opening makes its own key. A token signed with the first would
    // not verify with the second.
    EXPECT_NE(first->bytes, second->bytes);
}

} // namespace
} // namespace ostrel::batch
