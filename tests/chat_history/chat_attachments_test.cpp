// The picture store through the browser bridge (raw bytes in, raw bytes out) and the dispatcher:
// the checks of a save in their order, one id per content across types, reading back, and the two
// kinds of collection against the ids stored messages name, with file times set by the test.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gmock/gmock.h>

#include "chat_history/chat_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// SHA-256 of "abc".
const std::string kAbcId = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class ChatAttachmentsTest : public ChatFixture {
protected:
    nlohmann::json save_picture(const std::string& bytes, const std::string& mime)
    {
        const auto answered = post_bytes("save_chat_attachment", bytes, mime);
        EXPECT_EQ(answered.status, 200) << answered.body;
        return nlohmann::json::parse(answered.body, nullptr, false);
    }

    // The refusal text a bridge call answered with.
    static std::string refusal_text(const BridgeAnswer& answered)
    {
        EXPECT_EQ(answered.status, 400) << answered.body;
        auto parsed = nlohmann::json::parse(answered.body, nullptr, false);
        return parsed.is_string() ? parsed.get<std::string>() : answered.body;
    }

    std::vector<std::string> stored_files() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(attachments_dir(), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path make_file(const std::string& name, fs::file_time_type::duration age) const
    {
        fs::create_directories(attachments_dir());
        const auto path = attachments_dir() / name;
        std::ofstream(path) << "picture";
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }

    void age(const fs::path& path, fs::file_time_type::duration by) const
    {
        fs::last_write_time(path, fs::file_time_type::clock::now() - by);
    }

    std::uint32_t collect(const nlohmann::json& ids) { return answer("gc_chat_attachments", {{"ids", ids}}).get<std::uint32_t>(); }

    void store_message_naming(const std::string& id, const nlohmann::json& attachments)
    {
        auto record = message(id, "doc_a", "1", "with pictures");
        record["attachments"] = attachments;
        EXPECT_TRUE(answer("save_chat_message", {{"message", record}}).is_null());
    }
};

TEST_F(ChatAttachmentsTest, APictureIsStoredUnderItsHashAndReadBack)
{
    EXPECT_EQ(post_bytes("save_chat_attachment", "abc", "image/png").body,
              R"({"id":")" + kAbcId + R"(","mime":"image/png","byteSize":3})");
    EXPECT_THAT(stored_files(), ElementsAre(kAbcId + ".png"));
    EXPECT_EQ(read_text(attachments_dir() / (kAbcId + ".png")), "abc");

    // The same bytes as another type: the same id, a second file.
    EXPECT_EQ(save_picture("abc", "image/jpeg"), (nlohmann::json{{"id", kAbcId}, {"mime", "image/jpeg"}, {"byteSize", 3}}));
    EXPECT_THAT(stored_files(), ElementsAre(kAbcId + ".jpg", kAbcId + ".png"));

    // The largest picture allowed.
    const std::string largest(5 * 1024 * 1024, '\x7f');
    EXPECT_EQ(save_picture(largest, "image/gif")["byteSize"], 5242880);

    const auto read = post_json("read_chat_attachment", {{"id", kAbcId}, {"mime", "image/jpeg"}});
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.content_type, "application/octet-stream");
    EXPECT_EQ(read.body, "abc");
    EXPECT_EQ(post_json("read_chat_attachment", {{"id", kAbcId}, {"mime", "image/gif"}}).status, 400);
}

TEST_F(ChatAttachmentsTest, ASaveChecksInOrderAndWritesNothingWhenRefused)
{
    struct Case {
        std::string bytes;
        std::optional<std::string> mime;
        std::string expected;
    };
    const std::string too_large(5 * 1024 * 1024 + 1, 'x');
    const Case cases[] = {
        {"", "text/plain", "Attachment is empty"},
        {too_large, "text/plain", "Attachment exceeds the 5 MB limit"},
        {"abc", std::nullopt, "Unsupported attachment type: "},
        {"abc", "image/jpg", "Unsupported attachment type: image/jpg"},
        {"abc", "IMAGE/PNG", "Unsupported attachment type: IMAGE/PNG"},
        {"abc", "image/png; charset=x", "Unsupported attachment type: image/png; charset=x"},
        {"abc", "image/png\xc3\xa9", "Unsupported attachment type: "},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(refusal_text(post_bytes("save_chat_attachment", test_case.bytes, test_case.mime)), test_case.expected)
            << test_case.mime.value_or("(no header)");
    EXPECT_EQ(refusal_text(post_json("save_chat_attachment", {{"bytes", "abc"}})),
              "Attachment bytes must be sent on the binary channel");
    EXPECT_THAT(stored_files(), IsEmpty());
}

TEST_F(ChatAttachmentsTest, ReadingChecksTheIdAndTypeAndCreatesTheFolder)
{
    struct Case {
        std::string id;
        std::string mime;
        std::string expected;
    };
    std::string upper = kAbcId;
    upper[0] = 'B';
    const Case cases[] = {
        {upper, "image/png", "Invalid attachment id"},
        {kAbcId.substr(1), "image/png", "Invalid attachment id"},
        {"../" + kAbcId.substr(3), "image/png", "Invalid attachment id"},
        {kAbcId, "image/bmp", "Unsupported attachment type: image/bmp"},
        {kAbcId, "image/png", "Attachment not found"},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(refusal("read_chat_attachment", {{"id", test_case.id}, {"mime", test_case.mime}}), test_case.expected)
            << test_case.id;
    EXPECT_TRUE(fs::is_directory(attachments_dir()));
}

TEST_F(ChatAttachmentsTest, SavingKnownBytesOnlyRefreshesTheFileTime)
{
    save_picture("abc", "image/png");
    const auto path = attachments_dir() / (kAbcId + ".png");
    age(path, 2h);
    struct stat before {};
    ::stat(path.c_str(), &before);

    save_picture("abc", "image/png");
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written again";
    EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(path), 1min);
    EXPECT_EQ(collect({kAbcId}), 0u) << "a picture saved just now is kept";
    EXPECT_EQ(read_text(path), "abc");
}

// Where the file's time cannot be refreshed, the save writes the file again rather than report a
// success that the next collection would undo.
TEST_F(ChatAttachmentsTest, AFileWhoseTimeCannotBeRefreshedIsWrittenAgain)
{
    save_picture("abc", "image/png");
    const auto path = attachments_dir() / (kAbcId + ".png");
    age(path, 2h);
    if (::geteuid() != 0) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        save_picture("abc", "image/png");
        EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(path), 1min);
        EXPECT_EQ(collect({kAbcId}), 0u);
        EXPECT_EQ(read_text(path), "abc");
    }
    // The same name taken by a folder (which cannot be opened for writing, even with every
    // permission): the save fails instead of answering an id whose picture cannot be read.
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(refusal_text(post_bytes("save_chat_attachment", "abc", "image/png")),
              "Could not save attachment: Is a directory (os error 21)");
}

TEST_F(ChatAttachmentsTest, CollectingNamedIdsRemovesOnlyOldUnreferencedFiles)
{
    save_picture("abc", "image/png");
    const auto png = attachments_dir() / (kAbcId + ".png");
    EXPECT_EQ(collect({kAbcId}), 0u) << "saved just now";
    age(png, 61s);
    EXPECT_EQ(collect({kAbcId}), 1u);
    EXPECT_FALSE(fs::exists(png));

    // Every type's file of an id counts; an unknown id is no error.
    const std::string other(64, 'e');
    make_file(other + ".png", 2min);
    make_file(other + ".jpg", 2min);
    make_file(other + ".webp", -1h); // modified in the future: kept
    EXPECT_EQ(collect({std::string(64, '0'), other}), 2u);
    EXPECT_THAT(stored_files(), ElementsAre(other + ".webp"));

    // A stored message that names the id protects it, even without a mime type.
    const std::string named(64, '1');
    make_file(named + ".gif", 1h);
    store_message_naming("m1", {{{"id", named}}});
    EXPECT_EQ(collect({named}), 0u);
    EXPECT_TRUE(answer("delete_chat_message", {{"messageId", "m1"}}).is_null());
    EXPECT_EQ(collect({named}), 1u);

    // An invalid id anywhere refuses the whole call before anything is removed.
    const std::string first(64, '2');
    make_file(first + ".png", 1h);
    EXPECT_EQ(refusal("gc_chat_attachments", {{"ids", {first, "xyz", other}}}), "Invalid attachment id");
    EXPECT_TRUE(fs::exists(attachments_dir() / (first + ".png")));
    EXPECT_EQ(refusal("gc_chat_attachments"),
              "invalid args `ids` for command `gc_chat_attachments`: command gc_chat_attachments missing required key ids");
}

TEST_F(ChatAttachmentsTest, BadIdsAreRefusedBeforeTheStoreIsCreated)
{
    ASSERT_FALSE(fs::exists(attachments_dir()));
    const std::vector<std::vector<std::string>> bad_ids = {
        {"xyz"}, {std::string(64, 'a'), "../" + std::string(61, 'a')}, {std::string(64, 'A')}, {""}};
    for (const auto& ids : bad_ids) {
        EXPECT_EQ(refusal("gc_chat_attachments", {{"ids", ids}}), "Invalid attachment id") << ids.back();
        EXPECT_FALSE(fs::exists(attachments_dir())) << "created for " << ids.back();
    }
}

TEST_F(ChatAttachmentsTest, ASweepRemovesUnreferencedPicturesOlderThanAWeek)
{
    const auto id = [](char c) { return std::string(64, c); };
    make_file(id('a') + ".png", 8 * 24h);       // removed
    make_file(id('b'), 8 * 24h);                // an id alone: removed
    make_file(id('c') + ".bin", 8 * 24h);       // any one extension: removed
    make_file(id('d') + ".png", 6 * 24h);       // younger than a week: kept
    make_file(id('e') + ".png.tmp", 30 * 24h);  // a leftover temporary file: kept
    make_file("not-an-id.png", 30 * 24h);       // kept
    make_file(id('f') + ".jpg", 30 * 24h);      // named by a stored message: kept
    make_file(id('9') + ".jpg", 30 * 24h);      // named only in a damaged attachments text: removed
    store_message_naming("m1", {{{"id", id('f')}, {"mime", "image/jpeg"}}, "not a reference", 5});
    store_message_naming("m2", {{"id", id('9')}});
    exec("UPDATE chat_messages SET attachments = '[{\"id\":\"" + id('9') + "\"' WHERE id = 'm2'");

    EXPECT_EQ(collect(nlohmann::json::array()), 4u);
    EXPECT_THAT(stored_files(), ElementsAre(id('d') + ".png", id('e') + ".png.tmp", id('f') + ".jpg", "not-an-id.png"));
}

TEST_F(ChatAttachmentsTest, ACollectionThatCannotReadTheReferencesRemovesNothing)
{
    make_file(std::string(64, 'a') + ".png", 30 * 24h);
    exec("ALTER TABLE chat_messages RENAME TO chat_messages_elsewhere");
    EXPECT_EQ(refusal("gc_chat_attachments", {{"ids", nlohmann::json::array()}}),
              "Attachment GC query failed: no such table: chat_messages");
    EXPECT_EQ(stored_files().size(), 1u);
}

} // namespace
} // namespace ostrel::testing
