// The install identifier in the application data folder and the device hash made from it.

#include <regex>

#include <gtest/gtest.h>

#include "legal/install_uuid.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

// The pattern fixes the version digit, a 4 opening the third group, and the variant digit, one of
// 8, 9, a or b opening the fourth. It accepts lower case only. The tests apply it with
// regex_match, which must cover the whole text, so a stored identifier followed by a newline would
// fail.
const std::regex k_uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(InstallUuidTest, AMissingFileIsCreatedWithARandomVersion4Uuid)
{
    TempDir folder;
    legal::InstallIdentifier identifier;
    auto digest = identifier.device_id_hash(folder.path());
    ASSERT_TRUE(digest) << digest.error().message();
    auto text = testing::read_text(folder / "install_uuid");
    EXPECT_TRUE(std::regex_match(text, k_uuid_v4)) << text;
    // Hashing the text read back from disk ties the returned digest to what was stored: a later
    // start that reads this file arrives at the same value.
    EXPECT_EQ(*digest, sha256_hex(text));
    // The text goes through this temporary name on its way to install_uuid, and a finished write
    // leaves nothing under it.
    EXPECT_FALSE(std::filesystem::exists(folder / "install_uuid.tmp"));

    // A second object is needed here, because the first one keeps its digest and would return it
    // for the other folder too.
    legal::InstallIdentifier another;
    TempDir other_folder;
    EXPECT_NE(another.device_id_hash(other_folder.path()).value(), *digest) << "identifiers are random";
}

TEST(InstallUuidTest, AnExistingTextIsUsedTrimmedWhateverItIs)
{
    struct Case {
        std::string content;
        std::string identifier;
    };
    const Case cases[] = {
        {"8c5b8a3e-1f2d-4c6b-9a7e-0d1c2b3a4f5e\n", "8c5b8a3e-1f2d-4c6b-9a7e-0d1c2b3a4f5e"},
        {"abc", "abc"},
        {"\xC2\xA0 abc \t\r\n", "abc"}, // Unicode white space (a no-break space) is trimmed too
    };
    for (const auto& test : cases) {
        TempDir folder;
        folder.write("install_uuid", test.content);
        legal::InstallIdentifier identifier;
        EXPECT_EQ(identifier.device_id_hash(folder.path()).value(), sha256_hex(test.identifier)) << test.content;
        EXPECT_EQ(testing::read_text(folder / "install_uuid"), test.content) << "the file is left as it was";
    }
}

TEST(InstallUuidTest, AnEmptyFileIsRegeneratedWithAWarning)
{
    TempDir folder;
    // Only white space is left in the file, so trimming yields an empty text. That counts as no
    // identifier, and not as one whose digest is that of an empty string.
    auto path = folder.write("install_uuid", "  \n\n ");
    testing::LogCapture logs;
    legal::InstallIdentifier identifier;
    auto digest = identifier.device_id_hash(folder.path());
    ASSERT_TRUE(digest) << digest.error().message();
    auto text = testing::read_text(path);
    EXPECT_TRUE(std::regex_match(text, k_uuid_v4)) << text;
    EXPECT_EQ(*digest, sha256_hex(text));
    EXPECT_TRUE(logs.contains("ostrel_lib::legal::device: install_uuid file at " + path.string() +
                              " was empty (interrupted write?) — regenerating"));
}

TEST(InstallUuidTest, TheFirstSuccessIsKeptAndFailuresAreNot)
{
    TempDir folder;
    folder.write("install_uuid", "abc");
    legal::InstallIdentifier identifier;
    ASSERT_EQ(identifier.device_id_hash(folder.path()).value(), sha256_hex("abc"));
    // Rewriting the file between two calls on one object shows that the second answer comes from
    // memory and not from disk.
    folder.write("install_uuid", "changed");
    EXPECT_EQ(identifier.device_id_hash(folder.path()).value(), sha256_hex("abc"));
    std::filesystem::remove(folder / "install_uuid");
    TempDir other;
    EXPECT_EQ(identifier.device_id_hash(other.path()).value(), sha256_hex("abc")) << "whatever folder is named";
    EXPECT_FALSE(std::filesystem::exists(folder / "install_uuid"));
    EXPECT_FALSE(std::filesystem::exists(other / "install_uuid"));
}

TEST(InstallUuidTest, AFailedWriteNamesTheTemporaryFileAndIsRetried)
{
    // A folder in the temporary file's place cannot be opened for writing, by any user.
    TempDir folder;
    // The real file must not appear either when the write fails, or the next call would take it
    // for a finished identifier.
    std::filesystem::create_directories(folder / "install_uuid.tmp");
    legal::InstallIdentifier identifier;
    auto refused = identifier.device_id_hash(folder.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "write " + (folder / "install_uuid.tmp").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "install_uuid"));

    // The same object is asked again on purpose: had it kept the failure, the freed name would
    // make no difference.
    std::filesystem::remove(folder / "install_uuid.tmp");
    auto digest = identifier.device_id_hash(folder.path());
    ASSERT_TRUE(digest) << "a later call tries again: " << digest.error().message();
    EXPECT_EQ(*digest, sha256_hex(testing::read_text(folder / "install_uuid")));
}

TEST(InstallUuidTest, UnreadableContentIsAReadError)
{
    TempDir folder;
    // The byte 0xFF occurs nowhere in valid UTF-8, so decoding fails. Unlike an empty file, such
    // content is reported and not replaced.
    folder.write("install_uuid", "\xFF\xFE not UTF-8");
    legal::InstallIdentifier identifier;
    auto refused = identifier.device_id_hash(folder.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "read " + (folder / "install_uuid").string());

    // A folder where the file should be cannot be read either.
    TempDir with_folder;
    std::filesystem::create_directories(with_folder / "install_uuid");
    // The object can be used again because its first call failed and so left nothing to return.
    EXPECT_EQ(identifier.device_id_hash(with_folder.path()).error().message(),
              "read " + (with_folder / "install_uuid").string());
}

} // namespace
} // namespace ostrel
