// What a dying model server printed, turned into a kind and a message; the last-output suffix that
// keeps folder names out of messages; the context size of /props.

#include "engine/sidecar_failure.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using Kind = SidecarFailureKind;

TEST(SidecarFailure, ClassifiesTheLastOutputByTheOrderedRules)
{
    // An empty `kind` means that no rule recognises the output, which is a normal result and not
    // an error.
    struct Case {
        std::vector<std::string> lines;
        std::optional<Kind> kind;
    };
    // For a missing symbol, the "Expected in:" line decides: a path under @rpath or in the app
    // bundle means one of the program's own libraries, a path under /usr/lib means the system is
    // too old. A library that was not loaded is split the same way by its own path. The last entry
    // holds a memory line before a system line and still gives UnsupportedOs, so the order of the
    // rules counts, not the order of the lines.
    const std::vector<Case> cases = {
        {{"dyld: ... was built for newer than running OS"}, Kind::UnsupportedOs},
        {{"dyld: Symbol not found: _foo", "  Expected in: @rpath/libggml.dylib"}, Kind::MissingLibrary},
        {{"dyld: Symbol not found: _foo", "  Expected in: /Applications/Ostrel.app/Contents/x"}, Kind::MissingLibrary},
        {{"dyld: Symbol not found: _foo", "  Expected in: /usr/lib/libSystem.B.dylib"}, Kind::UnsupportedOs},
        {{"dyld: Library not loaded: /System/Library/Frameworks/Metal.framework"}, Kind::UnsupportedOs},
        {{"dyld: Library not loaded: @rpath/libllama.dylib"}, Kind::MissingLibrary},
        {{"no suitable image found"}, Kind::MissingLibrary},
        {{"invalid code signature"}, Kind::MissingLibrary},
        {{"ggml_backend_cpu_buffer_type_alloc_buffer: failed to allocate buffer of size 123"}, Kind::OutOfMemory},
        {{"unable to allocate CPU_Mapped buffer"}, Kind::OutOfMemory},
        {{"unable to allocate", "buffer"}, std::nullopt}, // both words on one line only
        {{"failed to allocate compute pp buffers"}, Kind::OutOfMemory},
        {{"terminate called after throwing an instance of 'std::bad_alloc'"}, Kind::OutOfMemory},
        {{"kIOGPUCommandBufferCallbackErrorOutOfMemory"}, Kind::OutOfMemory},
        {{"FAILED TO ALLOCATE BUFFER"}, std::nullopt}, // case-sensitive
        {{"main: error: failed to load model 'x.gguf'"}, std::nullopt},
        {{}, std::nullopt},
        // The first rule that decides wins over a later one.
        {{"failed to allocate buffer", "newer than running OS"}, Kind::UnsupportedOs},
    };
    for (const auto& entry : cases) {
        // `front()` on an empty vector is undefined, so the case without lines gets a name of its
        // own.
        SCOPED_TRACE(entry.lines.empty() ? "<none>" : entry.lines.front());
        EXPECT_EQ(classify_sidecar_failure(entry.lines), entry.kind);
    }
}

TEST(SidecarFailure, MessagesForTheUser)
{
    EXPECT_EQ(load_failure_message(Kind::OutOfMemory, 6.3F),
              "Not enough memory to load this model (about 6.3 GB needed). Close other apps, pick a smaller model, or "
              "lower the context window in Settings → AI.");
    // Without an estimate the whole parenthesis drops out, leaving no gap or placeholder in the
    // sentence.
    EXPECT_EQ(load_failure_message(Kind::OutOfMemory, std::nullopt),
              "Not enough memory to load this model. Close other apps, pick a smaller model, or lower the context "
              "window in Settings → AI.");
    // The 2.0 GB passed in must not appear, since the amount of memory has nothing to do with a
    // missing library.
    EXPECT_EQ(load_failure_message(Kind::MissingLibrary, 2.0F),
              "The local AI engine could not load its libraries. Reinstall Ostrel from the download page.");
    EXPECT_EQ(runtime_failure_message(2.0F),
              "The local AI engine ran out of memory while working (about 2.0 GB needed). Close other apps, pick a "
              "smaller model, or lower the context window in Settings → AI.");

    // Set up before the call below, because building the error is also what writes the log line.
    ostrel::testing::LogCapture log;
    // The address and the 401 go to the log only, while the user's message stays free of both. The
    // first argument becomes the bracketed tag of that line.
    EXPECT_EQ(key_rejected_error("embed", "http://127.0.0.1:4321").message(),
              "The local AI engine rejected the request. Restart Ostrel.");
    EXPECT_TRUE(log.contains("ostrel_lib::engine::sidecar: [embed] sidecar at http://127.0.0.1:4321 rejected our "
                             "per-launch key (401); not the process Ostrel started?"));
}

TEST(SidecarFailure, LastOutputNamesOnlyTheFileOfAPathArgument)
{
    // The first path has a space in a folder name, so it has to be matched as a whole argument;
    // cutting the output at spaces would leave part of the path behind. The last one has a drive
    // letter and counts as a path too.
    std::vector<std::string> args = {"-m", "/home/ann/secret project/models/a/b.gguf", "-c", "8192",
                                     "C:/Users/x/models/a/c.gguf"};
    // Each path shrinks to its file name, so "/home/ann/secret project/models/a/b.gguf" leaves
    // "b.gguf", and the lines are joined with " | ".
    EXPECT_EQ(last_output_suffix({"loading /home/ann/secret project/models/a/b.gguf", "failed: C:/Users/x/models/a/c.gguf"}, args),
              ": last output: loading b.gguf | failed: c.gguf");
    // No output gives an empty suffix without the "last output" label, so it can be appended to a
    // message unconditionally.
    EXPECT_EQ(last_output_suffix({}, args), "");
    // Relative arguments and numbers are no paths.
    EXPECT_EQ(last_output_suffix({"-c 8192 models/a"}, {"-c", "8192", "models/a"}), ": last output: -c 8192 models/a");
}

TEST(SidecarFailure, PropsContext)
{
    // Accepted are whole numbers from 1 to 4294967295, the largest 32-bit value. One more would
    // wrap to 0 if it were simply cut down, so it counts as no answer, like 0, -1 and 8192.5. The
    // number is read only inside `default_generation_settings`; the same key at the top level is
    // ignored.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {R"({"default_generation_settings":{"n_ctx":8192}})", 8192U},
        {R"({"default_generation_settings":{"n_ctx":4294967295}})", 4294967295U},
        {R"({"default_generation_settings":{"n_ctx":4294967296}})", std::nullopt},
        {R"({"default_generation_settings":{"n_ctx":0}})", std::nullopt},
        {R"({"default_generation_settings":{"n_ctx":-1}})", std::nullopt},
        {R"({"default_generation_settings":{"n_ctx":8192.5}})", std::nullopt},
        {R"({"default_generation_settings":{}})", std::nullopt},
        {R"({"n_ctx":8192})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(read_props_context(body), expected) << body;
}

} // namespace
} // namespace ostrel::engine
