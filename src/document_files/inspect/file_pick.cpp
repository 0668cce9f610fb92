#include "document_files/inspect/file_pick.hpp"

#include "platform/glib_library.hpp"

#include <exception>

#include "filesystem/write_guard.hpp"
#include "runtime/runtime.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

enum class Grant { File, Folder };

struct PickWords {
    std::string_view task_failed;
    std::string_view non_path;
};

constexpr PickWords k_open_words{"Open dialog task failed: ", "Open dialog returned a non-path target: "};
constexpr PickWords k_save_words{"Save dialog task failed: ", "Save dialog returned a non-path target: "};
constexpr PickWords k_folder_words{"Folder dialog task failed: ", "Folder dialog returned a non-path target: "};

// Shows the dialog on the blocking pool; a dialog that could not be shown, or a task that threw,
// is the task failure.
Result<DialogAnswer> show_on_blocking_pool(Runtime& runtime, FileDialogs& dialogs, const DialogRequest& request,
                                           const PickWords& words)
{
    Result<DialogAnswer> answer = fail("the dialog task ended without an answer");
    try {
        answer = runtime.run_blocking([&dialogs, &request] { return dialogs.show(request); });
    } catch (const std::exception& error) {
        return fail(words.task_failed, error.what());
    } catch (...) {
        return fail(words.task_failed, "the dialog task ended abnormally");
    }
    if (!answer)
        return fail(answer.error().with_context(words.task_failed));
    return answer;
}

Result<std::optional<std::string>> run_pick(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                            const DialogRequest& request, const PickWords& words, Grant grant)
{
    auto answer = OSTREL_TRY(show_on_blocking_pool(runtime, dialogs, request, words));
    if (std::holds_alternative<DialogCancelled>(answer))
        return std::optional<std::string>{};
    std::filesystem::path path;
    if (auto* picked = std::get_if<DialogPickedPath>(&answer)) {
        path = picked->path;
    } else {
        auto local = local_path_of_uri(std::get<DialogPickedUri>(answer).uri);
        if (!local)
            return fail(local.error().with_context(words.non_path));
        path = std::move(*local);
    }
    if (grant == Grant::File)
        guard.record_open_gesture(path);
    else
        guard.grant_folder(path);
    return std::optional<std::string>(display_path(path));
}

} // namespace

std::string_view dialog_title(OpenPickKind kind)
{
    switch (kind) {
    case OpenPickKind::Document: return "Open Document";
    case OpenPickKind::Playbook: return "Choose a playbook";
    case OpenPickKind::Table: return "Choose a table";
    }
    return "Open Document";
}

std::string_view dialog_title(SavePickKind kind)
{
    switch (kind) {
    case SavePickKind::Document: return "Save Document";
    case SavePickKind::SaveAs: return "Save As";
    case SavePickKind::ExportHtml: return "Export as HTML";
    case SavePickKind::ExportPdf: return "Export as PDF";
    }
    return "Save Document";
}

Result<std::optional<std::string>> pick_open_path(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                  OpenPickKind kind, std::optional<std::string> default_dir,
                                                  std::vector<DialogFilter> filters)
{
    DialogRequest request;
    request.kind = DialogKind::OpenFile;
    request.title = dialog_title(kind);
    request.default_dir = std::move(default_dir);
    request.filters = std::move(filters);
    return run_pick(runtime, dialogs, guard, request, k_open_words, Grant::File);
}

Result<std::optional<std::string>> pick_save_path(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                  SavePickKind kind, std::optional<std::string> default_name,
                                                  std::optional<std::string> default_dir,
                                                  std::vector<DialogFilter> filters)
{
    if (default_name && default_name->starts_with("."))
        return fail("Default file name may not start with a dot");
    DialogRequest request;
    request.kind = DialogKind::SaveFile;
    request.title = dialog_title(kind);
    request.default_dir = std::move(default_dir);
    request.default_name = std::move(default_name);
    request.filters = std::move(filters);
    return run_pick(runtime, dialogs, guard, request, k_save_words, Grant::File);
}

Result<std::optional<std::string>> pick_output_folder(Runtime& runtime, FileDialogs& dialogs, WriteGuard& guard,
                                                      std::optional<std::string> default_dir)
{
    DialogRequest request;
    request.kind = DialogKind::PickFolder;
    request.title = k_folder_dialog_title;
    request.default_dir = std::move(default_dir);
    return run_pick(runtime, dialogs, guard, request, k_folder_words, Grant::Folder);
}

Result<std::filesystem::path> local_path_of_uri(std::string_view uri)
{
    std::string text(uri);
    const platform::glib::Library& g = *OSTREL_TRY(platform::glib::open_glib());
    GError* error = nullptr;
    char* host = nullptr;
    char* file_name = g.filename_from_uri(text.c_str(), &host, &error);
    if (!file_name)
        return fail(platform::glib::take_error_message(g, error, str_cat("the URI ", text, " names no local file")));
    std::filesystem::path path(file_name);
    std::string host_name = host ? host : "";
    g.free(file_name);
    g.free(host);
    // A file URI of another machine names a file there, not here.
    if (!host_name.empty() && host_name != "localhost")
        return fail("The URI ", text, " names a file on the host ", host_name, ", not a local file");
    return path;
}

} // namespace ostrel
