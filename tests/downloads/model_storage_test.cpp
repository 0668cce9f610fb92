// The storage report and deletion on a temporary data folder, the mount lookup, and the local
// naming rules.

#include <gtest/gtest.h>

#include <fstream>

#include "downloads/download_fixture.hpp"
#include "downloads/local_names.hpp"
#include "downloads/model_storage.hpp"
#include "models/model_metadata.hpp"

namespace ostrel::testing {
namespace {

// Storage and deletion run through the fixture's command dispatcher against real files, while the
// mount lookup and the naming rules are called directly as plain functions. A model lies at
// models/id/quant.gguf with its quant.json record beside it, and write_file and install build that
// layout. Since install records a size unrelated to the bytes it writes, a reported total can be
// traced to the record and not to the file on disk.
void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// ASSERT_TRUE needs a void function, and on failure it leaves this helper alone: the calling test
// goes on.
void install(const std::filesystem::path& models, const std::string& id, const std::string& quant, std::uint64_t recorded)
{
    models::ModelMetadata record;
    record.id = id;
    record.display_name = id + " name";
    record.quant = quant;
    record.size_bytes = recorded;
    record.sha256 = "00";
    record.downloaded_at = "2026-01-02T03:04:05Z";
    write_file(models / id / (quant + ".gguf"), "gguf");
    ASSERT_TRUE(models::write_model_metadata(models / id / (quant + ".json"), record));
}

TEST_F(DownloadTest, StorageListsInstalledModelsWithRecordedSizesAndTheFreeBytes)
{
    auto empty = call("model_storage", nlohmann::json::object());
    ASSERT_TRUE(empty.ok) << empty.refusal();
    EXPECT_EQ(empty.value["items"], nlohmann::json::array());
    EXPECT_EQ(empty.value["total_used_bytes"], 0);
    EXPECT_GT(empty.value["available_bytes"].get<std::uint64_t>(), 0u);

    const auto models = home / "data" / "models";
    install(models, "a", "Q4", 100);
    install(models, "b", "Q8", 250);
    // A model file without its record is not listed and adds nothing, so the total stays 100 + 250
    // = 350.
    write_file(models / "c" / "Q4.gguf", "no sidecar");
    write_file(models / "c" / "Q4.gguf.part", "part");
    auto report = call("model_storage", nlohmann::json::object());
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.value["items"].size(), 2u);
    EXPECT_EQ(report.value["total_used_bytes"], 350);
    // The page's key order, as the report is written.
    const auto written = downloads::model_storage_report(models);
    // With sorted keys "available_bytes" would come before "items", so this prefix fails if the
    // report loses its insertion order.
    EXPECT_EQ(written.dump().substr(0, 10), R"({"items":[)");
    EXPECT_EQ(written["items"][0].dump().substr(0, 7), R"({"id":")");
    // The closing brace and comma show that downloaded_at is an item's last key and that another
    // item follows.
    EXPECT_NE(written.dump().find(R"("downloaded_at":"2026-01-02T03:04:05Z"},)"), std::string::npos);
}

TEST_F(DownloadTest, DeletionRemovesTheFourFilesInOrderAndStopsAtARefusal)
{
    const auto models = home / "data" / "models";
    install(models, "m", "Q4", 4);
    install(models, "m", "Q8", 4);
    write_file(models / "m" / "Q4.gguf.part", "p");
    write_file(models / "m" / "Q4.gguf.quarantine", "q");

    ASSERT_TRUE(call("delete_model", {{"modelId", "m"}, {"quant", "Q4"}}).ok);
    EXPECT_FALSE(std::filesystem::exists(models / "m" / "Q4.gguf.part"));
    EXPECT_FALSE(std::filesystem::exists(models / "m" / "Q4.json"));
    // Deletion works per quant: the sibling's files stay, and the model's folder with them.
    EXPECT_TRUE(std::filesystem::exists(models / "m" / "Q8.gguf"));

    // A sidecar that cannot be removed (a folder with something in it): the model file is gone,
    // the rest stays.
    std::filesystem::remove(models / "m" / "Q8.json");
    // write_file creates the parent folders, so Q8.json becomes a directory here; the record file
    // of that name had to go first.
    write_file(models / "m" / "Q8.json" / "inside", "x");
    write_file(models / "m" / "Q8.gguf.part", "p");
    auto refused = call("delete_model", {{"modelId", "m"}, {"quant", "Q8"}});
    EXPECT_EQ(refused.refusal(), "removing " + (models / "m" / "Q8.json").string());
    EXPECT_FALSE(std::filesystem::exists(models / "m" / "Q8.gguf"));
    EXPECT_TRUE(std::filesystem::exists(models / "m" / "Q8.gguf.part"));

    std::filesystem::remove_all(models / "m" / "Q8.json");
    // The repeat succeeds although Q8.gguf went in the refused attempt, so a missing file is no
    // error and an interrupted deletion can be finished.
    ASSERT_TRUE(call("delete_model", {{"modelId", "m"}, {"quant", "Q8"}}).ok);
    EXPECT_FALSE(std::filesystem::exists(models / "m"));

    EXPECT_EQ(call("delete_model", {{"modelId", ".."}, {"quant", "Q8"}}).refusal(),
              "invalid model id or quant: path components must not contain separators or '..'");
}

TEST(MountLookup, TheLongestComponentWisePrefixWinsAndEscapesAreDecoded)
{
    // The doubled backslash puts the four characters \040 into the table, the octal escape for a
    // space (32).
    const auto mounts = downloads::parse_mount_table("sysfs /sys sysfs rw 0 0\n"
                                                     "/dev/a / ext4 rw 0 0\n"
                                                     "/dev/b /home/my\\040data ext4 rw 0 0\n"
                                                     "/dev/c /home/my ext4 rw 0 0\n");
    EXPECT_EQ(downloads::mount_point_for(mounts, "/home/my data/models"), "/home/my data");
    // "/home/my" is a textual prefix of this path, but "myself" is a different component, so the
    // root mount is left.
    EXPECT_EQ(downloads::mount_point_for(mounts, "/home/myself/models"), "/");
    EXPECT_EQ(downloads::mount_point_for(mounts, "/home/my/models"), "/home/my");
    // No mount holds the path, which gives an empty string and not an error.
    EXPECT_EQ(downloads::mount_point_for(downloads::parse_mount_table("x /data ext4 rw 0 0\n"), "/home"), "");
}

TEST(LocalNames, HubNamesBecomeFolderAndFileNames)
{
    struct Case {
        std::string input, sanitized, quant;
    };
    // The quant comes from the last path component: its last label in upper case, so "IQ2_XS-F16"
    // gives F16, else the sanitized name without .gguf. The extension matches in lower or upper
    // case but not as "Gguf", and the two bytes of "é" give one underscore.
    const Case cases[] = {
        {"a/b..c", "a_b_c", "b_c"},
        {"...", "_", "_"},
        {".", "model", "model"},
        {"", "model", "model"},
        {".x.", "x", "x"},
        {"\xC3\xA9x", "_x", "_x"},
        {"dir/Model-7B-q4_k_m.gguf", "dir_Model-7B-q4_k_m.gguf", "Q4_K_M"},
        {"model.Q8_0.GGUF", "model.Q8_0.GGUF", "Q8_0"},
        {"weights.gguf", "weights.gguf", "weights"},
        {"model-IQ2_XS-F16.gguf", "model-IQ2_XS-F16.gguf", "F16"},
        {"model_q5_k.gguf", "model_q5_k.gguf", "Q5_K"},
        {"Model.Gguf", "Model.Gguf", "Model.Gguf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(downloads::sanitize_local_id(c.input), c.sanitized);
        EXPECT_EQ(downloads::quant_from_file_name(c.input), c.quant);
    }
    for (const char* label : {"F16", "bf16", "Q4_K_M", "iq2_xs", "FP16"})
        EXPECT_TRUE(downloads::is_quant_label(label)) << label;
    for (const char* other : {"Q", "IQ", "IQX", "F8", "QA", ""})
        EXPECT_FALSE(downloads::is_quant_label(other)) << other;
    // Twenty characters fit whole seconds with a Z, as in 2026-01-02T03:04:05Z.
    EXPECT_EQ(downloads::now_rfc3339().size(), 20u);
}

} // namespace
} // namespace ostrel::testing
