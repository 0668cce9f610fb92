/*
 * Answers dialog requests without a screen, either from a script file or with a fixed failure, as
 * the test hooks decide. The script file is itself the queue: each call reads it again, takes the
 * front answer and writes back the rest, so the object keeps only the requests it was shown.
 */
#include "document_files/inspect/scripted_file_dialogs.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "util/white_space.hpp"

namespace ostrel {

namespace {

Result<DialogAnswer> decode_answer(const nlohmann::ordered_json& answer)
{
    if (!answer.is_object())
        return fail("each answer of the dialog script must be an object");
    // `target` wins when an answer holds both keys, and its URI is passed on without being checked
    // here.
    if (auto target = answer.find("target"); target != answer.end()) {
        if (!target->is_string())
            return fail("the `target` of a dialog script answer must be a string");
        return DialogAnswer(DialogPickedUri{target->get<std::string>()});
    }
    auto path = answer.find("path");
    // A missing `path` is an error, unlike a null one, which means cancelled.
    if (path == answer.end())
        return fail("a dialog script answer needs `path` or `target`");
    if (path->is_null())
        return DialogAnswer(DialogCancelled{});
    // A dialog always names an absolute path; a relative one would depend on the working folder.
    if (!path->is_string() || !std::filesystem::path(path->get<std::string>()).is_absolute())
        return fail("the `path` of a dialog script answer must be an absolute path or null");
    return DialogAnswer(DialogPickedPath{std::filesystem::path(path->get<std::string>())});
}

} // namespace

Result<DialogAnswer> ScriptedFileDialogs::show(const DialogRequest& request)
{
    // Held across reading and rewriting; otherwise two calls could both take the same front
    // answer.
    std::lock_guard lock(m_mutex);
    // Recorded before the script is read, so a request that then fails is listed too.
    m_requests.push_back(request);

    struct stat metadata{};
    // Only a missing file counts as cancelled; after any other failure the read below is still
    // tried and reports its own error.
    if (::stat(m_script.c_str(), &metadata) != 0 && errno == ENOENT)
        return DialogAnswer(DialogCancelled{});
    auto text = OSTREL_TRY_CTX(read_file_bytes(m_script), "reading the dialog script ", m_script.string());
    if (trim_white_space(text).empty())
        return DialogAnswer(DialogCancelled{});
    auto answers = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (answers.is_discarded() || !answers.is_array())
        return fail("the dialog script ", m_script.string(), " is not a JSON array");
    if (answers.empty())
        return DialogAnswer(DialogCancelled{});

    // Decoded before it is removed, so a malformed answer stays at the front and fails the next
    // dialog as well.
    auto answer = OSTREL_TRY(decode_answer(answers.front()));
    answers.erase(answers.begin());
    // With [A, B] this call returns A and leaves [B]. If the rewrite fails, A is withheld, as it
    // would still be in the file for the next call.
    if (auto rewritten = write_file_atomically(m_script, answers.dump()); !rewritten)
        return fail(rewritten.error().with_context(str_cat("rewriting the dialog script ", m_script.string(), ": ")));
    return answer;
}

// Gives a copy made under the lock, so later dialogs do not change what the caller holds.
std::vector<DialogRequest> ScriptedFileDialogs::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Result<DialogAnswer> UnavailableFileDialogs::show(const DialogRequest&)
{
    return fail("no file dialog is available without the window");
}

std::shared_ptr<FileDialogs> make_headless_file_dialogs(const TestHooks& hooks)
{
    if (hooks.dialog_script)
        return std::make_shared<ScriptedFileDialogs>(*hooks.dialog_script);
    return std::make_shared<UnavailableFileDialogs>();
}

} // namespace ostrel
