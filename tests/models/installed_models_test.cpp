// The installed-model listing over a models folder with every kind of entry it must pass over, and
// the warnings it logs under its target.

#include <sys/stat.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/installed_models.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::models {
namespace {

using ::testing::UnorderedElementsAre;
using testing::LogCapture;
using testing::TempDir;

// Lists models from a folder holding good pairs and many kinds of broken or foreign entries, then
// compares both the result and the log. sidecar() writes the JSON text by plain joining, which
// lets a test slip in a repeated key or a raw byte that a JSON library would refuse to write.
// listed() turns the result into short texts for comparison. The log capture has to exist before
// the listing runs, since the warnings are part of what is checked.
std::string sidecar(const std::string& id, const std::string& quant, const std::string& extra = "")
{
    return R"({"id":")" + id + R"(","display_name":"D","role":"chat","quant":")" + quant +
           R"(","size_bytes":1,"context_length":2,"sha256":"s","source_url":"u","license":"l","downloaded_at":"d")" +
           extra + "}";
}

// Joins the id and quant from the sidecar with the path of the GGUF file, so a difference between
// the two stays visible. lexically_relative works on the path text and does not resolve symbolic
// links, which keeps "linked/X.gguf" apart from "other/X.gguf".
std::vector<std::string> listed(const std::vector<InstalledModel>& models, const std::filesystem::path& root)
{
    std::vector<std::string> out;
    for (const auto& model : models)
        out.push_back(model.metadata.id + "/" + model.metadata.quant + " at " +
                      model.gguf_path.lexically_relative(root).string());
    return out;
}

TEST(InstalledModels, ListsTheValidPairsAndWarnsAboutTheRest)
{
    TempDir dir;
    const auto root = dir / "models";
    dir.write("models/stray.json", sidecar("stray", "Q"));        // a file at the top level
    dir.write("models/m/Q4_K_M.json", sidecar("m", "Q4_K_M"));
    dir.write("models/m/Q4_K_M.gguf", "gguf");
    dir.write("models/m/Q4_K_M.json.tmp", sidecar("tmp", "Q"));  // a sidecar being written
    dir.write("models/m/Q5.JSON", sidecar("upper", "Q5"));       // the extension in upper case
    dir.write("models/m/Q5.gguf", "gguf");
    dir.write("models/m/F16.gguf", "gguf");                      // no sidecar: not installed
    dir.write("models/m/Q8_0.json", sidecar("m", "Q8_0"));        // no GGUF file
    // The error column expected below follows from this text: the sidecar up to its last regular
    // field is 154 characters long, and the added ,"id" takes 5 more, so the repeated key ends at
    // column 159.
    dir.write("models/m/dup.json", sidecar("m", "dup", R"(,"id":"again")"));
    dir.write("models/m/dup.gguf", "gguf");
    // A lone \xE9 is not valid UTF-8, so this sidecar fails while being read, before its JSON is
    // parsed.
    dir.write("models/m/latin1.json", sidecar("m", "caf\xE9"));
    dir.write("models/m/latin1.gguf", "gguf");
    dir.write("models/m/dir.json", sidecar("m", "dir"));
    std::filesystem::create_directory(root / "m/dir.gguf");      // a folder does not count as the GGUF
    ASSERT_EQ(mkfifo((root / "m/pipe.json").c_str(), 0600), 0); // refused, not waited on
    dir.write("models/other/X.json", sidecar("renamed", "Y"));   // names inside differ from the files'
    dir.write("models/other/X.gguf", "gguf");
    std::filesystem::create_directory_symlink(root / "other", root / "linked");

    LogCapture log;
    auto models = list_installed_models(root);
    EXPECT_THAT(listed(models, root), UnorderedElementsAre("m/Q4_K_M at m/Q4_K_M.gguf", "renamed/Y at other/X.gguf",
                                                           "renamed/Y at linked/X.gguf"));
    const std::string target = "ostrel_lib::engine::installed: ";
    auto path = [&](const std::string& relative) { return (root / relative).string(); };
    // The matcher accepts these five lines and no others, so it also proves that the stray file,
    // the .tmp file, the upper-case .JSON and the GGUF without a sidecar are passed over in
    // silence.
    EXPECT_THAT(log.lines(),
                UnorderedElementsAre(
                    target + "[engine] metadata " + path("m/Q8_0.json") + " has no matching GGUF \u2014 skipping",
                    target + "[engine] metadata " + path("m/dir.json") + " has no matching GGUF \u2014 skipping",
                    target + "[engine] skipping bad model metadata: parsing " + path("m/dup.json") +
                        ": duplicate field `id` at line 1 column 159",
                    target + "[engine] skipping bad model metadata: reading " + path("m/latin1.json") +
                        ": stream did not contain valid UTF-8",
                    target + "[engine] skipping bad model metadata: reading " + path("m/pipe.json") +
                        ": not a regular file"));

    // Every listing reads the folder afresh and warns again.
    log.clear();
    // Leaves a valid sidecar without its GGUF. The two models left are other/X and the same one
    // through the link, and the missing-GGUF warnings rise from two to three: Q8_0, dir and now
    // Q4_K_M.
    std::filesystem::remove(root / "m/Q4_K_M.gguf");
    EXPECT_EQ(list_installed_models(root).size(), 2u);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("has no matching GGUF") != std::string::npos; }),
              3);
}

TEST(InstalledModels, AMissingFolderListsAsEmptyWithoutAWord)
{
    TempDir dir;
    // Spans both listings, so the final check covers the absent folder as well as the plain file
    // in its place.
    LogCapture log;
    EXPECT_TRUE(list_installed_models(dir / "models").empty());
    dir.write("models", "a file, not a folder");
    EXPECT_TRUE(list_installed_models(dir / "models").empty());
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace ostrel::models
