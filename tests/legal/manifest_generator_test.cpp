// The build step that writes manifest.json: what it writes must verify in the program (its cut of
// the body and the program's agree byte for byte), it rewrites nothing when only the time would
// change, and its failures name the step.

#include <gtest/gtest.h>

#include "legal/legal_manifest.hpp"
#include "legal/manifest_verification.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

testing::ProcessResult run_generator(const TempDir& folder, const std::string& documents)
{
    return testing::run_process({OSTREL_CMAKE_COMMAND, "-DLEGAL_DIR=" + folder.path().string(),
                                 "-DDOCUMENTS=" + documents, "-DMANIFEST=" + (folder / "manifest.json").string(), "-P",
                                 OSTREL_LEGAL_GENERATOR});
}

// Bodies that a careless text cut or a CMake list would mangle: semicolons, brackets, variable
// syntax, backslashes, a "---" line, non-ASCII text, no final line feed.
const std::string k_awkward_body =
    "\n# Terms; and [[conditions]] ${NOT_A_VARIABLE} \\n \"quoted\"\n\n---\n\nÆble — señal 中文\nlast line";

TEST(ManifestGeneratorTest, WritesAManifestTheProgramVerifies)
{
    TempDir folder;
    auto tos = "---\nid: tos\nversion: 3.1.0-rc.1\ntitle: 'Terms \"and\" \\ Conditions'\nlanguage: en\n"
               "required: true\norder: 7\nrequires_reaccept_above_version: 2.0.0\n---\n" + k_awkward_body;
    auto other = std::string("---\nid: extra\nversion: 1.0.0\ntitle: 'Extra'\nlanguage: de\nrequired: false\norder: -2\n"
                             "requires_reaccept_above_version: 0.0.0\nfurther: kept out\n---\n\n# Extra\n");
    folder.write("a.md", tos);
    folder.write("b.md", other);

    auto run = run_generator(folder, "tos;a.md;extra;b.md");
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    auto manifest_text = testing::read_text(folder / "manifest.json");
    auto manifest = legal::parse_legal_manifest(manifest_text);
    ASSERT_TRUE(manifest) << manifest.error().message() << "\n" << manifest_text;
    ASSERT_EQ(manifest->documents.size(), 2u);
    const auto& first = manifest->documents[0];
    EXPECT_EQ(first.id, "tos");
    EXPECT_EQ(first.file, "a.md");
    EXPECT_EQ(first.version, "3.1.0-rc.1");
    EXPECT_EQ(first.title, "Terms \"and\" \\ Conditions");
    EXPECT_TRUE(first.required);
    EXPECT_EQ(first.order, 7);
    EXPECT_EQ(first.requires_reaccept_above_version, "2.0.0");
    EXPECT_EQ(manifest->documents[1].title, "Extra");
    EXPECT_EQ(manifest->documents[1].language, "de");
    EXPECT_FALSE(manifest->documents[1].required);
    EXPECT_EQ(manifest->documents[1].order, -2);
    EXPECT_EQ(manifest->manifest_version, "1");
    EXPECT_EQ(manifest->generated_at.size(), std::string("2025-01-01T00:00:00.000Z").size()) << manifest->generated_at;

    legal::LegalText texts[] = {{"tos", tos}, {"extra", other}};
    auto verified = legal::verify_legal_manifest(*manifest, legal::LegalTextSet{manifest_text, texts});
    EXPECT_TRUE(verified) << verified.error().message();

    // A second run finds nothing to change and leaves the file as it was, time stamp included.
    auto again = run_generator(folder, "tos;a.md;extra;b.md");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(testing::read_text(folder / "manifest.json"), manifest_text);

    // An edited body is picked up.
    folder.write("b.md", other + "More.\n");
    ASSERT_EQ(run_generator(folder, "tos;a.md;extra;b.md").exit_code, 0);
    EXPECT_NE(testing::read_text(folder / "manifest.json"), manifest_text);
}

TEST(ManifestGeneratorTest, FailuresNameTheStep)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"# no front matter\n", "legal_manifest: a.md has no front matter block"},
        {"---\nid: other\n---\nx\n", "legal_manifest: a.md: the front matter must say `id: tos`"},
        {"---\nid: tos\nversion: 1.0.0\n---\nx\n", "legal_manifest: a.md: the front matter lacks `title`"},
        {"---\nid: tos\nversion: 1.0.0\ntitle: T\nlanguage: en\nrequired: yes\norder: 1\n"
         "requires_reaccept_above_version: 0.0.0\n---\nx\n",
         "legal_manifest: a.md: `required` must be true or false"},
        // CMake's text reading would drop the CR that the program hashes.
        {"---\nid: tos\n---\nline\r\n", "legal_manifest: a.md contains a carriage return"},
    };
    for (const auto& test : cases) {
        TempDir folder;
        folder.write("a.md", test.text);
        auto run = run_generator(folder, "tos;a.md");
        EXPECT_NE(run.exit_code, 0) << test.text;
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "manifest.json"));
    }
}

} // namespace
} // namespace ostrel
