// The arguments of the PDF export as the dispatcher decodes them from the page's JSON: the request
// record with its pictures, and the refusals before anything runs. The command's row is bound here
// to a handler that answers with what it decoded.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "commands/export_request_args.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

CommandHandlers echo_pdf_request()
{
    CommandHandlers handlers;
    handlers.bind("export_to_pdf", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // A request that cannot be read leaves the handler here with its error, so the answer
        // below is built only from a complete request.
        auto request = OSTREL_TRY(read_export_request(call, ExportPictures::Read));
        nlohmann::ordered_json images = nlohmann::ordered_json::array();
        // A picture arrives in one of two ways: its raw bytes beside the arguments, or base64 text
        // in `data`. The raw bytes win when present, and the text is passed on undecoded, which
        // lets the tests tell the two apart.
        for (const auto& image : request.images)
            images.push_back({image.id, image.mime, image.bytes.value_or(image.data)});
        // An ordered_json keeps its keys in the order written here, so the tests can compare the
        // dumped text directly. A missing font is written as null.
        return nlohmann::ordered_json{{"content", request.content},
                                      {"title", request.title},
                                      {"includeMetadata", request.include_metadata},
                                      {"fontFamily", request.font_family ? nlohmann::ordered_json(*request.font_family)
                                                                         : nlohmann::ordered_json()},
                                      {"images", images}};
    });
    return handlers;
}

// Builds a fresh App with its own temporary directory for each test.
class ExportRequestArgs : public ::testing::Test {
protected:
    ExportRequestArgs()
        : app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, std::vector<std::string>{},
              home.path()),
          dispatcher(app, echo_pdf_request())
    {
    }

    // The order of these three members matters: the app's paths are built from `home`, and the
    // dispatcher is built from `app`. Destruction runs the other way, so the directory outlasts
    // both.
    TempDir home;
    App app;
    Dispatcher dispatcher;
};

TEST_F(ExportRequestArgs, PicturesAbsentNullOrEmptyAreNoPictures)
{
    const nlohmann::json base = {{"content", "c"}, {"title", "t"}, {"includeMetadata", true}};
    // The first copy stays without the key, the second gets null and the third an empty array; all
    // three must give the same answer.
    std::vector<nlohmann::json> sent = {base, base, base};
    sent[1]["images"] = nullptr;
    sent[2]["images"] = nlohmann::json::array();
    for (const nlohmann::json& args : sent) {
        const Answer answer = dispatch_and_wait(dispatcher, "export_to_pdf", args);
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(answer.value.dump(),
                  R"({"content":"c","title":"t","includeMetadata":true,"fontFamily":null,"images":[]})");
    }
}

TEST_F(ExportRequestArgs, PicturesKeepTheirOrderAndOtherKeysAreIgnored)
{
    // The ids are sent as b, then a, so an answer sorted by id would be noticed. The unknown keys
    // `extra` and `alt`, one at each level, must leave no trace.
    const nlohmann::json args = {
        {"content", "c"}, {"title", "t"}, {"includeMetadata", false}, {"fontFamily", "lexend"}, {"extra", 1},
        {"images", {{{"id", "b"}, {"mime", "image/png"}, {"data", "AA=="}, {"alt", "x"}},
                    {{"data", "BB=="}, {"mime", "image/jpeg"}, {"id", "a"}}}}};
    const Answer answer = dispatch_and_wait(dispatcher, "export_to_pdf", args);
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value.dump(), R"({"content":"c","title":"t","includeMetadata":false,"fontFamily":"lexend",)"
                                   R"("images":[["b","image/png","AA=="],["a","image/jpeg","BB=="]]})");
}

TEST_F(ExportRequestArgs, PicturesBytesComeBesideTheArgumentsEachTheSizeItNames)
{
    const nlohmann::json base = {{"content", "c"}, {"title", "t"}, {"includeMetadata", false}};
    const auto with_images = [&](nlohmann::json images) {
        nlohmann::json args = base;
        args["images"] = std::move(images);
        return args;
    };
    // Pictures with a size take their bytes from the shared block in list order. From "abcde" the
    // first takes 3, "abc", and the last takes 2, "de"; the one between has its own `data` and
    // takes nothing.
    const nlohmann::json sized = {{{"id", "b"}, {"mime", "image/png"}, {"size", 3}},
                                  {{"id", "c"}, {"mime", "image/png"}, {"data", "AA=="}},
                                  {{"id", "a"}, {"mime", "image/jpeg"}, {"size", 2}}};
    const Answer answer = dispatch_and_wait(dispatcher, "export_to_pdf", with_images(sized), "abcde");
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["images"].dump(), R"([["b","image/png","abc"],["c","image/png","AA=="],["a","image/jpeg","de"]])");

    const std::string refusal = "the export images' sizes do not match the bytes sent";
    // The sizes add up to 5 and must use up the block exactly. Four bytes, six bytes and no block
    // at all are refused with the same message.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"sizes beyond the bytes", std::string("abcd")},
        {"bytes left over", std::string("abcdef")},
        {"sizes and no bytes beside", std::nullopt},
    };
    for (const auto& [what, bytes] : cases) {
        // The case without bytes calls dispatch_and_wait with no such argument, rather than with
        // an empty string.
        const Answer refused = bytes ? dispatch_and_wait(dispatcher, "export_to_pdf", with_images(sized), *bytes)
                                     : dispatch_and_wait(dispatcher, "export_to_pdf", with_images(sized));
        EXPECT_FALSE(refused.ok) << what;
        EXPECT_EQ(refused.refusal(), refusal) << what;
    }
}

TEST_F(ExportRequestArgs, AMissingOrWrongArgumentIsRefusedWithItsKey)
{
    const nlohmann::json base = {{"content", "c"}, {"title", "t"}, {"includeMetadata", false}};
    // Replaces one key of an otherwise valid request, so that value is the only possible fault.
    // The two requests that lack a key are written out in full instead.
    const auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json args = base;
        args[key] = std::move(value);
        return args;
    };
    const std::string prefix = "invalid args `images` for command `export_to_pdf`: ";
    // A fault inside a picture is reported under `images`, without saying which picture it was. A
    // picture with neither `size` nor `data` is told that `data` is missing. The last row sends a
    // list holding one null, which is refused, although null in place of the whole list means no
    // pictures.
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {{{"title", "t"}, {"includeMetadata", false}},
         "invalid args `content` for command `export_to_pdf`: command export_to_pdf missing required key content"},
        {{{"content", "c"}, {"title", "t"}},
         "invalid args `includeMetadata` for command `export_to_pdf`: command export_to_pdf missing required key "
         "includeMetadata"},
        {with("images", "x"), prefix + "invalid type: string \"x\", expected a sequence"},
        {with("images", {{{"id", "a"}, {"data", ""}}}), prefix + "missing field `mime`"},
        {with("images", {{{"id", "a"}, {"mime", "image/png"}}}), prefix + "missing field `data`"},
        {with("images", {{{"mime", "image/png"}, {"data", ""}}}), prefix + "missing field `id`"},
        {with("images", {{{"id", 7}, {"mime", "image/png"}, {"data", ""}}}),
         prefix + "invalid type: integer `7`, expected a string"},
        {with("images", {{{"id", "a"}, {"mime", "image/png"}, {"data", nullptr}}}),
         prefix + "invalid type: null, expected a string"},
        {with("images", {nullptr}), prefix + "invalid type: null, expected struct ExportImage"},
    };
    for (const auto& [args, refusal] : cases) {
        const Answer answer = dispatch_and_wait(dispatcher, "export_to_pdf", args);
        EXPECT_FALSE(answer.ok) << args.dump();
        EXPECT_EQ(answer.refusal(), refusal) << args.dump();
    }
}

} // namespace
} // namespace ostrel::testing
