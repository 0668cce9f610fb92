// The window's file dialogs: a dialog asked for on a pool thread opens on the GTK main thread with
// the request's title, starting folder, proposed name and filters, and the user's choice comes
// back to the asking thread. Needs a display (run under xvfb-run); skipped without one.

#include <gtk/gtk.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "window/gtk_file_dialogs.hpp"
#include "window/gtk_main_loop.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// The open file chooser window with this title, if it is shown yet.
GtkFileChooser* find_chooser(const std::string& title)
{
    GList* windows = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* shown = gtk_window_get_title(window);
        if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(GTK_WIDGET(window)) && shown && title == shown)
            found = GTK_FILE_CHOOSER(window);
    }
    g_list_free(windows);
    return found;
}

struct Observed {
    std::vector<std::string> filter_names;
    std::string first_filter;
};

// Runs GTK's loop on this thread until `dialogs.show(request)` on another thread has its answer;
// meanwhile the dialog, once shown, is inspected and answered with `response`.
Result<DialogAnswer> answer_dialog(const DialogRequest& request, int response, Observed& observed)
{
    Runtime runtime(1, 1);
    GtkFileDialogs dialogs(runtime);
    std::promise<Result<DialogAnswer>> answer;
    auto future = answer.get_future();
    std::thread asker([&] {
        answer.set_value(dialogs.show(request));
        g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
    });
    struct Poll {
        const DialogRequest* request;
        int response;
        Observed* observed;
        bool answered = false;
    } poll{&request, response, &observed};
    guint source = g_timeout_add(100, [](gpointer data) -> gboolean {
        auto* poll = static_cast<Poll*>(data);
        auto* chooser = find_chooser(poll->request->title);
        if (!chooser)
            return G_SOURCE_CONTINUE;
        // The chooser checks the choice before it answers (asynchronously, for a save); press
        // its button again until it has closed.
        if (poll->answered) {
            if (auto* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), poll->response))
                gtk_button_clicked(GTK_BUTTON(button));
            return G_SOURCE_CONTINUE;
        }
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        for (GSList* item = filters; item; item = item->next)
            poll->observed->filter_names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
        if (filters) {
            GVariant* described = gtk_file_filter_to_gvariant(GTK_FILE_FILTER(filters->data));
            gchar* text = g_variant_print(described, FALSE);
            poll->observed->first_filter = text;
            g_free(text);
            g_variant_unref(described);
        }
        g_slist_free(filters);
        poll->answered = true;
        if (auto* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), poll->response))
            gtk_button_clicked(GTK_BUTTON(button));
        return G_SOURCE_CONTINUE;
    }, &poll);
    gtk_main();
    g_source_remove(source);
    asker.join();
    return future.get();
}

TEST(GtkFileDialogs, ASaveDialogOpensOnTheMainThreadAndGivesTheChosenPath)
{
    if (!display_available())
        GTEST_SKIP() << "no display";
    TempDir home;
    DialogRequest request;
    request.kind = DialogKind::SaveFile;
    request.title = "Export as HTML";
    request.default_dir = home.path().string();
    request.default_name = "report.html";
    request.filters = {{"Web page", {"html", "HTM"}}, {"Everything", {}}};

    Observed observed;
    auto answer = answer_dialog(request, GTK_RESPONSE_ACCEPT, observed);
    ASSERT_TRUE(answer) << answer.error().message();
    ASSERT_TRUE(std::holds_alternative<DialogPickedPath>(*answer));
    EXPECT_EQ(std::get<DialogPickedPath>(*answer).path, home.path() / "report.html");
    EXPECT_EQ(observed.filter_names, (std::vector<std::string>{"Web page", "Everything"}));
    EXPECT_NE(observed.first_filter.find("'*.html'"), std::string::npos) << observed.first_filter;
    EXPECT_NE(observed.first_filter.find("'*.HTM'"), std::string::npos) << observed.first_filter;
}

TEST(GtkFileDialogs, ACancelledDialogGivesNothing)
{
    if (!display_available())
        GTEST_SKIP() << "no display";
    DialogRequest request;
    request.kind = DialogKind::PickFolder;
    request.title = "Choose output folder";
    Observed observed;
    auto answer = answer_dialog(request, GTK_RESPONSE_CANCEL, observed);
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_TRUE(std::holds_alternative<DialogCancelled>(*answer));
}

} // namespace
} // namespace ostrel::testing
