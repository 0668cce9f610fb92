#include "window/gtk_file_dialogs.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <future>

#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel {

namespace {

// One dialog between its request on a pool thread and its answer on the main thread.
struct PendingDialog {
    DialogRequest request;
    std::promise<DialogAnswer> answer;
};

GtkFileChooserAction chooser_action(DialogKind kind)
{
    switch (kind) {
    case DialogKind::OpenFile: return GTK_FILE_CHOOSER_ACTION_OPEN;
    case DialogKind::SaveFile: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case DialogKind::PickFolder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* accept_label(DialogKind kind)
{
    switch (kind) {
    case DialogKind::OpenFile: return "_Open";
    case DialogKind::SaveFile: return "_Save";
    case DialogKind::PickFolder: return "_Select";
    }
    return "_Open";
}

DialogAnswer answer_of(GtkFileChooser* chooser)
{
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (!file)
        return DialogCancelled{};
    DialogAnswer answer = DialogCancelled{};
    if (char* path = g_file_get_path(file)) {
        answer = DialogPickedPath{std::filesystem::path(path)};
        g_free(path);
    } else {
        char* uri = g_file_get_uri(file);
        answer = DialogPickedUri{uri ? uri : ""};
        g_free(uri);
    }
    g_object_unref(file);
    return answer;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingDialog*>(data);
    DialogAnswer answer = DialogCancelled{};
    if (response == GTK_RESPONSE_ACCEPT)
        answer = answer_of(GTK_FILE_CHOOSER(dialog));
    pending->answer.set_value(std::move(answer));
    delete pending;
    g_object_unref(dialog);
}

// On the main thread: builds the chooser from the request and shows it; the answer follows in
// on_response.
gboolean open_dialog(gpointer data)
{
    auto* pending = static_cast<PendingDialog*>(data);
    const auto& request = pending->request;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(request.title.c_str(), nullptr,
                                                               chooser_action(request.kind),
                                                               accept_label(request.kind), "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(native);
    if (request.default_dir)
        gtk_file_chooser_set_current_folder(chooser, request.default_dir->c_str());
    if (request.kind == DialogKind::SaveFile) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (request.default_name)
            gtk_file_chooser_set_current_name(chooser, request.default_name->c_str());
    }
    for (const auto& filter : request.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter); // the chooser takes the floating reference
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    g_signal_connect(native, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    return G_SOURCE_REMOVE;
}

} // namespace

Result<DialogAnswer> GtkFileDialogs::show(const DialogRequest& request)
{
    auto* pending = new PendingDialog{request, {}};
    auto answer = pending->answer.get_future();
    // Always queued to the main context, never run here: g_main_context_invoke would run it on
    // this thread whenever the main thread happens not to hold the context at that moment.
    g_idle_add_full(G_PRIORITY_DEFAULT, open_dialog, pending, nullptr);
    // The dialog owns `pending` from here on; an answer after shutdown finds no one waiting.
    while (answer.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
        if (m_runtime.stopped())
            return fail("the window closed before the dialog was answered");
    }
    return answer.get();
}

void install_gtk_file_dialogs(App& app)
{
    if (registered_test_hooks(app).dialog_script)
        return;
    app.services().manage<FileDialogs>(std::make_shared<GtkFileDialogs>(app.runtime()));
}

} // namespace ostrel
